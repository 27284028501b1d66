/*
 * Pure arithmetic on plain numbers: nothing here keeps state between calls or touches a device.
 * One group of functions turns measured frame times into a frame rate and a clock step. The other
 * shares a TileArea, which WholeBackBuffer or FreeTileArea produces and PlaceTile and TileAt
 * consume, so drawing and hit-testing follow the same layout. Unusable input is answered with
 * zeros, false or -1.
 */
#include "gfx/FrameMath.h"

#include <algorithm>
#include <cmath>

double FrameDelta(float framerate) {
    const double rate = static_cast<double>(framerate);
    // Written as !(rate > 0) so that a NaN rate, which fails any comparison, also gives a step of
    // 0.
    if (!(rate > 0.0) || std::isinf(rate)) return 0.0;
    return 1.0 / rate;
}

float FrameTimeWithoutStalls(float measured, double stalled, bool firstFrame) {
    if (firstFrame) return 1.0f / 60.0f;
    // The floor of 0.1 ms takes over when the stall is as long as the measurement or longer: 0.5 s
    // measured with 0.6 s stalled gives 0.0001.
    return static_cast<float>(std::fmax(static_cast<double>(measured) - stalled, 1e-4));
}

float FramerateWhileWindowFills(const float* frameTimes, int seen, int windowSize) {
    if (seen <= 0 || windowSize <= 0) return 0.0f;
    // Limits the reads to windowSize entries; at that count nothing is unseen and the result is
    // the plain average.
    seen = std::min(seen, windowSize);
    double sum = 0.0;
    for (int i = 0; i < seen; ++i) sum += frameTimes[i];
    double unseen = 0.0;
    if (seen < windowSize) {
        float shortest = frameTimes[seen - 1];
        // Looks back over at most two more frames and stops before index 0. Times of 0.3, 0.02 and
        // 0.01 with a window of 120 give a shortest of 0.01, so 117 unseen frames add 1.17 to the
        // sum of 0.33, and 1.5 / 120 makes 80 frames a second.
        for (int i = seen - 2; i >= 1 && i >= seen - 3; --i) shortest = std::min(shortest, frameTimes[i]);
        unseen = static_cast<double>(shortest) * (windowSize - seen);
    }
    const double average = (sum + unseen) / windowSize;
    // Frame times that are all 0 would otherwise divide by zero.
    return average > 0.0 ? static_cast<float>(1.0 / average) : 0.0f;
}

void ImageSourceColour(double time, float rgba[4]) {
    const float t = static_cast<float>(time);
    // Sine's -1 to 1 is moved to 0 to 1, so red is 0.5 at time 0. The channels differ in speed and
    // phase and so drift apart.
    rgba[0] = std::sin(t) * 0.5f + 0.5f;
    rgba[1] = std::sin(t * 0.3f + 0.9f) * 0.5f + 0.5f;
    rgba[2] = std::sin(t * 0.8f + 0.2f) * 0.5f + 0.5f;
    rgba[3] = 1.0f;
}

TileArea WholeBackBuffer(std::uint32_t backBufferWidth, std::uint32_t backBufferHeight) {
    TileArea area;
    area.width = backBufferWidth;
    area.height = backBufferHeight;
    return area;
}

namespace {
// Sizes the stack arrays of FreeTileArea; panels past this count are ignored.
constexpr int kMostPanels = 64;

// Rounds a right or bottom edge up and keeps it within 0 to limit, so 10.2 becomes 11. Both range
// tests come before the cast because converting a float that does not fit the integer is
// undefined; NaN ends as 0.
std::uint32_t Pixel(float v, std::uint32_t limit) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<std::uint32_t>(std::ceil(v));
}

// `edge` and the n values, each once and in order, into `out`; returns how many.
int Distinct(const std::uint32_t* values, int n, std::uint32_t edge, std::uint32_t* out) {
    int count = 0;
    out[count++] = edge;
    for (int i = 0; i < n; ++i) out[count++] = values[i];
    // unique drops only neighbouring duplicates, so the sort must come first. `out` needs room for
    // n + 1 values.
    std::sort(out, out + count);
    return static_cast<int>(std::unique(out, out + count) - out);
}
}  // namespace

