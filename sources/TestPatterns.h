// The test patterns an image input can be fed, as plain pixel arithmetic:
// exact values a test can predict, and errors of cropping, offset, scaling,
// gamma and sampling that show at a glance. Pixels are RGBA8 packed as they
// lie in memory (R in the low byte), as a format-28 texture holds them.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/ImageSourceSettings.h"

constexpr std::uint32_t Rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return r | (g << 8) | (b << 16) | (static_cast<std::uint32_t>(a) << 24);
}

// Grid: a line every 64 pixels, a one-pixel border, a centre cross, and the
// coordinates of each crossing written beside it.
constexpr int kGridStep = 64;
constexpr std::uint32_t kGridBackground = Rgba(24, 24, 24);
constexpr std::uint32_t kGridLine = Rgba(200, 200, 200);
constexpr std::uint32_t kGridBorder = Rgba(255, 0, 0);
constexpr std::uint32_t kGridCross = Rgba(0, 255, 0);
constexpr std::uint32_t kGridLabel = Rgba(255, 255, 0);

// Colour bars: eight of equal width, full intensity.
extern const std::uint32_t kColourBars[8];

// Fills `pixels` (width * height) with a still pattern; the moving bar is
// drawn at time 0.
void FillPattern(TestPattern pattern, int width, int height, std::vector<std::uint32_t>* pixels);

// The moving bar: a white bar on black that sweeps the width once a second.
constexpr std::uint32_t kSweepBackground = Rgba(0, 0, 0);
constexpr std::uint32_t kSweepBar = Rgba(255, 255, 255);
int SweepBarWidth(int width);
int SweepBarX(double seconds, int width);
