/*
 * Draws the transport controls and turns clicks, typed values and keys into commands; it only
 * reads the Transport and posts to the CommandQueue. Draw works on a copy of the settings: the
 * widgets edit the copy, and if it differs at the end it is posted whole, as one command. The time
 * field and the fixed-step combo keep state from one frame to the next. TakeKeys is static and
 * shares only the posting helpers with Draw.
 */
#include "ui/TransportWindow.h"

#include <windows.h>

#include <cstdio>

#include "block/BlockInstance.h"
#include "commands/CommandQueue.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "timecode/TimecodeInput.h"
#include "transport/Transport.h"
#include "transport/TransportCommands.h"

namespace {
const double kRates[] = {24.0, 25.0, 30.0, 50.0, 60.0, 120.0};
const char* const kRateNames[] = {"Off (measured frame rate)", "24", "25", "30", "50", "60", "120", "Typed"};
constexpr int kTypedRate = 7;

// Entry 0 is off, so kRates[i] is entry i + 1: 25.0 is kRates[1] and gives 2. The match is exact,
// so 29.97 gives 7, Typed.
int RateChoice(double rate) {
    if (rate <= 0.0) return 0;
    for (int i = 0; i < 6; ++i)
        if (kRates[i] == rate) return i + 1;
    return kTypedRate;
}
}  // namespace

// Zero durations and those of 1e7 s or more are passed over: 12, 90 and 1e9 give 90.
double ScrubRangeEnd(const std::vector<BlockInstance*>& instances) {
    double end = 0.0;
    for (const BlockInstance* instance : instances)
        if (instance->hasBlockDuration && instance->blockDuration > end && instance->blockDuration < 1e7)
            end = instance->blockDuration;
    return end > 0.0 ? end : 60.0;
}

namespace {
void Post(CommandQueue& commands, const HostCommand& command) { commands.Post(command, CommandSender::Window); }
void PostPlayOrPause(CommandQueue& commands, const Transport& transport) {
    Post(commands, transport.Playing() ? HostCommand(Cmd::Pause{}) : HostCommand(Cmd::Play{}));
}
}  // namespace

void TransportWindow::TakeKeys(const Transport& transport, bool chasing, CommandQueue& commands) {
    const ImGuiIO& io = ImGui::GetIO();
    if (chasing || io.WantCaptureKeyboard || io.WantTextInput || io.KeyCtrl || io.KeyAlt) return;
    // Space and Home ignore key repeat, so holding Space does not flip between play and pause; the
    // step keys repeat while held.
    if (ImGui::IsKeyPressed(VK_SPACE, false)) PostPlayOrPause(commands, transport);
    if (ImGui::IsKeyPressed(VK_OEM_PERIOD, true)) Post(commands, Cmd::Step{+1});
    if (ImGui::IsKeyPressed(VK_OEM_COMMA, true)) Post(commands, Cmd::Step{-1});
    if (ImGui::IsKeyPressed(VK_HOME, false)) Post(commands, Cmd::Seek{0.0});
}

