/*
 * Draws the cue list with its editing fields and sends what the user asks for as commands; the
 * CueList is read and not written. An edit copies the whole list, changes one cue in the copy and
 * posts it as text, so the result shows here once the command has been carried out. selected_
 * joins the table to the fields below it, while name_ and texts_ hold typing until Enter. Indices
 * are 0-based inside and 1-based in what is shown and in FireCue.
 */
#include "ui/CueWindow.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "block/BlockInstance.h"
#include "commands/CommandQueue.h"
#include "cues/CueDmxTrigger.h"
#include "cues/CueJson.h"
#include "cues/CueList.h"
#include "dmx/DmxUniverseId.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "inputs/InstanceSerials.h"

namespace {
void Post(CommandQueue& commands, const HostCommand& command) { commands.Post(command, CommandSender::Window); }

// An edit of the list: the whole list as it should be, as one command (and one step to undo).
void PostList(CommandQueue& commands, const std::vector<Cue>& cues) {
    HostCommand c = Cmd::SetCueList{CuesToText(cues)};
    c.tell = true;
    Post(commands, c);
}

// The serial matters for the "instance" scope; the "all" and "changed" buttons leave it at 0.
void PostRecord(CommandQueue& commands, const char* scope, std::uint64_t serial = 0) {
    HostCommand c = Cmd::RecordCue{scope, BySerial(serial), std::string()};
    c.tell = true;
    Post(commands, c);
}

// The instance's number as the instance windows show it, by serial; -1 when it is gone.
int NumberOf(const std::vector<BlockInstance*>& instances, std::uint64_t serial) {
    // Cue values refer to instances by serial while the user sees positions, so the position is
    // looked up afresh and follows any change in the vector's order.
    for (std::size_t i = 0; i < instances.size(); ++i)
        if (SerialOf(*instances[i]) == serial) return static_cast<int>(i);
    return -1;
}
}  // namespace

void CueWindow::TakeKeys(CommandQueue& commands) {
    const ImGuiIO& io = ImGui::GetIO();
    // Leaves G and B alone while a field wants them, and lets combinations with Ctrl or Alt
    // through to others.
    if (io.WantCaptureKeyboard || io.WantTextInput || io.KeyCtrl || io.KeyAlt) return;
    // The false turns key repeat off, so holding G down posts one GO rather than a stream of them.
    if (ImGui::IsKeyPressed('G', false)) Post(commands, Cmd::CueGo{});
    if (ImGui::IsKeyPressed('B', false)) Post(commands, Cmd::CueBack{});
}

