/*
 * Turns mouse and keyboard input over the tiles into a choice of the instance shown alone, a menu
 * for one tile, and the picture of the lone instance. NoteDoubleClick stores a click as it
 * arrives, and HandleInput uses it up in the next frame. HandleInput also picks the tile for the
 * menu and opens it, and DrawMenu draws that popup and reports the choice. The two must run at the
 * same level of Dear ImGui's ID stack, or the name "tile" gives two different popups.
 */
#include "ui/TileView.h"

#include "gfx/FrameMath.h"
#include "gfx/RenderTarget.h"
#include "imgui.h"

void TileView::NoteDoubleClick(float x, float y) {
    doubleClicked_ = true;
    doubleClickX_ = x;
    doubleClickY_ = y;
}

void TileView::HandleInput(const TileGrid& grid, int* soloInstance) {
    const ImGuiIO& io = ImGui::GetIO();
    // Dear ImGui cancels an edit with Esc: the view takes it only when no
    // text field has the keyboard. (Tab is taken from the window's messages.)
    if (!io.WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) *soloInstance = -1;
    // Cleared before the early return, so a double-click made while a panel has the mouse is
    // dropped and does not act in some later frame.
    const bool doubleClicked = doubleClicked_;
    doubleClicked_ = false;
    if (io.WantCaptureMouse || grid.tileWidth <= 0 || grid.tileHeight <= 0) return;
    const int tile = TileAt(io.MousePos.x, io.MousePos.y, grid.count, grid.tileWidth, grid.tileHeight, grid.area);
    if (doubleClicked) {
        // Looked up where the click was made, since the mouse may have moved by the time this
        // frame runs.
        const int clicked = TileAt(doubleClickX_, doubleClickY_, grid.count, grid.tileWidth, grid.tileHeight, grid.area);
        *soloInstance = *soloInstance >= 0 ? -1 : clicked;
    }
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // With one instance alone on screen the tile positions do not apply, so the menu is about
        // that instance wherever the click falls.
        menuInstance_ = *soloInstance >= 0 ? *soloInstance : tile;
        if (menuInstance_ >= 0) ImGui::OpenPopup("tile");
    }
    if (*soloInstance >= grid.count) *soloInstance = -1;
}

TileMenuChoice TileView::DrawMenu(int instanceCount, int* instance) {
    if (!ImGui::BeginPopup("tile")) return TileMenuChoice::None;
    const bool save = ImGui::MenuItem("Save Frame as PNG..");
    const bool copy = ImGui::MenuItem("Copy Frame");
    ImGui::EndPopup();
    // The menu can stay open over several frames while the number of instances falls, so the
    // remembered index is checked again before it is handed out.
    if (menuInstance_ < 0 || menuInstance_ >= instanceCount) return TileMenuChoice::None;
    *instance = menuInstance_;
    return copy ? TileMenuChoice::Copy : save ? TileMenuChoice::SavePng : TileMenuChoice::None;
}

void TileView::DrawSoloPicture(int soloInstance, const RenderTarget* picture) {
    if (soloInstance < 0 || !picture || !picture->srv) return;
    const ImVec2 area = ImGui::GetIO().DisplaySize;
    const FittedRect fit = FitKeepingAspect(picture->width, picture->height, area.x, area.y);
    // The background list is drawn behind all Dear ImGui windows, so panels stay visible over the
    // picture.
    ImGui::GetBackgroundDrawList()->AddImage(static_cast<ImTextureID>(picture->srv), ImVec2(fit.x, fit.y),
                                             ImVec2(fit.x + fit.width, fit.y + fit.height));
}