void TransportWindow::Draw(bool* open, const Transport& transport, double shownTime,
                           const std::vector<BlockInstance*>& instances, const TimecodeInput& timecode,
                           CommandQueue& commands) {
    if (!BeginToolWindow("Transport", open, ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, 40), ImVec2(0.5f, 0), ImVec2(0, 0),
                         ImGuiWindowFlags_AlwaysAutoResize)) {
        // Dear ImGui wants End even after a Begin that returned false.
        ImGui::End();
        return;
    }
    const bool chasing = timecode.Chasing();
    if (chasing) ImGui::BeginDisabled();
    if (ImGui::Button(transport.Playing() ? "Pause" : "Play")) PostPlayOrPause(commands, transport);
    ImGui::SameLine();
    if (ImGui::Button("<|")) Post(commands, Cmd::Step{-1});
    ImGui::SameLine();
    if (ImGui::Button("|>")) Post(commands, Cmd::Step{+1});
    ImGui::SameLine();
    if (ImGui::Button("Rewind")) Post(commands, Cmd::Seek{0.0});
    ImGui::SameLine();
    ImGui::Text("Space, . , and Home while no field is being edited");

    // The field shows the clock until it is being typed in; Enter jumps.
    if (!editingTime_) typedTime_ = shownTime;
    ImGui::SetNextItemWidth(160);
    if (ImGui::InputDouble("Time (s)", &typedTime_, 0.0, 0.0, "%.6f", ImGuiInputTextFlags_EnterReturnsTrue))
        Post(commands, Cmd::Seek{typedTime_});
    // Must follow the InputDouble directly, as it asks about the last item. The next Draw uses the
    // answer: while it is true, the clock does not overwrite the digits being typed.
    editingTime_ = ImGui::IsItemActive();

    double scrub = shownTime;
    const double zero = 0.0, end = ScrubRangeEnd(instances);
    ImGui::SetNextItemWidth(620);
    if (ImGui::SliderScalar("##scrub", ImGuiDataType_Double, &scrub, &zero, &end, "%.3f s"))
        Post(commands, Cmd::Seek{scrub});
    if (chasing) ImGui::EndDisabled();

    TransportSettings settings = transport.Settings();
    // A float copy for the slider, written back only when it is moved; otherwise a speed of 0.1
    // would come back as about 0.1000000015 and look like a change.
    float speed = static_cast<float>(settings.speed);
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderFloat("Speed", &speed, -4.0f, 4.0f, "%.2fx")) settings.speed = speed;
    ImGui::SameLine();
    if (ImGui::Button("1x")) settings.speed = 1.0;

    ImGui::Checkbox("Loop", &settings.loop);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100);
    ImGui::InputDouble("In (s)", &settings.loopIn, 0.0, 0.0, "%.3f");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100);
    ImGui::InputDouble("Out (s)", &settings.loopOut, 0.0, 0.0, "%.3f");

    // The entry follows a rate changed elsewhere, except on Typed: with 60 fps set RateChoice
    // gives 5, and following it would close the typed field right after Typed was picked.
    if (rateChoice_ < 0 || (rateChoice_ != kTypedRate && RateChoice(settings.fixedRate) != rateChoice_))
        rateChoice_ = RateChoice(settings.fixedRate);
    ImGui::SetNextItemWidth(200);
    if (ImGui::Combo("Fixed step", &rateChoice_, kRateNames, IM_ARRAYSIZE(kRateNames))) {
        // Typed keeps the rate in force; coming from off it starts at 60, since 0 would mean off.
        if (rateChoice_ == 0) settings.fixedRate = 0.0;
        else if (rateChoice_ < kTypedRate) settings.fixedRate = kRates[rateChoice_ - 1];
        else if (settings.fixedRate <= 0.0) settings.fixedRate = 60.0;
    }
    if (rateChoice_ == kTypedRate) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(100);
        double typed = settings.fixedRate;
        // A rate of zero or less is dropped, so this field cannot turn the fixed step off.
        if (ImGui::InputDouble("fps", &typed, 0.0, 0.0, "%.3f", ImGuiInputTextFlags_EnterReturnsTrue) && typed > 0.0)
            settings.fixedRate = typed;
    }
    if (settings != transport.Settings()) Post(commands, TransportSettingsCommand(settings));

    if (settings.fixedRate > 0.0)
        ImGui::Text("Every frame moves the clock by exactly 1/%g s, whatever the real frame rate.", settings.fixedRate);
    if (transport.WentBack()) {
        // Wrapped at the slider's width: the window sizes itself to what it holds.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 620);
        ImGui::TextUnformatted("The clock went back. Blocks that keep state (particles, feedback) cannot rewind it: "
                               "they go on from what they built up, so the picture may differ from the first time.");
        ImGui::PopTextWrapPos();
    }
    timecode_.Draw(timecode, commands);
    ImGui::End();
}
