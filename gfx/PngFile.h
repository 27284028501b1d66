// Writes RGBA8 pixels as a PNG file (stored, uncompressed deflate blocks):
// enough for a screenshot of a rendered frame without an image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& rgba, unsigned width, unsigned height);