void CueWindow::Draw(bool* open, const CueList& cues, const std::vector<BlockInstance*>& instances, bool paused,
                     const CueDmxTrigger& trigger, CommandQueue& commands) {
    if (!BeginToolWindow("Cues", open, ImVec2(ImGui::GetIO().DisplaySize.x - 520, 300), ImVec2(0, 0), ImVec2(500, 420))) {
        ImGui::End();
        return;
    }
    if (ImGui::Button("GO")) Post(commands, Cmd::CueGo{});
    ImGui::SameLine();
    if (ImGui::Button("BACK")) Post(commands, Cmd::CueBack{});
    ImGui::SameLine();
    ImGui::TextDisabled("G and B while no field is being edited");

    if (ImGui::Button("Record All")) PostRecord(commands, "all");
    ImGui::SameLine();
    if (ImGui::Button("Record Changed")) PostRecord(commands, "changed");
    ImGui::SameLine();
    // A number past the last instance makes the button do nothing. Negative numbers cannot reach
    // this cast, because the field below is corrected to 0 in the same frame it is typed in.
    if (ImGui::Button("Record Instance") && recordInstance_ < static_cast<int>(instances.size()))
        PostRecord(commands, "instance", SerialOf(*instances[static_cast<std::size_t>(recordInstance_)]));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    ImGui::InputInt("##instance", &recordInstance_);
    if (recordInstance_ < 0) recordInstance_ = 0;

    const std::vector<Cue>& list = cues.Cues();
    const int running = cues.LastFired();
    if (running >= 0 && running < static_cast<int>(list.size())) {
        char label[320];
        // With running at 2, a cue named "Dawn" and progress 0.42, the bar reads "3 Dawn: 42 %".
        std::snprintf(label, sizeof label, "%d %s: %.0f %%", running + 1, list[static_cast<std::size_t>(running)].name.c_str(),
                      cues.Progress() * 100.0);
        ImGui::ProgressBar(static_cast<float>(cues.Progress()), ImVec2(-1, 0), label);
        if (paused && cues.Fading()) ImGui::TextDisabled("The transport is paused: the fade holds with the clock.");
    } else {
        ImGui::TextDisabled(list.empty() ? "No cues yet: Record All keeps every value as cue 1." : "No cue has fired yet.");
    }

    // The list: a click fires a cue (and selects it for editing below).
    if (ImGui::BeginTable("cue list", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY,
                          ImVec2(0, 160))) {
        ImGui::TableSetupColumn("Cue", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Fade", ImGuiTableColumnFlags_WidthFixed, 60);
        ImGui::TableSetupColumn("Curve", ImGuiTableColumnFlags_WidthFixed, 55);
        ImGui::TableSetupColumn("At", ImGuiTableColumnFlags_WidthFixed, 60);
        ImGui::TableSetupColumn("Values", ImGuiTableColumnFlags_WidthFixed, 50);
        ImGui::TableHeadersRow();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Cue& cue = list[i];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            char label[300];
            // Dear ImGui hides what follows "##" but counts it in the widget's identity, so two
            // cues with the same name remain separate rows. The first cue, when running, becomes
            // "> 1  Dawn##cue0".
            std::snprintf(label, sizeof label, "%s%zu  %s##cue%zu", static_cast<int>(i) == running ? "> " : "", i + 1,
                          cue.name.c_str(), i);
            if (ImGui::Selectable(label, static_cast<int>(i) == selected_, ImGuiSelectableFlags_SpanAllColumns)) {
                selected_ = static_cast<int>(i);
                Post(commands, Cmd::FireCue{std::to_string(i + 1)});
            }
            ImGui::TableNextColumn();
            ImGui::Text("%.2f s", cue.fade);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(CueCurveName(cue.curve));
            ImGui::TableNextColumn();
            if (cue.hasAt) ImGui::Text("%.2f s", cue.at);
            else ImGui::TextDisabled("-");
            ImGui::TableNextColumn();
            ImGui::Text("%zu", cue.values.size());
        }
        ImGui::EndTable();
    }
    // The list may have shrunk since the click, and DrawSelected indexes it without a check of its
    // own, so this has to come first. The size is cast to int because -1 compared as unsigned
    // would look larger than any list.
    if (selected_ >= static_cast<int>(list.size())) selected_ = -1;
    if (selected_ >= 0) DrawSelected(cues, instances, commands);

    if (ImGui::CollapsingHeader("Fire Cues from DMX")) {
        const CueTriggerSettings& t = trigger.Settings();
        bool on = t.on;
        // While the trigger is on, both fields are refilled from its settings every frame, so a
        // different universe or channel has to be entered with it off. When it is off they keep
        // what was typed.
        if (t.on) std::snprintf(universe_, sizeof universe_, "%s", DmxUniverseText(t.universe).c_str());
        if (t.on) channel_ = t.channel;
        ImGui::SetNextItemWidth(120);
        ImGui::InputText("Universe", universe_, sizeof universe_);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(100);
        ImGui::InputInt("Channel", &channel_);
        ImGui::SameLine();
        if (ImGui::Checkbox("On", &on)) {
            HostCommand c = Cmd::SetCueTrigger{on ? std::string(universe_) : std::string(), static_cast<double>(channel_)};
            c.tell = true;
            Post(commands, c);
        }
        ImGui::TextDisabled("A change of the channel to n fires cue n; 0 fires nothing.");
        // A negative last value is not shown, so the line appears once there is a value of 0 or
        // more to report.
        if (t.on && trigger.LastValue() >= 0) ImGui::Text("The channel is at %d.", trigger.LastValue());
    }
    ImGui::End();
}

