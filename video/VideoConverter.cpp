/*
 * Turns a decoded picture into RGB by uploading its planes as textures and drawing one triangle
 * over the target. Draw makes the shaders and states when there is no vertex shader yet, and
 * remakes the plane textures when the picture's kind or size changes. That kind decides the plane
 * count, the texture formats and the pixel shader, so these tables must agree. Draw's failures
 * return false with a text in `why` before any binding on the context changes; after that
 * SavedState holds the caller's bindings until Draw returns.
 */
#include "video/VideoConverter.h"

#include <cstring>

#include "gfx/PassStates.h"
#include "gfx/ShaderCompile.h"

namespace {
// t0 to t2 are the picture's planes in order. In the YCoCg textures alpha carries luma, red and
// green carry Co and Cg centred on 128, and blue carries a scale both are divided by: a blue byte
// of 0 divides by 1, 8 by 2 and 24 by 4. The HAP entries multiply uv by uvScale to stay off the
// padding; nv12 and i420 use uv as it is, since their textures are not padded.
const char kShaders[] = R"(
Texture2D t0 : register(t0);
Texture2D t1 : register(t1);
Texture2D t2 : register(t2);
SamplerState s : register(s0);
cbuffer Conversion : register(b0) {
    float4 uvScale;   // xy: the picture's share of a texture padded to whole blocks
    float4 rowR, rowG, rowB;
    float4 range;     // x: black level, y: luma scale, z: chroma scale
};
struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
// Macros, not functions: Wine's shader compiler does not take calls yet.
#define FROM_YCOCG(c) saturate(float3(c.a + (c.r - 128.0 / 255.0) / (c.b * (255.0 / 8.0) + 1.0) - (c.g - 128.0 / 255.0) / (c.b * (255.0 / 8.0) + 1.0), \
                                      c.a + (c.g - 128.0 / 255.0) / (c.b * (255.0 / 8.0) + 1.0), \
                                      c.a - (c.r - 128.0 / 255.0) / (c.b * (255.0 / 8.0) + 1.0) - (c.g - 128.0 / 255.0) / (c.b * (255.0 / 8.0) + 1.0)))
#define FROM_YUV(y, u, v) float4(saturate(float3(dot(rowR.xyz, float3((y - range.x) * range.y, (u - 128.0 / 255.0) * range.z, (v - 128.0 / 255.0) * range.z)), \
                                                 dot(rowG.xyz, float3((y - range.x) * range.y, (u - 128.0 / 255.0) * range.z, (v - 128.0 / 255.0) * range.z)), \
                                                 dot(rowB.xyz, float3((y - range.x) * range.y, (u - 128.0 / 255.0) * range.z, (v - 128.0 / 255.0) * range.z)))), 1)
float4 blocks(V i) : SV_Target { return t0.Sample(s, i.uv * uvScale.xy); }
float4 ycocg(V i) : SV_Target { float4 c = t0.Sample(s, i.uv * uvScale.xy); return float4(FROM_YCOCG(c), 1); }
float4 ycocgAlpha(V i) : SV_Target {
    float4 c = t0.Sample(s, i.uv * uvScale.xy);
    return float4(FROM_YCOCG(c), t1.Sample(s, i.uv * uvScale.xy).r);
}
float4 alphaOnly(V i) : SV_Target { float a = t0.Sample(s, i.uv * uvScale.xy).r; return float4(a, a, a, 1); }
float4 nv12(V i) : SV_Target {
    float y = t0.Sample(s, i.uv).r;
    float2 c = t1.Sample(s, i.uv).rg;
    return FROM_YUV(y, c.x, c.y);
}
float4 i420(V i) : SV_Target {
    float y = t0.Sample(s, i.uv).r;
    float u = t1.Sample(s, i.uv).r;
    float v = t2.Sample(s, i.uv).r;
    return FROM_YUV(y, u, v);
}
)";

// In the order of VideoPictureKind.
const char* const kEntries[7] = {"blocks", "blocks", "ycocg", "ycocgAlpha", "alphaOnly", "nv12", "i420"};

// Copied byte for byte into the shader's cbuffer, so the order must match the HLSL above. Each
// member fills a whole float4 register, which avoids packing gaps and keeps the size, 80 bytes, a
// multiple of 16 as Direct3D 11 requires of constant buffers.
struct Conversion {
    float uvScale[4];
    float rowR[4], rowG[4], rowB[4];
    float range[4];
};

