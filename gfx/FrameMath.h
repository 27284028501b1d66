// The arithmetic of one frame, kept apart from the device so it can be checked
// on its own: clock step, image source colour, and where each tile lands.
#pragma once

#include <cstdint>

// Seconds per frame from Dear ImGui's averaged frame rate. Before any frame
// has been measured the rate is 0 (or not finite); the clock then stands still
// for that frame instead of jumping to infinity.
double FrameDelta(float framerate);

// The time a frame counts toward that average: the time since the last frame
// less what was spent not making frames (`stalled`: a dialog, a load); the
// first frame, whose time since the windows were made holds the whole start,
// counts as 1/60 s. Never 0, which Dear ImGui refuses.
float FrameTimeWithoutStalls(float measured, double stalled, bool firstFrame);

// Dear ImGui averages over its last frames, but over only as many as it has
// seen while its window fills. The clock steps by that average, so a slow
// frame among the first (shaders compiled on a busy machine) would be counted
// again by every frame after it, weighed by 1/2, 1/3 ... 1/120: a 0.3 s frame
// would put a second on the clock. This is the rate over the whole window,
// its frames not yet seen taken to last as long as the shortest of the three
// newest (so a run of slow first frames is not taken for the rate; the first
// frame is no measure): each frame's time is then spread over the window
// once. `frameTimes` holds the `seen` frame times in order; once the window
// is full it is Dear ImGui's.
float FramerateWhileWindowFills(const float* frameTimes, int seen, int windowSize);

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

// Where the tiles go: a rectangle of the back buffer, filled row by row.
struct TileArea {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    int columns = 2;
};
// The whole back buffer, two tiles a row: where tiles sit unless asked otherwise.
TileArea WholeBackBuffer(std::uint32_t backBufferWidth, std::uint32_t backBufferHeight);

// A window over the back buffer, in its pixels (right and bottom exclusive).
struct PanelRect {
    float left, top, right, bottom;
};
// The largest rectangle of the back buffer no panel covers, as many tiles a
// row as fit it (at least one). With no panels, the whole back buffer.
TileArea FreeTileArea(const PanelRect* panels, int count, std::uint32_t backBufferWidth,
                      std::uint32_t backBufferHeight, int tileWidth);

// Tile i of the area. A tile that reaches past the area is clipped to it; one
// entirely outside gives false and is not copied.
bool PlaceTile(int index, int tileWidth, int tileHeight, const TileArea& area, TileCopy* copy);

// The tile under a point of the back buffer among `count` tiles; -1 for none.
int TileAt(float x, float y, int count, int tileWidth, int tileHeight, const TileArea& area);

// The largest rectangle of a source's shape that fits an area, centred in it.
struct FittedRect {
    float x, y, width, height;
};
FittedRect FitKeepingAspect(int sourceWidth, int sourceHeight, float areaWidth, float areaHeight);

// A typed output size is applied when it differs from the target's and both
// sides lie within 4 to 16384.
bool OutputSizeApplies(int width, int height, int currentWidth, int currentHeight);
