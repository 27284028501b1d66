/*
 * Pure arithmetic for a frame, with no device and no stored state. Tile layout lives in PlaceTile
 * alone, and TileAt asks it about each tile in turn, so hit testing and copying agree on where a
 * tile is, clipping included.
 */
#include "gfx/FrameMath.h"

#include <cmath>

double FrameDelta(float framerate) {
    const double rate = static_cast<double>(framerate);
    // Written as a negated test so that NaN, which compares false with everything, also gives 0.
    if (!(rate > 0.0) || std::isinf(rate)) return 0.0;
    return 1.0 / rate;
}

void ImageSourceColour(double time, float rgba[4]) {
    const float t = static_cast<float>(time);
    // Sine runs from -1 to 1; halving and adding 0.5 brings it into 0 to 1.
    rgba[0] = std::sin(t) * 0.5f + 0.5f;
    rgba[1] = std::sin(t * 0.3f + 0.9f) * 0.5f + 0.5f;
    rgba[2] = std::sin(t * 0.8f + 0.2f) * 0.5f + 0.5f;
    rgba[3] = 1.0f;
}

bool PlaceTile(int index, int tileWidth, int tileHeight, std::uint32_t backBufferWidth,
               std::uint32_t backBufferHeight, TileCopy* copy) {
    if (index < 0 || tileWidth <= 0 || tileHeight <= 0) return false;
    // Worked out in 64 bits so that a large index cannot wrap round to a visible position. With
    // 640 x 360 tiles, index 3 lands at (640, 360).
    const std::uint64_t x = std::uint64_t(index % 2) * std::uint64_t(tileWidth);
    const std::uint64_t y = std::uint64_t(index / 2) * std::uint64_t(tileHeight);
    if (x >= backBufferWidth || y >= backBufferHeight) return false;
    copy->dstX = static_cast<std::uint32_t>(x);
    copy->dstY = static_cast<std::uint32_t>(y);
    // x and y are inside the back buffer here, so these cannot go below zero. A 640 wide tile at x
    // 640 of a 1000 wide buffer has room for 360 pixels.
    const std::uint64_t roomX = backBufferWidth - x, roomY = backBufferHeight - y;
    copy->width = static_cast<std::uint32_t>(roomX < std::uint64_t(tileWidth) ? roomX : std::uint64_t(tileWidth));
    copy->height = static_cast<std::uint32_t>(roomY < std::uint64_t(tileHeight) ? roomY : std::uint64_t(tileHeight));
    return true;
}

int TileAt(float x, float y, int count, int tileWidth, int tileHeight, std::uint32_t backBufferWidth,
           std::uint32_t backBufferHeight) {
    for (int i = 0; i < count; ++i) {
        TileCopy tile;
        if (!PlaceTile(i, tileWidth, tileHeight, backBufferWidth, backBufferHeight, &tile)) continue;
        // Left and top edges count as inside, right and bottom do not, so a point on a shared edge
        // belongs to one tile only.
        if (x >= tile.dstX && x < float(tile.dstX + tile.width) && y >= tile.dstY && y < float(tile.dstY + tile.height))
            return i;
    }
    return -1;
}

FittedRect FitKeepingAspect(int sourceWidth, int sourceHeight, float areaWidth, float areaHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || areaWidth <= 0.0f || areaHeight <= 0.0f) return {0, 0, 0, 0};
    // The smaller ratio keeps both sides inside: 1920 x 1080 in 800 x 800 becomes 800 x 450,
    // placed at (0, 175).
    const float scale = std::fmin(areaWidth / float(sourceWidth), areaHeight / float(sourceHeight));
    const float width = float(sourceWidth) * scale, height = float(sourceHeight) * scale;
    return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

bool OutputSizeApplies(int width, int height, int currentWidth, int currentHeight) {
    constexpr int kMinOutputSize = 4;
    constexpr int kMaxOutputSize = 16384;
    if (width == currentWidth && height == currentHeight) return false;
    return width >= kMinOutputSize && width <= kMaxOutputSize && height >= kMinOutputSize &&
           height <= kMaxOutputSize;
}
