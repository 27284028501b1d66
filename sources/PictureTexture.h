// A decoded picture as an immutable texture and its view, on a device.
#pragma once

#include <string>

#include <d3d11.h>

#include "sources/ImageDecoding.h"

// A picture's texture: RGBA8 (format 28) or RGBA16F, sampled by blocks.
// Immutable when its pixels are given at once; else updatable, and with
// `drawable` a render target too (to be cleared and copied into).
D3D11_TEXTURE2D_DESC PictureTextureDesc(int width, int height, bool halfFloat, bool immutable, bool drawable = false);

// False, with `problem` saying why, when the device would not make it.
bool MakePictureTexture(ID3D11Device* device, const DecodedImage& image, ID3D11Texture2D** texture,
                        ID3D11ShaderResourceView** view, std::string* problem);
