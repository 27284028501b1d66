// The states Tavrin's own full-screen passes draw with: sampling clamped at
// the edges, triangles drawn whichever way round, every colour written, and
// a constant buffer the pass updates as a whole.
#pragma once

#include <d3d11.h>

inline D3D11_SAMPLER_DESC ClampedSampler(D3D11_FILTER filter) {
    D3D11_SAMPLER_DESC sampler = {};
    sampler.Filter = filter;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    return sampler;
}

inline D3D11_RASTERIZER_DESC SolidWithoutCulling() {
    D3D11_RASTERIZER_DESC rs = {};
    rs.FillMode = D3D11_FILL_SOLID;
    rs.CullMode = D3D11_CULL_NONE;
    rs.DepthClipEnable = TRUE;
    return rs;
}

inline D3D11_BLEND_DESC WriteEveryColour() {
    D3D11_BLEND_DESC blend = {};
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    return blend;
}

inline D3D11_BUFFER_DESC ConstantBufferOf(UINT bytes) {
    D3D11_BUFFER_DESC cb = {};
    cb.ByteWidth = bytes;
    cb.Usage = D3D11_USAGE_DEFAULT;
    cb.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    return cb;
}
