// The unobstructed view: Tab hides every panel window, a double-click shows
// one instance alone over the whole client area, and a right-click on a tile
// offers its frame.
#pragma once

#include <cstdint>

#include "gfx/FrameMath.h"

struct RenderTarget;

// Where the tiles are, for finding the one under the mouse.
struct TileGrid {
    int count = 0;
    int tileWidth = 0, tileHeight = 0;
    TileArea area;
};

enum class TileMenuChoice { None, SavePng, Copy };

class TileView {
public:
    bool panelsHidden = false;

    // Reads Tab, Esc, double-clicks and right-clicks once Dear ImGui has had
    // its say; *soloInstance is the instance shown alone, -1 for the tiles.
    void HandleInput(const TileGrid& grid, int* soloInstance);
    // A double-click the window received (client coordinates). Windows says
    // which clicks make one, however slowly frames come; sampling the button
    // once a frame misses most at ten frames a second.
    void NoteDoubleClick(float x, float y);
    void DrawSoloPicture(int soloInstance, const RenderTarget* picture);
    // The tile's menu, when it is open; *instance is the tile it is about.
    TileMenuChoice DrawMenu(int instanceCount, int* instance);

private:
    int menuInstance_ = -1;
    bool doubleClicked_ = false;
    float doubleClickX_ = 0.0f, doubleClickY_ = 0.0f;
};