// With a 1000 by 600 back buffer and one panel over its left 300 pixels, the candidate left sides
// are 0 and 300 and the right sides 0 and 1000. The winner is 700 by 600 at x 300, and a tile
// width of 320 gives two columns.
TileArea FreeTileArea(const PanelRect* panels, int count, std::uint32_t backBufferWidth,
                      std::uint32_t backBufferHeight, int tileWidth) {
    if (count > kMostPanels) count = kMostPanels;
    // The panels in whole pixels: a tile pixel half under a window's edge is under it.
    std::uint32_t left[kMostPanels], top[kMostPanels], right[kMostPanels], bottom[kMostPanels];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const PanelRect& p = panels[i];
        // Left and top round down while right and bottom round up: a panel from 10.4 to 20.2
        // covers pixels 10 up to 21. The clamping comes before the cast to keep the value in
        // range.
        const std::uint32_t l = static_cast<std::uint32_t>(std::fmax(0.0f, std::floor(std::fmin(p.left, float(backBufferWidth)))));
        const std::uint32_t t = static_cast<std::uint32_t>(std::fmax(0.0f, std::floor(std::fmin(p.top, float(backBufferHeight)))));
        const std::uint32_t r = Pixel(p.right, backBufferWidth), b = Pixel(p.bottom, backBufferHeight);
        // A panel wholly outside the back buffer collapses to no width or height here, and must
        // not add its edges to the candidates.
        if (r <= l || b <= t) continue;
        left[n] = l;
        top[n] = t;
        right[n] = r;
        bottom[n] = b;
        ++n;
    }
    // The largest empty rectangle has each side on the back buffer's edge or on
    // a panel's: every left and top edge is tried against every right and
    // bottom one, each distinct value once (stacked windows share their edges).
    std::uint32_t lefts[kMostPanels + 1], tops[kMostPanels + 1], rights[kMostPanels + 1], bottoms[kMostPanels + 1];
    // Free space begins where a panel ends, so right edges supply the left sides; likewise it ends
    // where a panel begins.
    const int nx0 = Distinct(right, n, 0, lefts), ny0 = Distinct(bottom, n, 0, tops);
    const int nx1 = Distinct(left, n, backBufferWidth, rights), ny1 = Distinct(top, n, backBufferHeight, bottoms);
    TileArea best;
    // If the panels cover everything the area stays 0 by 0, and PlaceTile then refuses every
    // index.
    best.width = best.height = 0;
    std::uint64_t bestArea = 0;
    for (int a = 0; a < nx0; ++a) {
        const std::uint32_t x0 = lefts[a];
        for (int c = 0; c < ny0; ++c) {
            const std::uint32_t y0 = tops[c];
            if (x0 >= backBufferWidth || y0 >= backBufferHeight) continue;
            for (int e = 0; e < nx1; ++e) {
                const std::uint32_t x1 = rights[e];
                if (x1 <= x0) continue;
                for (int g = 0; g < ny1; ++g) {
                    const std::uint32_t y1 = bottoms[g];
                    if (y1 <= y0) continue;
                    const std::uint64_t size = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
                    // The cheap size test spares the panel scan for candidates that cannot win.
                    // Being strict, it keeps the first of equal areas, the one with the smaller x0
                    // and then the smaller y0.
                    if (size <= bestArea) continue;
                    bool clear = true;
                    // A panel misses the candidate when it lies wholly to one side of it; sharing
                    // an edge is allowed, since right and bottom are exclusive.
                    for (int k = 0; k < n && clear; ++k)
                        clear = right[k] <= x0 || left[k] >= x1 || bottom[k] <= y0 || top[k] >= y1;
                    if (!clear) continue;
                    bestArea = size;
                    best.x = x0;
                    best.y = y0;
                    best.width = x1 - x0;
                    best.height = y1 - y0;
                }
            }
        }
    }
    best.columns = tileWidth > 0 && best.width / std::uint32_t(tileWidth) > 1 ? int(best.width / std::uint32_t(tileWidth)) : 1;
    return best;
}

// With two columns of 320 by 240 tiles in a 700 by 400 area at x 100, y 0, index 3 lands at 420,
// 240 and its height is cut to 160. `copy` is untouched when the result is false.
bool PlaceTile(int index, int tileWidth, int tileHeight, const TileArea& area, TileCopy* copy) {
    if (index < 0 || tileWidth <= 0 || tileHeight <= 0 || area.columns <= 0) return false;
    // Widened to 64 bits before multiplying, so a large index cannot wrap round to a position
    // inside the area.
    const std::uint64_t x = std::uint64_t(index % area.columns) * std::uint64_t(tileWidth);
    const std::uint64_t y = std::uint64_t(index / area.columns) * std::uint64_t(tileHeight);
    if (x >= area.width || y >= area.height) return false;
    copy->dstX = area.x + static_cast<std::uint32_t>(x);
    copy->dstY = area.y + static_cast<std::uint32_t>(y);
    const std::uint64_t roomX = area.width - x, roomY = area.height - y;
    copy->width = static_cast<std::uint32_t>(roomX < std::uint64_t(tileWidth) ? roomX : std::uint64_t(tileWidth));
    copy->height = static_cast<std::uint32_t>(roomY < std::uint64_t(tileHeight) ? roomY : std::uint64_t(tileHeight));
    return true;
}

// Asks PlaceTile for each rectangle, so a point on the clipped-off part of a tile does not hit it.
int TileAt(float x, float y, int count, int tileWidth, int tileHeight, const TileArea& area) {
    for (int i = 0; i < count; ++i) {
        TileCopy tile;
        if (!PlaceTile(i, tileWidth, tileHeight, area, &tile)) continue;
        if (x >= tile.dstX && x < float(tile.dstX + tile.width) && y >= tile.dstY && y < float(tile.dstY + tile.height))
            return i;
    }
    return -1;
}

FittedRect FitKeepingAspect(int sourceWidth, int sourceHeight, float areaWidth, float areaHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || areaWidth <= 0.0f || areaHeight <= 0.0f) return {0, 0, 0, 0};
    // The tighter side decides the scale: 1920 by 1080 in an 800 by 800 area becomes 800 by 450,
    // placed at 0, 175.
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
