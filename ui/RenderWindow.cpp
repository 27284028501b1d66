/*
 * Draws the render window for one frame: a progress panel while `running` is set, otherwise the
 * form that starts a render. Render posts a command and keeps its ticket, and a later frame reads
 * the result through that ticket to learn whether the start was refused. Cancelling goes through
 * the same queue, whether it comes from Esc, the closed window or the button. Both the ticket and
 * the two cancels outside the panel are handled before the early return for a window that is not
 * shown, so they work then too.
 */
#include "ui/RenderWindow.h"

#include <cstdio>
#include <cstring>

#include "imgui.h"
#include "ui/ToolWindow.h"
#include "offline/OfflineRender.h"
#include "platform/FileDialog.h"

void RenderWindow::Draw(bool* open, HWND owner, const OfflineRender* running, const std::string& outcome,
                        CommandQueue& commands) {
    const auto cancel = [&commands] { commands.Post(Cmd::CancelRender{}, CommandSender::Window); };
    // Zero means that no answer is awaited. A pending result keeps the ticket for the next frame;
    // any other state clears it, so each result is read once.
    if (startTicket_) {
        const CommandResult result = commands.Result(startTicket_);
        if (result.state != CommandResult::State::Pending) {
            startTicket_ = 0;
            // "the render cannot start: …" reads as the line's "Cannot render: …".
            const std::string lead = "the render cannot start: ";
            startProblem_ = IsRefusal(result.state) ? result.reason : std::string();
            // A reason of "the render cannot start: no folder" is cut to "no folder" and shown as
            // "Cannot render: no folder." A reason with another beginning is shown whole.
            if (startProblem_.compare(0, lead.size(), lead) == 0) startProblem_.erase(0, lead.size());
        }
    }
    if (!filled_) {
        // Done on the first call only, so a folder typed or chosen later is not overwritten.
        // snprintf cuts a path too long for folder_ and still ends it with a zero.
        filled_ = true;
        const std::string documents = DocumentsFolder();
        const std::string folder = documents.empty() ? std::string("Tavrin Renders") : documents + "\\Tavrin Renders";
        std::snprintf(folder_, sizeof folder_, "%s", folder.c_str());
    }
    // Esc stops a render, as Cancel does, unless a field is being typed in.
    if (running && !ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        cancel();
    // Begin has to come before the test of *open below, because a click on the close box clears
    // *open in that call.
    const bool shown = BeginToolWindow("Render to Files", open, ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, 200),
                                       ImVec2(0.5f, 0), ImVec2(0, 0), ImGuiWindowFlags_AlwaysAutoResize);
    // Closing the window while it renders is a cancel.
    if (running && !*open) cancel();
    if (!shown) {
        ImGui::End();
        return;
    }
    if (running) {
        const RenderSettings& s = running->Settings();
        ImGui::Text("Rendering into %s", s.folder.c_str());
        ImGui::ProgressBar(static_cast<float>(running->Fraction()), ImVec2(520, 0));
        ImGui::TextUnformatted(running->ProgressText().c_str());
        if (ImGui::Button("Cancel")) cancel();
        ImGui::SameLine();
        ImGui::TextUnformatted("(or Esc) stops after this frame; the files written stay whole.");
        ImGui::End();
        return;
    }
    ImGui::SetNextItemWidth(420);
    ImGui::InputText("Folder", folder_, sizeof folder_);
    ImGui::SameLine();
    if (ImGui::Button("Choose..")) {
        const std::string chosen = AskForFolder(owner, "The folder to render into");
        if (!chosen.empty()) std::snprintf(folder_, sizeof folder_, "%s", chosen.c_str());
    }
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt("Frames", &settings_.frames);
    ImGui::SetNextItemWidth(120);
    ImGui::InputDouble("Frames a second", &settings_.fps, 0.0, 0.0, "%.3f");
    ImGui::SetNextItemWidth(120);
    ImGui::InputDouble("Start time (s)", &settings_.start, 0.0, 0.0, "%.3f");
    const char* const formats[] = {"PNG files (one per frame and instance)", "HAP movie (one per instance)"};
    ImGui::SetNextItemWidth(300);
    ImGui::Combo("Format", &formatChoice_, formats, 2);
    // Set again every frame from the combo's index, so formatChoice_ decides and the format in
    // settings_ merely follows it.
    settings_.format = formatChoice_ == 1 ? RenderFormat::Hap : RenderFormat::Png;
    if (settings_.format == RenderFormat::Hap) ImGui::Checkbox("Keep alpha (Hap5, DXT5; else Hap1, DXT1)", &settings_.alpha);
    ImGui::Checkbox("Size of its own", &sizeOwn_);
    if (sizeOwn_) {
        // Supplies a first size when the box is ticked. It also catches a width typed as 0 or
        // less: the next frame puts both numbers back to 1920 x 1080.
        if (settings_.width <= 0) settings_.width = 1920, settings_.height = 1080;
        ImGui::SameLine();
        ImGui::SetNextItemWidth(160);
        int size[2] = {settings_.width, settings_.height};
        if (ImGui::InputInt2("Width, height", size)) settings_.width = size[0], settings_.height = size[1];
    } else {
        ImGui::SameLine();
        ImGui::TextUnformatted("(else the output size)");
    }
    if (ImGui::Button("Render")) {
        RenderSettings wanted = settings_;
        wanted.folder = folder_;
        // Zero by zero asks for the output size. Only the copy is zeroed, so a size typed earlier
        // is still there when the box is ticked again.
        if (!sizeOwn_) wanted.width = wanted.height = 0;
        startTicket_ = commands.Post(Cmd::StartRender{RenderSettingsToJson(wanted)}, CommandSender::Window);
        startProblem_.clear();
    }
    // Wrapped at the window's own width: it sizes itself to what it holds.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
    // A refused start is shown in place of the last render's outcome. The next click on Render
    // clears it.
    if (!startProblem_.empty()) ImGui::Text("Cannot render: %s.", startProblem_.c_str());
    else if (!outcome.empty()) ImGui::TextUnformatted(outcome.c_str());
    ImGui::PopTextWrapPos();
    ImGui::End();
}
