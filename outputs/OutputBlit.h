// Draws a picture onto an output window's back buffer at the rectangle its
// fit gives: black around it, the picture scaled by the GPU (linear), and
// pixel for pixel when the rectangle is the picture's size (each pixel's
// centre then samples its texel's centre). Alpha is written as 1: a
// projector shows no transparency.
#pragma once

#include <string>

#include <d3d11.h>

#include "outputs/OutputPlacement.h"

class OutputBlit {
public:
    OutputBlit() = default;
    OutputBlit(const OutputBlit&) = delete;
    OutputBlit& operator=(const OutputBlit&) = delete;
    ~OutputBlit() { Release(); }

    bool Make(ID3D11Device* device, std::string* why);
    bool Made() const { return pixel_ != nullptr; }
    void Release();
    // Leaves nothing of its own bound: the next block finds the context as a block's render would.
    void Draw(ID3D11DeviceContext* context, ID3D11ShaderResourceView* picture, ID3D11RenderTargetView* target,
              const PixelRect& place);

private:
    ID3D11VertexShader* vertex_ = nullptr;
    ID3D11PixelShader* pixel_ = nullptr;
    ID3D11SamplerState* sampler_ = nullptr;
    ID3D11RasterizerState* rasterizer_ = nullptr;
    ID3D11BlendState* blend_ = nullptr;
    ID3D11DepthStencilState* depth_ = nullptr;
};
