#include "ui/ToolWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "imgui_internal.h"
#include "ui/WindowPlacement.h"

namespace {
// Every tool window begun so far, and those still to be placed (known only
// once their first frame has measured them). A handful of names: copied rarely.
std::vector<std::string>& Known() {
    static std::vector<std::string> names;
    return names;
}
std::vector<std::string>& Unplaced() {
    static std::vector<std::string> names;
    return names;
}

bool Contains(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void PlaceClearOfOthers(ImGuiWindow* window) {
    std::vector<PlaceRect> open;
    for (const std::string& other : Known()) {
        if (other == window->Name) continue;
        const ImGuiWindow* w = ImGui::FindWindowByName(other.c_str());
        if (w && (w->Active || w->WasActive) && !w->Hidden) open.push_back({w->Pos.x, w->Pos.y, w->Size.x, w->Size.y});
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const PlaceRect placed =
        ClearPlace({window->Pos.x, window->Pos.y, window->Size.x, window->Size.y}, open, {0, 0, display.x, display.y});
    if (placed.x != window->Pos.x || placed.y != window->Pos.y) ImGui::SetWindowPos(ImVec2(placed.x, placed.y));
}
}  // namespace

bool BeginToolWindow(const char* name, bool* open, ImVec2 place, ImVec2 pivot, ImVec2 size, ImGuiWindowFlags flags) {
    // Each Dear ImGui context (a test makes several) has windows of its own.
    static ImGuiContext* context = nullptr;
    if (context != ImGui::GetCurrentContext()) {
        context = ImGui::GetCurrentContext();
        Known().clear();
        Unplaced().clear();
    }
    if (!Contains(Known(), name)) {
        Known().push_back(name);
        // A place the user gave it in an earlier run (imgui.ini) is kept.
        if (!ImGui::FindWindowByName(name) && !ImGui::FindWindowSettings(ImHashStr(name))) Unplaced().push_back(name);
    }
    ImGui::SetNextWindowPos(place, ImGuiCond_FirstUseEver, pivot);
    if (size.x > 0 && size.y > 0) ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    const bool shown = ImGui::Begin(name, open, flags);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Placed in its first frame of its true size: a window fitting its content is measured, hidden, in its first.
    if (shown && window->HiddenFramesCannotSkipItems == 0 && window->HiddenFramesCanSkipItems == 0 &&
        Contains(Unplaced(), name)) {
        Unplaced().erase(std::find(Unplaced().begin(), Unplaced().end(), name));
        PlaceClearOfOthers(window);
    }
    return shown;
}
