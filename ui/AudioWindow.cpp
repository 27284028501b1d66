/*
 * Shows the sound input, its levels and the tempo, and posts a command for each change instead of
 * altering the inputs, which it gets as const. Draw runs from top to bottom: source controls,
 * level meter, onset lamp, spectrum, then tempo. The widgets read their state afresh from
 * HostInputs on each frame, so they show what the commands led to. The window itself keeps just
 * the device list, the numbers being typed and the time until which the lamp stays lit. TakeKeys
 * uses none of that state and can run apart from Draw.
 */
#include "ui/AudioWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/AudioCapture.h"
#include "commands/CommandQueue.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "inputs/HostInputs.h"
#include "platform/FileDialog.h"
#include "platform/Stalls.h"
#include "platform/SteadyClock.h"

namespace {
const ImVec4 kWarning(1.0f, 0.6f, 0.3f, 1.0f);
const ImU32 kMeterBack = IM_COL32(30, 30, 34, 255);
const ImU32 kLevel = IM_COL32(70, 200, 90, 255);
const ImU32 kPeak = IM_COL32(240, 240, 240, 255);
const ImU32 kSpectrum = IM_COL32(80, 150, 240, 255);
const ImU32 kOnset = IM_COL32(250, 210, 60, 255);
const ImU32 kBeatOff = IM_COL32(60, 60, 66, 255);
const ImU32 kBeatOn = IM_COL32(240, 120, 60, 255);
constexpr float kMeterWidth = 320.0f;
// The level at which a meter is empty; MeterShare also uses its size as the meter's span.
constexpr double kFloorDb = -60.0;

void Post(CommandQueue& commands, const HostCommand& command) { commands.Post(command, CommandSender::Window); }

// A level 0 to 1 of full scale as a share of the meter: -60 dBFS to 0 dBFS.
float MeterShare(float level) {
    // Written as a negation so that NaN is caught along with zero and negative levels, before the
    // logarithm. A level of 0.1 is -20 dB, which gives (-20 + 60) / 60, or two thirds of the
    // meter; 0.001 is -60 dB and gives none.
    if (!(level > 0.0f)) return 0.0f;
    const double db = 20.0 * std::log10(static_cast<double>(level));
    return static_cast<float>(std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0));
}

// The bar is the RMS and the thin line the peak. The text is not clamped as the bar is: an RMS of
// 0.0001 reads -80.0 dBFS beside an empty bar.
void LevelMeter(const char* label, float rms, float peak) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end(at.x + kMeterWidth, at.y + 14.0f);
    draw->AddRectFilled(at, end, kMeterBack);
    draw->AddRectFilled(at, ImVec2(at.x + kMeterWidth * MeterShare(rms), end.y), kLevel);
    const float p = at.x + kMeterWidth * MeterShare(peak);
    draw->AddLine(ImVec2(p, at.y), ImVec2(p, end.y), kPeak, 2.0f);
    // Drawing through the draw list moves no cursor; the Dummy claims the space so that the next
    // widget does not land on the meter.
    ImGui::Dummy(ImVec2(kMeterWidth, 14.0f));
    ImGui::SameLine();
    if (rms > 0.0f)
        ImGui::Text("%s %.1f dBFS", label, 20.0 * std::log10(static_cast<double>(rms)));
    else
        ImGui::Text("%s silent", label);
}

// The 16 bands as bars, and the three wide bands beside them.
void Spectrum(const AudioFeatures& f) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    constexpr float kHeight = 80.0f, kGap = 2.0f;
    // The gaps lie only between the bars, one fewer than the bars: (320 - 2 * 15) / 16 gives
    // 18.125 pixels each, and the last bar ends at the meter's right edge.
    const float bar = (kMeterWidth - kGap * (AudioFeatures::kBands - 1)) / AudioFeatures::kBands;
    draw->AddRectFilled(at, ImVec2(at.x + kMeterWidth, at.y + kHeight), kMeterBack);
    for (int k = 0; k < AudioFeatures::kBands; ++k) {
        const float x = at.x + static_cast<float>(k) * (bar + kGap);
        const float h = kHeight * MeterShare(f.bands[k]);
        // Screen y grows downwards, so a bar starts at its height above the bottom edge.
        draw->AddRectFilled(ImVec2(x, at.y + kHeight - h), ImVec2(x + bar, at.y + kHeight), kSpectrum);
    }
    const float wide[3] = {f.low, f.mid, f.high};
    const float x0 = at.x + kMeterWidth + 12.0f;
    draw->AddRectFilled(ImVec2(x0, at.y), ImVec2(x0 + 3 * 16.0f + 2 * kGap, at.y + kHeight), kMeterBack);
    for (int k = 0; k < 3; ++k) {
        const float x = x0 + static_cast<float>(k) * (16.0f + kGap);
        const float h = kHeight * MeterShare(wide[k]);
        draw->AddRectFilled(ImVec2(x, at.y + kHeight - h), ImVec2(x + 16.0f, at.y + kHeight), kLevel);
    }
    ImGui::Dummy(ImVec2(kMeterWidth + 12.0f + 3 * 16.0f + 2 * kGap, kHeight));
    // The width of 42 applied to an empty string pads with spaces, which pushes the upper
    // frequency towards the right end of the bands.
    ImGui::TextDisabled("20 Hz %*s 20 kHz   low mid high", 42, "");
}

