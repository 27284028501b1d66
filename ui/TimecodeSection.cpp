/*
 * Draws the timecode section: the chase settings first, then, while chasing, the time received and
 * the state of the chase. Each frame starts from a fresh copy of the input's settings, lets the
 * widgets change that copy, and posts one command if it then differs from the original. Nothing is
 * written to the input directly, so a change shows once Settings() returns it. What is kept
 * between frames is the device list, the offset text being typed and its error.
 */
#include "ui/TimecodeSection.h"

#include <cstdio>

#include "audio/AudioCapture.h"
#include "commands/CommandQueue.h"
#include "imgui.h"
#include "platform/Stalls.h"
#include "timecode/TimecodeCommands.h"
#include "timecode/TimecodeInput.h"

namespace {
// Runs parallel to kExpectedRateNames: the combo's index picks from both, so an entry added to one
// needs its partner in the other, and the loop in Draw counts to 5. The 0.0 stands for no expected
// rate.
const double kExpectedRates[] = {0.0, 24.0, 25.0, 29.97, 30.0};
const char* const kExpectedRateNames[] = {"None", "24", "25", "29.97 DF", "30"};

ImVec4 StateColour(ChaseState state) {
    switch (state) {
        case ChaseState::Locked: return ImVec4(0.35f, 0.85f, 0.35f, 1.0f);
        case ChaseState::Unlocked: return ImVec4(0.95f, 0.65f, 0.25f, 1.0f);
        case ChaseState::Freewheel: return ImVec4(0.95f, 0.90f, 0.30f, 1.0f);
        case ChaseState::Lost: return ImVec4(0.95f, 0.35f, 0.35f, 1.0f);
        default: return ImVec4(0.65f, 0.65f, 0.65f, 1.0f);
    }
}

void LabelBefore(const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
}
}  // namespace

