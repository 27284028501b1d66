// RGBA8 pixels to and from PNG files at UTF-8 paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels are one 32-bit word each, red in the lowest byte (the host's target layout).
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& rgba, unsigned width, unsigned height);
// The PNG file's bytes, in memory; `out` is reused (cleared first).
bool EncodePng(const std::uint32_t* rgba, unsigned width, unsigned height, std::vector<unsigned char>* out);
// False (and nothing filled) for a missing file, one that is not a PNG, or
// one larger than 16384 pixels on a side.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>* rgba, unsigned* width, unsigned* height);
