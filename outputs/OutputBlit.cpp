/*
 * Draws one textured triangle through a viewport set to the picture's rectangle, so the placing
 * needs no vertex buffer or constants. Make compiles the two shaders and creates the fixed states,
 * and has to succeed before Draw does more than clear to black. The six members are owned
 * references: Release drops them, and a failed Make drops whatever it had created, so a pixel
 * shader that exists after Make means that all six do.
 */
#include "outputs/OutputBlit.h"

#include <d3dcompiler.h>

namespace {
// Vertex ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), which become the clip positions (-1,1),
// (3,1) and (-1,-3). That one triangle covers the whole viewport, and the part inside it has uv
// from 0 to 1 with the picture's top left at (0,0).
const char kShaders[] = R"(
Texture2D picture : register(t0);
SamplerState linearClamp : register(s0);
struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
V vs(uint id : SV_VertexID) {
    V o;
    float2 p = float2((id << 1) & 2, id & 2);
    o.pos = float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
    o.uv = p;
    return o;
}
float4 ps(V i) : SV_Target { return float4(picture.Sample(linearClamp, i.uv).rgb, 1); }
)";

// Nulls the caller's pointer, so dropping twice is harmless.
template <typename T> void Drop(T*& p) {
    if (p) p->Release();
    p = nullptr;
}
}  // namespace

bool OutputBlit::Make(ID3D11Device* device, std::string* why) {
    // Lets Make be called again, for instance with a new device, without leaking the old objects.
    Release();
    std::string errorText;
    auto compile = [&](const char* entry, const char* target, ID3DBlob** code) {
        ID3DBlob* errors = nullptr;
        const HRESULT hr = D3DCompile(kShaders, sizeof kShaders - 1, "output", nullptr, nullptr, entry, target, 0, 0, code, &errors);
        // The compiler can return messages along with success, so the blob is released whatever
        // the result.
        if (errors) {
            errorText.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
            errors->Release();
        }
        return SUCCEEDED(hr);
    };
    ID3DBlob* code = nullptr;
    bool made = compile("vs", "vs_4_0", &code) &&
                SUCCEEDED(device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &vertex_));
    // The bytecode is needed only until the shader exists. The pointer is null again before the
    // second compile writes to it.
    Drop(code);
    made = made && compile("ps", "ps_4_0", &code) &&
           SUCCEEDED(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &pixel_));
    Drop(code);
    if (!made) {
        Release();
        *why = "the output shaders could not be made: " + errorText;
        return false;
    }
    D3D11_SAMPLER_DESC sampler = {};
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    // Left at 0, it would hold sampling to the largest mip level.
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    D3D11_RASTERIZER_DESC rs = {};
    rs.FillMode = D3D11_FILL_SOLID;
    rs.CullMode = D3D11_CULL_NONE;
    rs.DepthClipEnable = TRUE;
    D3D11_BLEND_DESC blend = {};
    // In a zeroed description the mask is 0 and no channel would be written.
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    // Zeroed means no depth or stencil test, which suits the null depth view bound in Draw.
    D3D11_DEPTH_STENCIL_DESC depth = {};
    if (FAILED(device->CreateSamplerState(&sampler, &sampler_)) || FAILED(device->CreateRasterizerState(&rs, &rasterizer_)) ||
        FAILED(device->CreateBlendState(&blend, &blend_)) || FAILED(device->CreateDepthStencilState(&depth, &depth_))) {
        Release();
        *why = "the output's drawing states could not be made";
        return false;
    }
    return true;
}

void OutputBlit::Release() {
    Drop(vertex_);
    Drop(pixel_);
    Drop(sampler_);
    Drop(rasterizer_);
    Drop(blend_);
    Drop(depth_);
}

void OutputBlit::Draw(ID3D11DeviceContext* context, ID3D11ShaderResourceView* picture, ID3D11RenderTargetView* target,
                      const PixelRect& place) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The clear ignores the viewport and comes before the checks, so the surroundings are black,
    // and so is the whole target when there is nothing to draw.
    context->ClearRenderTargetView(target, black);
    if (!Made() || !picture || place.width <= 0 || place.height <= 0) return;
    D3D11_VIEWPORT viewport = {};
    viewport.TopLeftX = static_cast<float>(place.x);
    viewport.TopLeftY = static_cast<float>(place.y);
    viewport.Width = static_cast<float>(place.width);
    viewport.Height = static_cast<float>(place.height);
    viewport.MaxDepth = 1.0f;
    context->OMSetRenderTargets(1, &target, nullptr);
    context->OMSetBlendState(blend_, nullptr, 0xffffffff);
    context->OMSetDepthStencilState(depth_, 0);
    context->RSSetState(rasterizer_);
    context->RSSetViewports(1, &viewport);
    // No vertex data is read: the shader works from SV_VertexID alone.
    context->IASetInputLayout(nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex_, nullptr, 0);
    context->PSSetShader(pixel_, nullptr, 0);
    context->PSSetShaderResources(0, 1, &picture);
    context->PSSetSamplers(0, 1, &sampler_);
    context->Draw(3, 0);
    ID3D11ShaderResourceView* none = nullptr;
    ID3D11RenderTargetView* noTarget = nullptr;
    // Unbound so that the picture's texture can be rendered to again, and the target is let go for
    // the same reason.
    context->PSSetShaderResources(0, 1, &none);
    context->OMSetRenderTargets(1, &noTarget, nullptr);
    context->VSSetShader(nullptr, nullptr, 0);
    context->PSSetShader(nullptr, nullptr, 0);
    context->RSSetState(nullptr);
    context->OMSetBlendState(nullptr, nullptr, 0xffffffff);
    context->OMSetDepthStencilState(nullptr, 0);
}