// Takes the pointer by reference so that it is null afterwards: dropping it twice is harmless, and
// tests such as `!vertex_` see that it has gone.
template <typename T>
void Drop(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Bounds the loops that create and upload planes; the arrays they index hold three.
int Planes(VideoPictureKind kind) {
    switch (kind) {
    case VideoPictureKind::HapYCoCgAlpha:
    case VideoPictureKind::Nv12: return 2;
    case VideoPictureKind::I420: return 3;
    default: return 1;
    }
}

// Named by exclusion: a kind added to the enum counts as HAP blocks unless it is listed here.
bool IsHap(VideoPictureKind kind) { return kind != VideoPictureKind::Nv12 && kind != VideoPictureKind::I420; }

// Each plane's texture format and size.
void PlaneFormat(VideoPictureKind kind, int plane, unsigned w, unsigned h, DXGI_FORMAT* format, unsigned* pw, unsigned* ph) {
    *pw = w;
    *ph = h;
    // Block-compressed textures are made of 4x4 texel blocks, so both sides round up to a multiple
    // of four: 1918x1078 becomes 1920x1080.
    if (IsHap(kind)) {
        *pw = (w + 3) & ~3u;
        *ph = (h + 3) & ~3u;
        switch (kind) {
        case VideoPictureKind::HapBc1: *format = DXGI_FORMAT_BC1_UNORM; break;
        case VideoPictureKind::HapAlpha: *format = DXGI_FORMAT_BC4_UNORM; break;
        case VideoPictureKind::HapYCoCgAlpha: *format = plane == 0 ? DXGI_FORMAT_BC3_UNORM : DXGI_FORMAT_BC4_UNORM; break;
        default: *format = DXGI_FORMAT_BC3_UNORM; break;
        }
        return;
    }
    // Both YUV kinds begin with full-size luma. Their chroma is halved each way, so 1920x1080 has
    // 960x540 chroma: one two-channel texture for NV12, two single-channel ones for I420.
    if (plane == 0) {
        *format = DXGI_FORMAT_R8_UNORM;
        return;
    }
    *pw = w / 2;
    *ph = h / 2;
    *format = kind == VideoPictureKind::Nv12 ? DXGI_FORMAT_R8G8_UNORM : DXGI_FORMAT_R8_UNORM;
}

// What the draw changes, put back afterwards: blocks and the windows expect their own.
struct SavedState {
    // Borrowed without a reference of its own, so the context must outlive this object.
    ID3D11DeviceContext* c;
    ID3D11RenderTargetView* rtv = nullptr;
    ID3D11DepthStencilView* dsv = nullptr;
    ID3D11VertexShader* vs = nullptr;
    ID3D11PixelShader* ps = nullptr;
    ID3D11InputLayout* layout = nullptr;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ID3D11ShaderResourceView* srv[3] = {};
    ID3D11SamplerState* sampler = nullptr;
    ID3D11Buffer* cb = nullptr;
    ID3D11RasterizerState* rs = nullptr;
    ID3D11BlendState* blend = nullptr;
    float factor[4] = {};
    UINT mask = 0;
    ID3D11DepthStencilState* depth = nullptr;
    UINT stencilRef = 0;
    D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE];
    // Goes into RSGetViewports as the array's capacity and comes back as the number bound, so the
    // destructor restores just that many.
    UINT viewportCount = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;
    // These getters add a reference to each object they return, which the destructor gives back
    // after rebinding.
    explicit SavedState(ID3D11DeviceContext* context) : c(context) {
        c->OMGetRenderTargets(1, &rtv, &dsv);
        c->VSGetShader(&vs, nullptr, nullptr);
        c->PSGetShader(&ps, nullptr, nullptr);
        c->IAGetInputLayout(&layout);
        c->IAGetPrimitiveTopology(&topology);
        c->PSGetShaderResources(0, 3, srv);
        c->PSGetSamplers(0, 1, &sampler);
        c->PSGetConstantBuffers(0, 1, &cb);
        c->RSGetState(&rs);
        c->OMGetBlendState(&blend, factor, &mask);
        c->OMGetDepthStencilState(&depth, &stencilRef);
        c->RSGetViewports(&viewportCount, viewports);
    }
    ~SavedState() {
        // Render targets go back before shader resources. Direct3D 11 won't keep a texture bound
        // as input while it is bound for output, so if the caller had the target's texture in one
        // of these slots, restoring the slots first would leave that one null.
        c->OMSetRenderTargets(1, &rtv, dsv);
        c->VSSetShader(vs, nullptr, 0);
        c->PSSetShader(ps, nullptr, 0);
        c->IASetInputLayout(layout);
        c->IASetPrimitiveTopology(topology);
        c->PSSetShaderResources(0, 3, srv);
        c->PSSetSamplers(0, 1, &sampler);
        c->PSSetConstantBuffers(0, 1, &cb);
        c->RSSetState(rs);
        c->OMSetBlendState(blend, factor, mask);
        c->OMSetDepthStencilState(depth, stencilRef);
        c->RSSetViewports(viewportCount, viewports);
        Drop(rtv), Drop(dsv), Drop(vs), Drop(ps), Drop(layout), Drop(sampler), Drop(cb), Drop(rs), Drop(blend), Drop(depth);
        for (ID3D11ShaderResourceView*& v : srv) Drop(v);
    }
};
}  // namespace

