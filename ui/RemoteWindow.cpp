/*
 * Draws the remote control's window for one frame, as a status panel while remote.Running() is
 * true and as a start form otherwise. The control comes in as a const reference, so Start and Stop
 * only post commands to the queue, and the window changes sides in a frame where Running() gives
 * the new answer. The typed address, port and token live in the window's own members between
 * frames, and Start copies them into the command.
 */
#include "ui/RemoteWindow.h"

#include <windows.h>
#include <shellapi.h>

#include "commands/CommandQueue.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "platform/TextConversion.h"
#include "remote/RemoteControl.h"

namespace {
const ImVec4 kProblem(1.0f, 0.6f, 0.3f, 1.0f);
}

void RemoteWindow::Draw(bool* open, const RemoteControl& remote, CommandQueue& commands) {
    // Dear ImGui wants an End for its Begin even when Begin returns false, so the early return
    // ends the window too.
    if (!BeginToolWindow("Remote", open, ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, 300), ImVec2(0.5f, 0), ImVec2(0, 0),
                         ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::End();
        return;
    }
    if (remote.Running()) {
        ImGui::Text("Serving on %s port %d", remote.Address().c_str(), remote.Port());
        ImGui::SameLine();
        if (ImGui::Button("Stop")) commands.Post(Cmd::StopRemote{}, CommandSender::Window);
        // Taken once, so the text, the clipboard and the browser get the same link in this frame.
        const std::string link = remote.PageLink();
        ImGui::Text("Control page: %s", link.c_str());
        if (ImGui::Button("Copy Link")) ImGui::SetClipboardText(link.c_str());
        ImGui::SameLine();
        if (ImGui::Button("Open in Browser"))
            ShellExecuteW(nullptr, L"open", Utf8ToWide(link).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        if (!remote.Token().empty()) {
            ImGui::Text("Token: %s", remote.Token().c_str());
            ImGui::TextDisabled("Every request carries Authorization: Bearer TOKEN (or ?token=TOKEN).");
        }
        const RemoteServerFigures f = remote.Figures();
        ImGui::Text("Requests: %llu (%llu refused)   Connections: %d   WebSockets: %d",
                    static_cast<unsigned long long>(f.requests), static_cast<unsigned long long>(f.refused), f.connections,
                    f.sockets);
        ImGui::Text("Pushed: %llu   Clients dropped for falling behind: %llu", static_cast<unsigned long long>(f.pushes),
                    static_cast<unsigned long long>(f.dropped));
    } else {
        ImGui::SetNextItemWidth(160);
        ImGui::InputText("Address", address_, sizeof address_);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(110);
        ImGui::InputInt("TCP port", &port_);
        // The field takes any integer. It is held to 1..65535 before Start can read it: a typed 0
        // becomes 1, and 70000 becomes 65535.
        if (port_ < 1) port_ = 1;
        if (port_ > 65535) port_ = 65535;
        ImGui::SameLine();
        if (ImGui::Button("Start")) {
            Cmd::StartRemote arguments;
            arguments.address = address_;
            arguments.port = port_;
            arguments.token = token_;
            // `tell` belongs to HostCommand, so the arguments are put into one before it is set.
            HostCommand start = arguments;
            start.tell = true;
            commands.Post(start, CommandSender::Window);
        }
        ImGui::SetNextItemWidth(300);
        ImGui::InputText("Token", token_, sizeof token_);
        ImGui::TextDisabled("127.0.0.1 serves this machine alone. Any other address needs a token: one is made when none is given.");
        if (!remote.error.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kProblem);
            // Unformatted, so a percent sign in the error is shown as it is and not read as a
            // format.
            ImGui::TextUnformatted(remote.error.c_str());
            ImGui::PopStyleColor();
        }
    }
    ImGui::TextDisabled("GET /api/v1/state, PUT /api/v1/instances/<n>/properties/<id>, WebSocket /api/v1/ws");
    ImGui::End();
}
