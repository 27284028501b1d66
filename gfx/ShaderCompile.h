// Tavrin's own shaders, compiled at start-up with the system's D3DCompile
// (the one a block gets too) and made on a device. False with the
// compiler's or the device's complaint in `errors`.
#pragma once

#include <cstddef>
#include <string>

#include <d3d11.h>

bool MakeVertexShader(ID3D11Device* device, const char* source, std::size_t size, const char* name, const char* entry,
                      ID3D11VertexShader** shader, std::string* errors);
// The one vertex shader of a full-screen pass: three vertices (no buffer)
// cover the viewport; its output is what a pixel shader of such a pass takes,
//   struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
// with uv from 0, 0 at the top left to 1, 1 at the bottom right.
bool MakeFullScreenVertexShader(ID3D11Device* device, ID3D11VertexShader** shader, std::string* errors);
bool MakePixelShader(ID3D11Device* device, const char* source, std::size_t size, const char* name, const char* entry,
                     ID3D11PixelShader** shader, std::string* errors);
