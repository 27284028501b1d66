/*
 * Lists the monitors and edits the outputs as one list. Each frame Draw copies the current
 * settings, lets the rows, Close and Add Output change the copy, and posts the whole list as one
 * command if anything changed. The OutputSet is only read, so a change shows here once the command
 * has been applied. An output is known by its place in the list, so closing one moves those after
 * it up.
 */
#include "ui/OutputsWindow.h"

#include <string>

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "commands/CommandQueue.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "outputs/OutputSet.h"

namespace {
const ImVec4 kLine(1.0f, 0.6f, 0.3f, 1.0f);
// Indexed by OutputFit's value, so the labels must keep the enum's order.
const char* const kFitLabels[] = {"Fit", "Fill", "Stretch", "1:1"};

// Cuts after the last slash of either kind: "blocks/wave.dll" gives "wave.dll", and a path without
// a slash comes back whole.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Instances are numbered from 0, and a setting may name one that is not there: with two loaded, 2
// gives "Instance 2 (not loaded)". The range is checked before the list is indexed.
std::string ShowLabel(const OutputSettings& s, const std::vector<BlockInstance*>& instances) {
    if (s.show == OutputTarget::Kind::Tiles) return "Tiles";
    if (s.show == OutputTarget::Kind::TestCard) return "Test Card";
    std::string label = "Instance " + std::to_string(s.instance);
    if (s.instance >= 0 && static_cast<std::size_t>(s.instance) < instances.size())
        label += ": " + FileName(instances[static_cast<std::size_t>(s.instance)]->owner->path);
    else
        label += " (not loaded)";
    return label;
}

// Monitor numbers start at 1, so 1 reads monitors[0]. With two monitors, 3 gives "3 (not there)",
// which keeps the setting visible while its monitor is missing.
std::string MonitorLabel(const std::vector<MonitorInfo>& monitors, int number) {
    if (number < 1 || static_cast<std::size_t>(number) > monitors.size()) return std::to_string(number) + " (not there)";
    const MonitorInfo& m = monitors[static_cast<std::size_t>(number - 1)];
    return std::to_string(number) + ": " + std::to_string(m.width) + " x " + std::to_string(m.height) +
           (m.primary ? " (primary)" : "");
}

void PostOutputs(CommandQueue& commands, const std::vector<OutputSettings>& list) {
    HostCommand command = Cmd::SetOutputs{OutputsToText(list)};
    command.tell = true;
    commands.Post(command, CommandSender::Window);
}
}  // namespace

void OutputsWindow::Draw(bool* open, const OutputSet& outputs, const std::vector<BlockInstance*>& instances,
                         CommandQueue& commands) {
    if (!BeginToolWindow("Outputs", open, ImVec2(ImGui::GetIO().DisplaySize.x - 640, 60), ImVec2(0, 0), ImVec2(620, 380))) {
        ImGui::End();
        return;
    }
    const std::vector<MonitorInfo>& monitors = outputs.Monitors();
    ImGui::TextUnformatted("Monitors");
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorInfo& m = monitors[i];
        ImGui::Text("%d  %s  %d x %d at %d, %d%s", static_cast<int>(i + 1), m.deviceName.c_str(), m.width, m.height, m.x, m.y,
                    m.primary ? "  (primary)" : "");
    }
    if (ImGui::Button("List Monitors Again")) commands.Post(Cmd::ListMonitors{}, CommandSender::Window);
    ImGui::Separator();

    std::vector<OutputSettings> list = outputs.Settings();
    bool changed = false;
    // Close only notes the row; erasing inside the loop would shift the rows still to be drawn.
    int closing = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        OutputSettings& s = list[i];
        // Each row uses the same widget labels, so the index keeps their ids apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::Text("Output %d", static_cast<int>(i + 1));
        ImGui::SameLine(80.0f);
        ImGui::SetNextItemWidth(190.0f);
        if (ImGui::BeginCombo("##show", ShowLabel(s, instances).c_str())) {
            for (std::size_t k = 0; k < instances.size(); ++k) {
                // Starts from the row's settings, so picking what to show keeps its monitor, fit
                // and size choice. Comparing the whole choice with `s` marks the current entry,
                // and picking that one again posts nothing.
                OutputSettings choice = s;
                choice.show = OutputTarget::Kind::Instance;
                choice.instance = static_cast<int>(k);
                if (ImGui::Selectable(ShowLabel(choice, instances).c_str(), choice == s) && choice != s) s = choice, changed = true;
            }
            for (OutputTarget::Kind kind : {OutputTarget::Kind::Tiles, OutputTarget::Kind::TestCard}) {
                OutputSettings choice = s;
                choice.show = kind;
                if (ImGui::Selectable(ShowLabel(choice, instances).c_str(), choice == s) && choice != s) s = choice, changed = true;
            }
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        ImGui::SetNextItemWidth(150.0f);
        if (ImGui::BeginCombo("##monitor", MonitorLabel(monitors, s.monitor).c_str())) {
            for (std::size_t m = 0; m < monitors.size(); ++m)
                if (ImGui::Selectable(MonitorLabel(monitors, static_cast<int>(m + 1)).c_str(), s.monitor == static_cast<int>(m + 1)) &&
                    s.monitor != static_cast<int>(m + 1))
                    s.monitor = static_cast<int>(m + 1), changed = true;
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        ImGui::SetNextItemWidth(80.0f);
        int fit = static_cast<int>(s.fit);
        if (ImGui::Combo("##fit", &fit, kFitLabels, 4) && fit != static_cast<int>(s.fit)) {
            s.fit = static_cast<OutputFit>(fit);
            changed = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Close")) closing = static_cast<int>(i);
        ImGui::Dummy(ImVec2(72.0f, 0.0f));
        ImGui::SameLine();
        // Counted from 0, hence the + 1 in the text. `i` still matches the OutputSet's order,
        // because rows are removed and added only after the loop.
        const int on = outputs.MonitorOf(i);
        ImGui::TextDisabled("on monitor %d", on + 1);
        ImGui::SameLine();
        if (ImGui::Checkbox("Output size from its monitor", &s.outputSize)) changed = true;
        ImGui::PopID();
    }
    if (closing >= 0) {
        list.erase(list.begin() + closing);
        changed = true;
    }
    // The button is drawn only while there is room. An output closed this frame is already out of
    // the list and does not count.
    if (list.size() < kMostOutputs && ImGui::Button("Add Output")) {
        OutputSettings added;
        // A second monitor is where an output is wanted; the test card when there is nothing to show yet.
        for (std::size_t m = 0; m < monitors.size(); ++m)
            if (!monitors[m].primary) {
                // Takes the first monitor that is not primary: with 1 primary, 2 and 3 present,
                // the new output gets 2. If there is none, the default monitor number stays.
                added.monitor = static_cast<int>(m + 1);
                break;
            }
        if (instances.empty()) added.show = OutputTarget::Kind::TestCard;
        list.push_back(added);
        changed = true;
    }
    // Posted last, so that a removal, an addition and the row edits of one frame travel in the
    // same list.
    if (changed) PostOutputs(commands, list);
    if (!outputs.Lines().empty()) {
        ImGui::Separator();
        // A wrap position of 0 wraps at the window's edge, so long lines stay readable.
        ImGui::PushTextWrapPos(0.0f);
        for (const std::string& line : outputs.Lines()) ImGui::TextColored(kLine, "%s", line.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
}
