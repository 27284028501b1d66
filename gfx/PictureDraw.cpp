/*
 * Draws a picture as one oversized triangle whose viewport is the destination rectangle. Make
 * creates the shaders, fixed states and constant buffer, and must succeed before Draw does
 * anything. Draw picks a pixel shader, binds the pipeline, draws three vertices and then clears
 * the shaders, views and states it set. The device objects are held from Make to Release, which
 * the destructor also calls.
 */
#include "gfx/PictureDraw.h"

#include "gfx/PassStates.h"
#include "gfx/RenderTarget.h"
#include "gfx/ShaderCompile.h"

namespace {
// The nearest shader works in integers so no filtering or rounding enters: for a picture 40 wide
// drawn 100 wide, target column 99 reads 99 * 40 / 100 = 39. The min keeps the index on the last
// row and column at most.
const char kShaders[] = R"(
Texture2D picture : register(t0);
SamplerState linearClamp : register(s0);
cbuffer Place : register(b0) {
    int4 place;  // the rectangle in the target: x, y, width, height
    int4 size;   // the picture's width and height
};
struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
float4 linearKeep(V i) : SV_Target { return picture.Sample(linearClamp, i.uv); }
float4 linearOpaque(V i) : SV_Target { return float4(picture.Sample(linearClamp, i.uv).rgb, 1); }
float4 nearestKeep(V i) : SV_Target {
    uint2 at = uint2(int2(i.pos.xy) - place.xy);
    uint2 from = min(at * uint2(size.xy) / uint2(place.zw), uint2(size.xy) - 1);
    return picture.Load(int3(from, 0));
}
)";

// Mirrors the cbuffer in kShaders field for field. Two int4 make 32 bytes, which meets Direct3D's
// rule that a constant buffer's size is a multiple of 16.
struct Place {
    int place[4];
    int size[4];
};
}  // namespace

bool PictureDraw::Make(ID3D11Device* device, std::string* why) {
    // Lets Make be called again, for example with another device, without leaking the earlier
    // objects.
    Release();
    std::string errors;
    // Leaves out the terminating NUL.
    const std::size_t n = sizeof kShaders - 1;
    // The chain stops at the first shader that fails, and Release then frees those already made.
    if (!MakeFullScreenVertexShader(device, &vertex_, &errors) ||
        !MakePixelShader(device, kShaders, n, "picture", "linearKeep", &linear_, &errors) ||
        !MakePixelShader(device, kShaders, n, "picture", "linearOpaque", &linearOpaque_, &errors) ||
        !MakePixelShader(device, kShaders, n, "picture", "nearestKeep", &nearest_, &errors)) {
        Release();
        *why = "the picture shaders could not be made: " + errors;
        return false;
    }
    const D3D11_SAMPLER_DESC sampler = ClampedSampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    const D3D11_RASTERIZER_DESC rs = SolidWithoutCulling();
    // Blending stays off in this description, so the picture's alpha is stored in the target and
    // not used to mix with what was there.
    const D3D11_BLEND_DESC blend = WriteEveryColour();
    // All zero means both depth and stencil tests are off, which suits a draw without a depth
    // buffer.
    const D3D11_DEPTH_STENCIL_DESC depth = {};
    const D3D11_BUFFER_DESC cb = ConstantBufferOf(sizeof(Place));
    if (FAILED(device->CreateSamplerState(&sampler, &sampler_)) || FAILED(device->CreateRasterizerState(&rs, &rasterizer_)) ||
        FAILED(device->CreateBlendState(&blend, &blend_)) || FAILED(device->CreateDepthStencilState(&depth, &depth_)) ||
        FAILED(device->CreateBuffer(&cb, nullptr, &constants_))) {
        Release();
        *why = "the picture drawing states could not be made";
        return false;
    }
    return true;
}

void PictureDraw::Release() {
    // SafeRelease nulls each pointer, so Release can run repeatedly, and Made turns false with
    // vertex_.
    SafeRelease(vertex_);
    SafeRelease(linear_);
    SafeRelease(linearOpaque_);
    SafeRelease(nearest_);
    SafeRelease(sampler_);
    SafeRelease(rasterizer_);
    SafeRelease(blend_);
    SafeRelease(depth_);
    SafeRelease(constants_);
}

void PictureDraw::Draw(ID3D11DeviceContext* context, ID3D11ShaderResourceView* picture, int pictureWidth, int pictureHeight,
                       ID3D11RenderTargetView* target, int x, int y, int width, int height, PictureFilter filter, bool opaque) {
    // Made looks at vertex_ alone; that is enough because Make either creates the whole set or
    // releases all of it.
    if (!Made() || !picture || !target || width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return;
    // The viewport does the placing: the triangle fills it, so uv 0 to 1 spans exactly this
    // rectangle and pixels outside are not touched.
    D3D11_VIEWPORT viewport = {};
    viewport.TopLeftX = static_cast<float>(x);
    viewport.TopLeftY = static_cast<float>(y);
    viewport.Width = static_cast<float>(width);
    viewport.Height = static_cast<float>(height);
    viewport.MaxDepth = 1.0f;
    ID3D11PixelShader* shader = filter == PictureFilter::Nearest ? nearest_ : opaque ? linearOpaque_ : linear_;
    // Only the nearest shader reads the constants. It needs x and y because SV_Position counts
    // from the target's corner, not the viewport's.
    if (filter == PictureFilter::Nearest) {
        const Place p = {{x, y, width, height}, {pictureWidth, pictureHeight, 0, 0}};
        context->UpdateSubresource(constants_, 0, nullptr, &p, 0, 0);
        context->PSSetConstantBuffers(0, 1, &constants_);
    }
    // Set before the picture is bound: Direct3D 11 will not bind a texture for reading while it is
    // still an output, so a picture that was the previous target has to be displaced first.
    context->OMSetRenderTargets(1, &target, nullptr);
    context->OMSetBlendState(blend_, nullptr, 0xffffffff);
    context->OMSetDepthStencilState(depth_, 0);
    context->RSSetState(rasterizer_);
    context->RSSetViewports(1, &viewport);
    // No layout or vertex buffer is needed, as the vertex shader builds its positions from
    // SV_VertexID.
    context->IASetInputLayout(nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex_, nullptr, 0);
    context->PSSetShader(shader, nullptr, 0);
    context->PSSetShaderResources(0, 1, &picture);
    context->PSSetSamplers(0, 1, &sampler_);
    context->Draw(3, 0);
    ID3D11ShaderResourceView* none = nullptr;
    ID3D11RenderTargetView* noTarget = nullptr;
    ID3D11Buffer* noBuffer = nullptr;
    // A view left bound would clash when a later pass renders into this picture or samples this
    // target.
    context->PSSetShaderResources(0, 1, &none);
    context->PSSetConstantBuffers(0, 1, &noBuffer);
    context->OMSetRenderTargets(1, &noTarget, nullptr);
    context->VSSetShader(nullptr, nullptr, 0);
    context->PSSetShader(nullptr, nullptr, 0);
    // Null selects Direct3D's default state here and in the next two calls.
    context->RSSetState(nullptr);
    context->OMSetBlendState(nullptr, nullptr, 0xffffffff);
    context->OMSetDepthStencilState(nullptr, 0);
}