void TimecodeSection::Draw(const TimecodeInput& timecode, CommandQueue& commands) {
    if (!ImGui::CollapsingHeader("Timecode", ImGuiTreeNodeFlags_DefaultOpen)) return;
    TimecodeSettings settings = timecode.Settings();

    // The source: off, Art-Net, the default capture device, then each device by name.
    char current[300];
    // The source is a string: empty for off, "artnet", "ltc" for the default device, or "ltc:" and
    // a device name. The last case skips those four characters, so "ltc:Line In" is shown as "LTC:
    // Line In".
    if (settings.source.empty()) std::snprintf(current, sizeof current, "Off");
    else if (settings.source == "artnet") std::snprintf(current, sizeof current, "Art-Net (UDP 6454)");
    else if (settings.source == "ltc") std::snprintf(current, sizeof current, "LTC: default capture device");
    else std::snprintf(current, sizeof current, "LTC: %s", settings.source.c_str() + 4);
    ImGui::SetNextItemWidth(360);
    if (ImGui::BeginCombo("Chase", current)) {
        // The list is kept while the combo is open, as this block runs in every frame that it is.
        if (!listed_) {
            // Asked of the system only when wanted, and it takes a moment: not frame time.
            StallTimer stall;
            devices_ = CaptureDeviceNames(&listError_);
            listed_ = true;
        }
        if (ImGui::Selectable("Off", settings.source.empty())) settings.source.clear();
        if (ImGui::Selectable("Art-Net (UDP 6454)", settings.source == "artnet")) settings.source = "artnet";
        if (ImGui::Selectable("LTC: default capture device", settings.source == "ltc")) settings.source = "ltc";
        for (const std::string& device : devices_) {
            const std::string source = "ltc:" + device;
            if (ImGui::Selectable(("LTC: " + device).c_str(), settings.source == source)) settings.source = source;
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // Only drops the mark. The devices are asked for again when the combo is next open, and the
    // old list stays until then.
    if (ImGui::Button("List Devices Again")) listed_ = false;
    if (!listError_.empty()) ImGui::TextDisabled("%s", listError_.c_str());

    // The offset: typed, taken on Enter.
    if (!editingOffset_) FormatTimecode(settings.chase.offset, TimecodeRate::Smpte30, offset_, sizeof offset_);
    // Each field's label before it: after it, "01:00:00:00 Offset 50" read as an offset of 50.
    LabelBefore("Offset");
    ImGui::SetNextItemWidth(120);
    if (ImGui::InputText("##offset", offset_, sizeof offset_, ImGuiInputTextFlags_EnterReturnsTrue)) {
        TimecodeLabel offset;
        if (ParseTimecode(offset_, &offset)) {
            settings.chase.offset = offset;
            offsetProblem_.clear();
        } else {
            // The settings keep their old offset. Once the field is no longer active, the text
            // goes back to that offset while this message stays until a good one is entered.
            offsetProblem_ = "An offset is HH:MM:SS:FF, for example 01:00:00:00.";
        }
    }
    // Asks about the last item drawn, so it must come right after the InputText. The next frame
    // uses the answer to leave the text alone while it is being typed; otherwise each keystroke
    // would be overwritten by the formatted offset.
    editingOffset_ = ImGui::IsItemActive();
    ImGui::SameLine(0.0f, 16.0f);
    int freewheel = settings.chase.freewheelFrames;
    LabelBefore("Freewheel frames");
    ImGui::SetNextItemWidth(100);
    // A number outside the limits is ignored, not clamped: `freewheel` is a local, read again from
    // the settings in the next frame.
    if (ImGui::InputInt("##freewheel", &freewheel, 1, 10) && freewheel >= TimecodeChase::kMinFreewheel &&
        freewheel <= TimecodeChase::kMaxFreewheel)
        settings.chase.freewheelFrames = freewheel;
    ImGui::SameLine(0.0f, 16.0f);
    // A rate that equals no entry in the table is shown as "None", but the setting itself keeps
    // its value until the user picks one. An exact comparison finds the rates picked here, because
    // they come from the same table.
    int rateChoice = 0;
    for (int i = 0; i < 5; ++i)
        if (kExpectedRates[i] == settings.chase.expectedRate) rateChoice = i;
    LabelBefore("Expected rate");
    ImGui::SetNextItemWidth(100);
    if (ImGui::Combo("##expectedrate", &rateChoice, kExpectedRateNames, IM_ARRAYSIZE(kExpectedRateNames)))
        settings.chase.expectedRate = kExpectedRates[rateChoice];
    if (!offsetProblem_.empty()) ImGui::TextColored(StateColour(ChaseState::Lost), "%s", offsetProblem_.c_str());
    // Compared with the input's own settings, so a frame without a change posts nothing, and
    // several changes in one frame go out together.
    if (settings != timecode.Settings()) {
        HostCommand command = TimecodeCommand(settings);
        command.tell = true;  // a port held or a device gone is said in a message box
        commands.Post(command, CommandSender::Window);
    }
    if (!timecode.Chasing()) return;

    // What is received, large enough to read from across the room.
    const TimecodeLatest& latest = timecode.Latest();
    const TimecodeChase& chase = timecode.Chase();
    char shown[16] = "--:--:--:--";
    // Until a first reading has arrived, number is 0 and the dashes stay.
    if (latest.number > 0) FormatTimecode(latest.reading.label, latest.reading.rate, shown, sizeof shown);
    ImGui::SetWindowFontScale(3.0f);
    ImGui::TextUnformatted(shown);
    // The scale holds for everything drawn later in the same window, so it has to be put back.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::TextColored(StateColour(chase.State()), "%s", ChaseStateName(chase.State()));
    if (latest.number > 0)
        ImGui::Text("%s fps, %.0f a second", TimecodeRateName(latest.reading.rate), latest.perSecond);
    else
        ImGui::TextDisabled("no timecode yet");
    ImGui::EndGroup();
    ImGui::Text("%s", timecode.SourceDescription().c_str());
    if (latest.number > 0 && chase.RateDiffers(latest.reading.rate))
        ImGui::TextColored(StateColour(ChaseState::Unlocked), "Receiving %s fps, but the show runs at %g.",
                           TimecodeRateName(latest.reading.rate), settings.chase.expectedRate);
    // lastDropped may be null, and a null pointer must not reach %s.
    if (latest.dropped > 0)
        ImGui::TextDisabled("%llu dropped, the last: %s", static_cast<unsigned long long>(latest.dropped),
                            latest.lastDropped ? latest.lastDropped : "");
    ImGui::TextDisabled("The clock follows timecode: play, steps and the time wait until chase is off.");
}
