// Reading a texture's pixels back to the CPU, for checks and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <d3d11.h>

// RGBA8 pixels of a 2D texture's first level, read through a staging copy
// (BGRA8 textures are turned to RGBA). Empty, with width and height 0, when
// the texture has another format or cannot be read.
std::vector<std::uint32_t> ReadPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                      ID3D11Texture2D* texture, unsigned* width = nullptr,
                                      unsigned* height = nullptr);

// The channels of an R16G16B16A16_FLOAT texture's first level, four half
// floats a pixel; empty for any other format or when it cannot be read.
std::vector<std::uint16_t> ReadHalfFloatPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                               ID3D11Texture2D* texture, unsigned* width = nullptr,
                                               unsigned* height = nullptr);
// How many of those halves are NaN or an infinity.
std::size_t CountNonFiniteHalves(const std::vector<std::uint16_t>& channels);