VideoConverter::~VideoConverter() { Release(); }

void VideoConverter::ReleasePlanes() {
    for (int i = 0; i < 3; ++i) {
        Drop(views_[i]);
        Drop(planes_[i]);
    }
    // A zero size matches no real picture, so the next Draw makes the planes again whatever the
    // kind.
    madeWidth_ = madeHeight_ = 0;
}

void VideoConverter::Release() {
    ReleasePlanes();
    Drop(vertex_);
    for (ID3D11PixelShader*& p : pixel_) Drop(p);
    Drop(sampler_);
    Drop(pointSampler_);
    Drop(constants_);
    Drop(rasterizer_);
    Drop(blend_);
}

bool VideoConverter::MakeShaders(ID3D11Device* device, std::string* why) {
    std::string errorText;
    if (!MakeFullScreenVertexShader(device, &vertex_, &errorText)) {
        *why = "the video shaders could not be made: " + errorText;
        return false;
    }
    // The index is the picture kind's enum value, which Draw uses to pick the shader. The length
    // passed leaves out the string's closing null.
    for (int i = 0; i < 7; ++i)
        if (!MakePixelShader(device, kShaders, sizeof kShaders - 1, "video", kEntries[i], &pixel_[i], &errorText)) {
            *why = std::string("the video shaders could not be made (") + kEntries[i] + "): " + errorText;
            return false;
        }
    const D3D11_SAMPLER_DESC sampler = ClampedSampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    const D3D11_SAMPLER_DESC point = ClampedSampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    const D3D11_BUFFER_DESC cb = ConstantBufferOf(sizeof(Conversion));
    const D3D11_RASTERIZER_DESC rs = SolidWithoutCulling();
    const D3D11_BLEND_DESC blend = WriteEveryColour();
    if (FAILED(device->CreateSamplerState(&sampler, &sampler_)) || FAILED(device->CreateSamplerState(&point, &pointSampler_)) ||
        FAILED(device->CreateBuffer(&cb, nullptr, &constants_)) ||
        FAILED(device->CreateRasterizerState(&rs, &rasterizer_)) || FAILED(device->CreateBlendState(&blend, &blend_))) {
        *why = "the video converter's states could not be made";
        return false;
    }
    return true;
}

bool VideoConverter::MakePlanes(ID3D11Device* device, const VideoPicture& picture, std::string* why) {
    // The old textures go first because the create calls below overwrite the pointers, which would
    // leak them.
    ReleasePlanes();
    for (int i = 0; i < Planes(picture.kind); ++i) {
        D3D11_TEXTURE2D_DESC desc = {};
        PlaneFormat(picture.kind, i, picture.width, picture.height, &desc.Format, &desc.Width, &desc.Height);
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.SampleDesc.Count = 1;
        // Default usage, because UpdateSubresource can't write to immutable or dynamic textures.
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        if (FAILED(device->CreateTexture2D(&desc, nullptr, &planes_[i])) ||
            FAILED(device->CreateShaderResourceView(planes_[i], nullptr, &views_[i]))) {
            ReleasePlanes();
            *why = "the device would not make the video's textures";
            return false;
        }
    }
    // Recorded only once every plane exists; after a failure the size stays zero and the next Draw
    // tries again.
    madeKind_ = picture.kind;
    madeWidth_ = picture.width;
    madeHeight_ = picture.height;
    return true;
}

