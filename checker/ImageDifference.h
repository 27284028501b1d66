// How far a rendered frame is from a golden image, channel by channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ImageDifference {
    int largest = 0;            // the largest difference of any channel, 0 to 255
    double mean = 0.0;          // over every channel of every pixel
    std::size_t differing = 0;  // pixels with a channel differing by more than the tolerance
    std::size_t pixels = 0;
};

// Both images RGBA8 (red in the lowest byte) and of one size. The picture
// shows the golden image dimmed, with pixels beyond the tolerance in red and
// those within it but not equal in yellow.
ImageDifference CompareImages(const std::vector<std::uint32_t>& golden, const std::vector<std::uint32_t>& frame,
                              int tolerance, std::vector<std::uint32_t>* picture);
