/*
 * Computes the test patterns pixel by pixel in integer arithmetic, and the moving bar's width and
 * position. FillPattern colours the whole picture first, then writes the grid's labels over it
 * with a tiny built-in font. It draws the sweep with the same two functions that later place the
 * moving bar, so the still and the animation agree.
 */
#include "sources/TestPatterns.h"

#include <cmath>
#include <cstdio>

const std::uint32_t kColourBars[8] = {Rgba(255, 255, 255), Rgba(255, 255, 0), Rgba(0, 255, 255), Rgba(0, 255, 0),
                                      Rgba(255, 0, 255),   Rgba(255, 0, 0),   Rgba(0, 0, 255),   Rgba(0, 0, 0)};

namespace {
// Digits and a comma, three pixels wide and five high, a row per byte.
const unsigned char kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 0, 2, 4},
};

void Label(int x, int y, const char* text, int width, int height, std::uint32_t* out) {
    for (; *text; ++text, x += 4) {
        // Digits map to glyphs 0 to 9 and the comma to 10; a character outside that range is
        // skipped but still takes its four columns.
        const int glyph = *text == ',' ? 10 : *text - '0';
        if (glyph < 0 || glyph > 10) continue;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                const int px = x + col, py = y + row;
                // Bit 2 is the left column, so a row of 6 lights the left two. The limits keep
                // labels inside the buffer and off the right and bottom border.
                if ((kGlyphs[glyph][row] >> (2 - col) & 1) && px < width - 1 && py < height - 1)
                    out[static_cast<std::size_t>(py) * width + px] = kGridLabel;
            }
    }
}

std::uint32_t GridPixel(int x, int y, int width, int height) {
    // The order decides overlaps: border, then cross, then lines. At width 128, column 64 is both
    // centre and grid line, and gets the cross colour.
    if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return kGridBorder;
    if (x == width / 2 || y == height / 2) return kGridCross;
    if (x % kGridStep == 0 || y % kGridStep == 0) return kGridLine;
    return kGridBackground;
}
}  // namespace

void FillPattern(TestPattern pattern, int width, int height, std::vector<std::uint32_t>* pixels) {
    pixels->assign(static_cast<std::size_t>(width) * height, 0);
    std::uint32_t* out = pixels->data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = 0;
            switch (pattern) {
                // x is below width, so the index stays within 0 to 7; at width 1920 it changes
                // every 240 pixels.
                case TestPattern::Bars: c = kColourBars[x * 8 / width]; break;
                case TestPattern::Grid: c = GridPixel(x, y, width, height); break;
                case TestPattern::Ramp: {
                    // Column 1919 of 1920 gives 255. Widths under 256 skip some grey levels.
                    const unsigned v = static_cast<unsigned>(x * 256 / width);
                    c = Rgba(v, v, v);
                    break;
                }
                case TestPattern::Checker: {
                    // One-pixel squares above, eight-pixel squares below.
                    const int size = y < height / 2 ? 1 : 8;
                    c = ((x / size + y / size) & 1) ? Rgba(255, 255, 255) : Rgba(0, 0, 0);
                    break;
                }
                case TestPattern::Sweep: {
                    const int bar = SweepBarX(0.0, width);
                    c = x >= bar && x < bar + SweepBarWidth(width) ? kSweepBar : kSweepBackground;
                    break;
                }
            }
            out[static_cast<std::size_t>(y) * width + x] = c;
        }
    // Labels need a pass of their own, or pixels filled later would cover them.
    if (pattern != TestPattern::Grid) return;
    char text[32];
    for (int y = kGridStep; y < height; y += kGridStep)
        for (int x = kGridStep; x < width; x += kGridStep) {
            std::snprintf(text, sizeof text, "%d,%d", x, y);
            Label(x + 2, y + 2, text, width, height, out);
        }
}

// At least one pixel, so narrow pictures still show a bar.
int SweepBarWidth(int width) { return width >= 32 ? width / 32 : 1; }

int SweepBarX(double seconds, int width) {
    double whole = 0.0;
    double part = std::modf(seconds, &whole);
    // modf keeps the sign: -0.25 becomes 0.75, which is x = 1440 at width 1920.
    if (part < 0.0) part += 1.0;  // a clock running back sweeps back
    const int x = static_cast<int>(part * width);
    // A tiny negative part can round up to exactly 1.0, which would put x at width.
    return x < width ? x : width - 1;
}
