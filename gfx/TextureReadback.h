// Reading a texture's pixels back to the CPU, for checks and tests.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d11.h>

// RGBA8 pixels of a 2D texture's first level, read through a staging copy
// (BGRA8 textures are turned to RGBA). Empty, with width and height 0, when
// the texture has another format or cannot be read.
std::vector<std::uint32_t> ReadPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                      ID3D11Texture2D* texture, unsigned* width = nullptr,
                                      unsigned* height = nullptr);
