/*
 * Shows the OSC input's state and posts Start or Stop as commands; the input itself is only read
 * here. The port can be edited only while not listening, and the window keeps the typed number
 * between frames.
 */
#include "ui/OscWindow.h"

#include "commands/CommandQueue.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "osc/OscInput.h"

namespace {
const ImVec4 kProblem(1.0f, 0.6f, 0.3f, 1.0f);

// The newest first.
void DropLines(const char* heading, const OscDropList& list) {
    ImGui::Text("%s: %llu", heading, static_cast<unsigned long long>(list.count));
    // Until the ring is full only `count` slots hold notes; the limit also keeps count - 1 - k
    // from wrapping below zero.
    const std::uint64_t shown = list.count < kOscDropNotes ? list.count : kOscDropNotes;
    ImGui::Indent();
    for (std::uint64_t k = 0; k < shown; ++k) {
        // Steps back from the last note written. With 8 slots and a count of 10, k = 0 reads slot
        // 1 (9 % 8) and k = 7 reads slot 2, the oldest kept.
        const OscDropNote& note = list.notes[(list.count - 1 - k) % kOscDropNotes];
        ImGui::Text("%s: %s", note.what, note.reason ? note.reason : "");
    }
    ImGui::Unindent();
}
}  // namespace

void OscWindow::Draw(bool* open, const OscInput& osc, CommandQueue& commands) {
    if (!BeginToolWindow("OSC", open, ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, 200), ImVec2(0.5f, 0), ImVec2(0, 0),
                         ImGuiWindowFlags_AlwaysAutoResize)) {
        // Dear ImGui needs End for each Begin, even when the window's contents are skipped.
        ImGui::End();
        return;
    }
    if (osc.Listening()) {
        ImGui::Text("Listening on UDP port %d", osc.Port());
        ImGui::SameLine();
        if (ImGui::Button("Stop")) commands.Post(Cmd::StopOsc{}, CommandSender::Window);
    } else {
        ImGui::SetNextItemWidth(120);
        ImGui::InputInt("UDP port", &port_);
        // Clamped before Start reads it: a typed 0 becomes 1, and 70000 becomes 65535.
        if (port_ < 1) port_ = 1;
        if (port_ > 65535) port_ = 65535;
        ImGui::SameLine();
        if (ImGui::Button("Start")) {
            HostCommand start = Cmd::StartOsc{port_};
            start.tell = true;
            commands.Post(start, CommandSender::Window);
        }
        if (!osc.error.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kProblem);
            ImGui::TextUnformatted(osc.error.c_str());
            ImGui::PopStyleColor();
        }
    }
    ImGui::TextDisabled("/tavrin/<instance>/<property id>, /tavrin/<instance>/layer, /tavrin/transport/play|pause|time|rate");
    ImGui::TextDisabled("/tavrin/command/<name> \"{JSON arguments}\"");
    ImGui::Text("Messages applied: %llu", static_cast<unsigned long long>(osc.applied));
    if (OscReceiver* receiver = osc.Receiver()) {
        // One copy, so the overflow line and the malformed list come from the same reading.
        const OscReceiverCounters counters = receiver->Counters();
        if (counters.overflow) ImGui::Text("Dropped for want of room between frames: %llu", static_cast<unsigned long long>(counters.overflow));
        DropLines("Malformed packets", counters.malformed);
    }
    DropLines("Messages dropped", osc.dropped);
    if (!osc.commandRefusal.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kProblem);
        ImGui::TextWrapped("Last command refused: %s", osc.commandRefusal.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::End();
}