// Takes either kind of slash; a path without one is returned whole, and one that ends in a slash
// gives an empty name.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}
}  // namespace

void AudioWindow::TakeKeys(CommandQueue& commands) {
    const ImGuiIO& io = ImGui::GetIO();
    // Typing in a field must not tap, and combinations with Ctrl or Alt are left for other uses.
    if (io.WantCaptureKeyboard || io.WantTextInput || io.KeyCtrl || io.KeyAlt) return;
    // Key repeat is off, so holding T counts as one tap. The time is taken at the press and
    // travels with the command, so a delay before it is carried out does not shift the tap.
    if (ImGui::IsKeyPressed('T', false)) Post(commands, Cmd::TapTempo{SteadySeconds()});
}

void AudioWindow::DrawSource(HWND owner, const HostInputs& inputs, CommandQueue& commands) {
    const AudioInput& audio = inputs.audio;
    const AudioInputSettings& now = audio.Settings();
    std::string current = "None";
    if (audio.Active() && now.live) current = now.device.empty() ? "Device: default capture device" : "Device: " + now.device;
    else if (audio.Active()) current = "File: " + FileName(now.file);
    ImGui::SetNextItemWidth(kMeterWidth);
    if (ImGui::BeginCombo("Sound", current.c_str())) {
        // The list is fetched the first time the combo is open and then kept, until "List Devices
        // Again" clears the flag.
        if (!listed_) {
            // Asked of the system only when wanted, and it takes a moment: not frame time.
            StallTimer stall;
            devices_ = CaptureDeviceNames(&listError_);
            listed_ = true;
        }
        // Left as constructed it asks for no sound, the same command that Stop posts.
        Cmd::SetAudioInput set;
        bool chosen = false;
        if (ImGui::Selectable("None", !audio.Active())) chosen = true;
        if (ImGui::Selectable("Device: default capture device", audio.Active() && now.live && now.device.empty())) {
            // The device name stays empty, which stands for the default capture device.
            set.device = chosen = true;
        }
        for (const std::string& device : devices_)
            if (ImGui::Selectable(("Device: " + device).c_str(), audio.Active() && now.live && now.device == device)) {
                set.device = chosen = true;
                set.deviceName = device;
            }
        ImGui::EndCombo();
        if (chosen) Post(commands, set);
    }
    ImGui::SameLine();
    if (ImGui::Button("Choose File..")) {
        // The dialog holds up this thread until it is closed, so the wait is timed as a stall too.
        StallTimer stall;
        const std::string path = AskForFile(owner, false,
                                            "Sound Files (*.wav;*.mp3;*.flac;*.m4a;*.aac;*.wma)\0*.wav;*.mp3;*.flac;*.m4a;*.aac;*.wma\0"
                                            "All Files (*.*)\0*.*\0",
                                            "Choose a Sound", OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
        // An empty path means no file was chosen, and the present sound is kept.
        if (!path.empty()) Post(commands, Cmd::SetAudioInput{false, std::string(), path});
    }
    ImGui::SameLine();
    // Only clears the flag: the system is asked again when the combo is next open.
    if (ImGui::Button("List Devices Again")) listed_ = false;
    if (!listError_.empty()) ImGui::TextDisabled("%s", listError_.c_str());
    if (audio.Active()) {
        ImGui::Text("%s", audio.Description().c_str());
        // Stopping keeps nothing of the sound; a device is opened again by picking it.
        ImGui::SameLine();
        if (ImGui::Button("Stop")) Post(commands, Cmd::SetAudioInput{});
    } else {
        ImGui::TextDisabled("No sound: mappings hold their values.");
    }

    bool listen = audio.Listening();
    if (ImGui::Checkbox("Listen", &listen)) {
        Post(commands, Cmd::SetAudioListen{listen});
    }
    ImGui::SameLine();
    ImGui::TextDisabled("(through the default output; renders are silent)");

    // The fields follow the settings while neither is being edited, so changes made elsewhere show
    // without overwriting a number half typed. The flag is the one the previous frame left.
    if (!editingEdges_) {
        lowEdge_ = now.lowEdgeHz;
        highEdge_ = now.highEdgeHz;
    }
    ImGui::SetNextItemWidth(100);
    const bool lowDone = ImGui::InputDouble("Low to mid (Hz)", &lowEdge_, 0, 0, "%.0f", ImGuiInputTextFlags_EnterReturnsTrue);
    // IsItemActive speaks of the last widget alone, so the first field's answer is saved before
    // the second is drawn.
    const bool lowActive = ImGui::IsItemActive();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100);
    const bool highDone = ImGui::InputDouble("Mid to high (Hz)", &highEdge_, 0, 0, "%.0f", ImGuiInputTextFlags_EnterReturnsTrue);
    editingEdges_ = lowActive || ImGui::IsItemActive();
    // Enter in either field posts both edges, the other with the value it holds.
    if (lowDone || highDone) {
        Post(commands, Cmd::SetAudioBands{lowEdge_, highEdge_});
    }
    // Below the widgets, so that a reason coming and going moves none of them.
    // Wrapped: a reason names a whole path.
    ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
    if (!audio.error.empty()) ImGui::TextWrapped("%s", audio.error.c_str());
    const std::string problem = audio.Problem();
    if (!problem.empty()) ImGui::TextWrapped("%s", problem.c_str());
    ImGui::PopStyleColor();
}