// Posts at most one edit per frame: every post is followed by a return. Each one carries a whole
// list built from the list as drawn, so a second from the same frame would overwrite the first,
// and the index may no longer fit after a move or delete. The caller guarantees that selected_ is
// a valid index.
void CueWindow::DrawSelected(const CueList& cues, const std::vector<BlockInstance*>& instances, CommandQueue& commands) {
    const std::vector<Cue>& list = cues.Cues();
    const std::size_t at = static_cast<std::size_t>(selected_);
    const Cue& cue = list[at];
    // The fields are refilled when another cue is selected, after an edit, or when the number of
    // values differs, so that texts_ has one entry per value.
    if (editing_ != selected_ || texts_.size() != cue.values.size()) {
        editing_ = selected_;
        std::snprintf(name_, sizeof name_, "%s", cue.name.c_str());
        texts_.clear();
        for (const CueValue& v : cue.values) texts_.push_back(v.text);
    }
    // The list is copied only for an edit, which goes as one command.
    auto post = [&](auto change) {
        std::vector<Cue> edited = list;
        change(edited);
        PostList(commands, edited);
        // No selection equals -1, so the next call refills the fields from the list.
        editing_ = -1;
    };
    ImGui::Separator();
    ImGui::Text("Cue %d", selected_ + 1);
    ImGui::SameLine();
    if (ImGui::Button("Up") && at > 0) {
        post([&](std::vector<Cue>& e) { std::swap(e[at], e[at - 1]); });
        // The selection travels with the cue: moving cue 3 up swaps indices 2 and 1, and selected_
        // becomes 1, so pressing Up again moves the same cue.
        --selected_;
        return;
    }
    ImGui::SameLine();
    if (ImGui::Button("Down") && at + 1 < list.size()) {
        post([&](std::vector<Cue>& e) { std::swap(e[at], e[at + 1]); });
        ++selected_;
        return;
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete")) {
        post([&](std::vector<Cue>& e) { e.erase(e.begin() + static_cast<std::ptrdiff_t>(at)); });
        selected_ = -1;
        return;
    }
    ImGui::SetNextItemWidth(200);
    if (ImGui::InputText("Name", name_, sizeof name_, ImGuiInputTextFlags_EnterReturnsTrue)) {
        post([&](std::vector<Cue>& e) { e[at].name = name_; });
        return;
    }
    double fade = cue.fade;
    ImGui::SetNextItemWidth(100);
    // A number outside 0 to 86400 is ignored, and the field goes back to the cue's fade because
    // `fade` is read anew each frame.
    if (ImGui::InputDouble("Fade (s)", &fade, 0.0, 0.0, "%.3f", ImGuiInputTextFlags_EnterReturnsTrue) && fade >= 0.0 &&
        fade <= 86400.0) {
        post([&](std::vector<Cue>& e) { e[at].fade = fade; });
        return;
    }
    ImGui::SameLine();
    // Any curve other than Smooth appears as linear. The order of the two names has to match this
    // 1 and 0.
    int curve = cue.curve == CueCurve::Smooth ? 1 : 0;
    const char* const curves[] = {"linear", "smooth"};
    ImGui::SetNextItemWidth(90);
    if (ImGui::Combo("Curve", &curve, curves, 2)) {
        post([&](std::vector<Cue>& e) { e[at].curve = curve ? CueCurve::Smooth : CueCurve::Linear; });
        return;
    }
    bool timed = cue.hasAt;
    if (ImGui::Checkbox("At a time", &timed)) {
        post([&](std::vector<Cue>& e) { e[at].hasAt = timed; });
        return;
    }
    if (cue.hasAt) {
        ImGui::SameLine();
        double when = cue.at;
        ImGui::SetNextItemWidth(100);
        if (ImGui::InputDouble("At (s)", &when, 0.0, 0.0, "%.3f", ImGuiInputTextFlags_EnterReturnsTrue) && when >= 0.0) {
            post([&](std::vector<Cue>& e) { e[at].at = when; });
            return;
        }
    }
    // Its values, each as text (Enter takes it); x takes one out.
    for (std::size_t k = 0; k < cue.values.size() && k < texts_.size(); ++k) {
        const CueValue& v = cue.values[k];
        // The "x" buttons share one label, and two values may share a property name, so the index
        // keeps their identities apart.
        ImGui::PushID(static_cast<int>(k));
        if (ImGui::SmallButton("x")) {
            // The ID is popped before returning, as the early exit would otherwise leave the ID
            // stack unbalanced.
            ImGui::PopID();
            post([&](std::vector<Cue>& e) { e[at].values.erase(e[at].values.begin() + static_cast<std::ptrdiff_t>(k)); });
            return;
        }
        ImGui::SameLine();
        const int number = NumberOf(instances, v.instance);
        char label[300];
        // Instance 2 with property "Speed" gives "2 Speed"; once that instance is gone the value
        // stays listed as "(gone) Speed" and can still be edited or removed.
        if (number < 0) std::snprintf(label, sizeof label, "(gone) %s", v.layer ? "layer" : v.property.c_str());
        else std::snprintf(label, sizeof label, "%d %s", number, v.layer ? "layer" : v.property.c_str());
        char text[1024];
        std::snprintf(text, sizeof text, "%s", texts_[k].c_str());
        ImGui::SetNextItemWidth(200);
        const bool entered = ImGui::InputText(label, text, sizeof text, ImGuiInputTextFlags_EnterReturnsTrue);
        // While typed in, the field keeps what is typed; else it shows the cue's value (an undo may change it).
        if (ImGui::IsItemActive()) texts_[k] = text;
        else if (texts_[k] != v.text) texts_[k] = v.text;
        ImGui::PopID();
        // The edit uses `text`, not texts_[k]: Enter ends the editing, so the lines above may
        // already have put the cue's old value back into texts_[k].
        if (entered) {
            post([&](std::vector<Cue>& e) { e[at].values[k].text = text; });
            return;
        }
    }
}
