// Frames of one instance rendered into a target the checker makes, timed and read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/CheckSession.h"

// What a target is cleared to before each frame (magenta, no alpha): a frame
// that still holds it everywhere drew nothing.
constexpr std::uint32_t kClearedPixel = 0x00FF00FFu;
constexpr float kClearedColour[4] = {1.0f, 0.0f, 1.0f, 0.0f};

struct RenderRun {
    bool rendered = true;
    std::vector<double> cpu, gpu;
    std::vector<std::uint32_t> pixels;
    unsigned width = 0, height = 0;
};

// N renders of one instance into a target of this size, each timed on the CPU
// and with timestamp queries on the GPU (a bounded wait, never forever).
// Frame i is rendered at time firstTime + i / 60 s.
RenderRun RenderFrames(CheckSession& s, BlockInstance& instance, int width, int height, int frames, double firstTime = 0.0);
std::string MedianAndP95(std::vector<double> seconds);
