// Pixels of the formats Tavrin moves between the GPU and memory: how many
// bytes each takes, a whole packed image's size, and one row turned into
// 8-bit RGBA (what files and checks read).
#pragma once

#include <cstddef>
#include <cstdint>

#include <d3d11.h>

// Bytes a pixel takes in the formats that travel this way; 0 for others.
std::size_t PixelBytes(DXGI_FORMAT format);
// Bytes of a whole packed image; 0 when the format does not travel.
std::size_t PackedImageBytes(unsigned width, unsigned height, DXGI_FORMAT format);

// One row of `width` pixels as 8-bit RGBA: RGBA8 as it is, BGRA8 with red and
// blue swapped, half floats clamped to 0..1 and rounded. False for other formats.
bool ConvertRowToRgba8(DXGI_FORMAT format, const void* row, unsigned width, std::uint32_t* out);
// Whether ConvertRowToRgba8 takes the format.
bool ConvertsToRgba8(DXGI_FORMAT format);