void AudioWindow::DrawTempo(const HostInputs& inputs, double shownTime, CommandQueue& commands) {
    const Tempo& tempo = inputs.tempo;
    // Follows the tempo except while the field is being edited, as the band edges do.
    if (!editingBpm_) bpm_ = tempo.Bpm();
    ImGui::SetNextItemWidth(100);
    if (ImGui::InputDouble("BPM", &bpm_, 0, 0, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue))
        Post(commands, Cmd::SetTempo{bpm_});
    editingBpm_ = ImGui::IsItemActive();
    ImGui::SameLine();
    if (ImGui::Button("Tap (T)")) Post(commands, Cmd::TapTempo{SteadySeconds()});
    ImGui::SameLine();
    bool follow = tempo.Following();
    if (ImGui::Checkbox("Follow the sound", &follow)) {
        Post(commands, Cmd::FollowTempo{follow});
    }
    // The features' estimate counts only while sound is active; 0 stands for none found.
    const double estimate = inputs.audio.Active() ? inputs.audio.Features().bpm : 0.0;
    if (estimate > 0.0) ImGui::Text("The sound's tempo: %.1f BPM", estimate);
    else ImGui::TextDisabled("The sound's tempo: none found yet");
    // The bar's four beats, the one the clock is on lit.
    const double beats = tempo.Beats(shownTime);
    const double whole = std::floor(beats);
    // Subtracting the floored bar keeps the result within 0 to 3 for negative beats too: 9.25
    // gives 9 - 8 = 1, the second box, and -0.5 gives -1 + 4 = 3, the fourth, where % would give
    // -1.
    const int inBar = static_cast<int>(whole - 4.0 * std::floor(whole / 4.0));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    for (int k = 0; k < 4; ++k) {
        const float x = at.x + static_cast<float>(k) * 30.0f;
        draw->AddRectFilled(ImVec2(x, at.y), ImVec2(x + 24.0f, at.y + 16.0f), k == inBar ? kBeatOn : kBeatOff);
    }
    ImGui::Dummy(ImVec2(120.0f, 16.0f));
    ImGui::SameLine();
    ImGui::Text("beat %.0f, %.2f into it", whole, beats - whole);
}

void AudioWindow::Draw(bool* open, HWND owner, const HostInputs& inputs, double shownTime, CommandQueue& commands) {
    if (!BeginToolWindow("Audio", open, ImVec2(ImGui::GetIO().DisplaySize.x - 640, 60), ImVec2(0, 0), ImVec2(620, 360))) {
        // Dear ImGui wants End for each Begin, even when the window is collapsed and nothing is
        // drawn in it.
        ImGui::End();
        return;
    }
    DrawSource(owner, inputs, commands);
    ImGui::Separator();
    const AudioFeatures& f = inputs.audio.Features();
    LevelMeter("RMS", f.rms, f.peak);
    // An onset lights the lamp for a tenth of a second: a frame alone would not be seen.
    const double now = SteadySeconds();
    // Each new onset moves the end of the light forward, so onsets less than a tenth of a second
    // apart keep the lamp lit without a break.
    if (f.onset && inputs.audio.Active()) onsetShownUntil_ = now + 0.1;
    {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        draw->AddRectFilled(at, ImVec2(at.x + 16.0f, at.y + 16.0f), now < onsetShownUntil_ ? kOnset : kBeatOff);
        ImGui::Dummy(ImVec2(16.0f, 16.0f));
        ImGui::SameLine();
        ImGui::TextUnformatted("Onset");
    }
    Spectrum(f);
    ImGui::Separator();
    DrawTempo(inputs, shownTime, commands);
    ImGui::End();
}
