// The arithmetic of one frame, kept apart from the device so it can be checked
// on its own: clock step, image source colour, and where each tile lands.
#pragma once

#include <cstdint>

// Seconds per frame from Dear ImGui's averaged frame rate. Before any frame
// has been measured the rate is 0 (or not finite); the clock then stands still
// for that frame instead of jumping to infinity.
double FrameDelta(float framerate);

// The test colour fed to image inputs at block time t (red, green, blue, alpha).
void ImageSourceColour(double time, float rgba[4]);

// One tile copy: where it lands in the back buffer and how much of the
// source is copied.
struct TileCopy {
    std::uint32_t dstX;
    std::uint32_t dstY;
    std::uint32_t width;
    std::uint32_t height;
};

// Tile i of a grid two tiles wide. A tile that reaches past the back buffer is
// clipped to it; one entirely outside gives false and is not copied.
bool PlaceTile(int index, int tileWidth, int tileHeight, std::uint32_t backBufferWidth,
               std::uint32_t backBufferHeight, TileCopy* copy);

// The tile under a point of the back buffer among `count` tiles; -1 for none.
int TileAt(float x, float y, int count, int tileWidth, int tileHeight, std::uint32_t backBufferWidth,
           std::uint32_t backBufferHeight);

// The largest rectangle of a source's shape that fits an area, centred in it.
struct FittedRect {
    float x, y, width, height;
};
FittedRect FitKeepingAspect(int sourceWidth, int sourceHeight, float areaWidth, float areaHeight);

// A typed output size is applied when it differs from the target's and both
// sides lie within 4 to 16384.
bool OutputSizeApplies(int width, int height, int currentWidth, int currentHeight);