bool VideoConverter::Draw(ID3D11Device* device, ID3D11DeviceContext* context, const VideoPicture& picture,
                          ID3D11RenderTargetView* target, unsigned targetWidth, unsigned targetHeight, std::string* why) {
    if (!vertex_ && !MakeShaders(device, why)) return false;
    if (picture.kind != madeKind_ || picture.width != madeWidth_ || picture.height != madeHeight_)
        if (!MakePlanes(device, picture, why)) return false;
    const int planes = Planes(picture.kind);
    for (int i = 0; i < planes; ++i) {
        DXGI_FORMAT format;
        unsigned w, h;
        PlaneFormat(picture.kind, i, picture.width, picture.height, &format, &w, &h);
        // HAP rows are block rows: a pitch of whole blocks, a quarter as many rows.
        const unsigned rows = IsHap(picture.kind) ? h / 4 : h;
        // UpdateSubresource is given no source length and would read past a short buffer. A
        // 1920x1080 BC1 frame with a pitch of 3840 has 270 block rows and needs 1,036,800 bytes.
        if (picture.planes[i].size() < std::size_t(picture.pitch[i]) * rows) {
            *why = "a decoded frame is smaller than its size needs";
            return false;
        }
        context->UpdateSubresource(planes_[i], 0, nullptr, picture.planes[i].data(), picture.pitch[i], 0);
    }
    // Zeroed first: the YUV kinds leave uvScale at zero, which their shaders never read, and the
    // fourth float of each matrix row stays unused.
    Conversion c = {};
    if (IsHap(picture.kind)) {
        // The part of the padded texture that holds picture: 1918 wide gives 1918/1920, about
        // 0.999, so the two padding columns are never stretched into view.
        c.uvScale[0] = float(picture.width) / float((picture.width + 3) & ~3u);
        c.uvScale[1] = float(picture.height) / float((picture.height + 3) & ~3u);
    }
    // Rows of the YCbCr-to-RGB matrix (Kr, Kb of BT.709 or BT.601).
    const double kr = picture.bt709 ? 0.2126 : 0.299, kb = picture.bt709 ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
    // Each row is multiplied by (Y, Cb, Cr). For BT.709, red adds 1.5748 Cr, green takes away
    // about 0.187 Cb and 0.468 Cr, and blue adds 1.8556 Cb.
    const float rowR[3] = {1.0f, 0.0f, float(2 * (1 - kr))};
    const float rowG[3] = {1.0f, float(-2 * (1 - kb) * kb / kg), float(-2 * (1 - kr) * kr / kg)};
    const float rowB[3] = {1.0f, float(2 * (1 - kb)), 0.0f};
    std::memcpy(c.rowR, rowR, sizeof rowR);
    std::memcpy(c.rowG, rowG, sizeof rowG);
    std::memcpy(c.rowB, rowB, sizeof rowB);
    // Limited range puts luma in 16 to 235 and chroma in 16 to 240. Taking off 16/255 and scaling
    // by 255/219 sends 16 to 0 and 235 to 1; 255/224 sends chroma to -0.5 to 0.5.
    c.range[0] = picture.fullRange ? 0.0f : 16.0f / 255.0f;
    c.range[1] = picture.fullRange ? 1.0f : 255.0f / 219.0f;
    c.range[2] = picture.fullRange ? 1.0f : 255.0f / 224.0f;
    context->UpdateSubresource(constants_, 0, nullptr, &c, 0, 0);

    // Must come before the first binding below. Its destructor puts everything back when Draw
    // returns.
    SavedState saved(context);
    const D3D11_VIEWPORT viewport = {0, 0, float(targetWidth), float(targetHeight), 0, 1};
    context->OMSetRenderTargets(1, &target, nullptr);
    context->OMSetBlendState(blend_, nullptr, 0xFFFFFFFF);
    context->OMSetDepthStencilState(nullptr, 0);
    context->RSSetState(rasterizer_);
    context->RSSetViewports(1, &viewport);
    // No input layout, as the vertex shader gets nothing from vertex buffers; Draw(3, 0) just runs
    // it three times.
    context->IASetInputLayout(nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex_, nullptr, 0);
    context->PSSetShader(pixel_[static_cast<int>(picture.kind)], nullptr, 0);
    // Slots beyond this kind's planes get null, because ReleasePlanes cleared all three views
    // before the current ones were made.
    context->PSSetShaderResources(0, 3, views_);
    // HAP at its own size takes each texel as it is: a software rasteriser
    // decodes a block for every tap, and filtering takes four. Stretched
    // frames and YUV's half-size chroma are filtered.
    const bool exact = IsHap(picture.kind) && targetWidth == picture.width && targetHeight == picture.height;
    context->PSSetSamplers(0, 1, exact ? &pointSampler_ : &sampler_);
    context->PSSetConstantBuffers(0, 1, &constants_);
    context->Draw(3, 0);
    ID3D11ShaderResourceView* none[3] = {};
    context->PSSetShaderResources(0, 3, none);
    return true;
}
