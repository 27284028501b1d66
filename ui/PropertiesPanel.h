// The panel's decisions that need no window: what the VRAM line shows and
// when a typed output size is applied.
#pragma once

#include <cstdint>

// Megabytes as the VRAM line shows them: the byte count shifted right by 10,
// taken as a 32-bit integer.
int VramMegabytes(std::uint64_t bytes);

// A typed size is applied when it differs from the target's and both sides
// lie within 4 to 16384.
bool OutputSizeApplies(int width, int height, int currentWidth, int currentHeight);
