/*
 * Copies the screen rectangles of Dear ImGui's visible windows into the caller's array, each as
 * left, top, right and bottom edges.
 */
#include "ui/PanelArea.h"

#include "imgui.h"
#include "imgui_internal.h"

int ShownPanelRects(PanelRect* out, int most) {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return 0;
    int n = 0;
    constexpr ImGuiWindowFlags kPassing = ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup;
    for (const ImGuiWindow* window : context->Windows) {
        if (n >= most) break;
        // A child window lies within its parent, whose rectangle already covers it.
        if (!window->Active || window->Hidden || (window->Flags & kPassing)) continue;
        out[n++] = {window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y};
    }
    return n;
}
