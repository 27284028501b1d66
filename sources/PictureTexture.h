// A decoded picture as an immutable texture and its view, on a device.
#pragma once

#include <string>

#include <d3d11.h>

#include "sources/ImageDecoding.h"

// False, with `problem` saying why, when the device would not make it.
bool MakePictureTexture(ID3D11Device* device, const DecodedImage& image, ID3D11Texture2D** texture,
                        ID3D11ShaderResourceView** view, std::string* problem);
