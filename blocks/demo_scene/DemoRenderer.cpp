/*
 * Builds the Direct3D 11 objects for two pictures, instanced cubes and a textured quad, and draws
 * one of them per frame from a document's property values. Init compiles the shaders and makes the
 * fixed resources; the depth and instance buffers wait until Render first draws a scene. Render
 * clears the target, sets the state both pictures share and hands over to DrawScene or DrawPortal,
 * which refill their constant buffer before drawing. Purge may be called between frames, since
 * Render makes again what it frees. After Release, Render returns false until Init has run again.
 */
#include "blocks/demo_scene/DemoRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <d3dcompiler.h>

#include "blocks/demo_scene/DemoMath.h"

namespace demo {
namespace {
// Three transform lists of up to kArrayEntries cubes and the hero: 3 * 12 + 1 = 37. It sizes both
// DrawScene's array and the instance buffer, so a further row of cubes must raise it.
constexpr int kMaxInstances = 3 * kArrayEntries + 1;
constexpr int kWaveSamples = 256;

// One cube as the vertex shader reads it from slot 1. The input layout in Init repeats these
// offsets by hand: the matrix rows at 0, 16, 32 and 48, the colour at 64, 80 bytes in total.
struct Instance {
    float world[16];
    float colour[4];
};
// Must match the cbuffer Scene field for field. Using only float4 multiples keeps C++ and HLSL
// packing the same and the size, 112 bytes, a multiple of 16, as constant buffers require.
struct SceneConstants {
    float viewProjection[16];
    float light[4];
    float tint[4];
    float shading[4];  // weights of lit, flat and normal colouring
};
struct PortalConstants {
    float tint[4];
    float fog[4];
    float wobble[4];  // amplitude, frequency, time
};

// The vertex shader multiplies by the world matrix row by row, so the position's w is row3.w; the
// first three rows must end in 0 and the last in 1. The light vector is the direction the light
// travels, hence the minus. Brightness runs from 0.25 on faces turned away to 1 on faces that meet
// the light head on.
const char* const kSceneShader = R"(
cbuffer Scene : register(b0) { float4x4 viewProjection; float4 light; float4 tint; float4 shading; };
struct VsIn { float3 pos : POSITION; float3 normal : NORMAL;
              float4 row0 : WORLD0; float4 row1 : WORLD1; float4 row2 : WORLD2; float4 row3 : WORLD3; float4 colour : COLOR0; };
struct PsIn { float4 pos : SV_POSITION; float3 normal : NORMAL; float4 colour : COLOR0; };
PsIn vs_main(VsIn v) {
    PsIn o;
    float4 world = v.pos.x * v.row0 + v.pos.y * v.row1 + v.pos.z * v.row2 + v.row3;
    o.pos = mul(viewProjection, world);
    o.normal = v.normal.x * v.row0.xyz + v.normal.y * v.row1.xyz + v.normal.z * v.row2.xyz;
    o.colour = v.colour;
    return o;
}
float4 ps_main(PsIn i) : SV_TARGET {
    float3 n = normalize(i.normal);
    float lit = 0.25 + 0.75 * saturate(dot(n, -normalize(light.xyz)));
    float3 base = i.colour.rgb * tint.rgb;
    float3 c = shading.x * base * lit + shading.y * base + shading.z * (n * 0.5 + 0.5);
    return float4(c, 1.0);
}
)";

const char* const kPortalShader = R"(
cbuffer Portal : register(b0) { float4 tint; float4 fog; float4 wobble; };
Texture2D image : register(t0);
Texture2D wave : register(t1);
SamplerState imageSampler : register(s0);
SamplerState waveSampler : register(s1);
struct VsIn { float2 pos : POSITION; float2 uv : TEXCOORD0; };
struct PsIn { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; };
PsIn vs_main(VsIn v) { PsIn o; o.pos = float4(v.pos, 0.0, 1.0); o.uv = v.uv; return o; }
float4 ps_main(PsIn i) : SV_TARGET {
    // One period of a sine, read from a wrapping texture: not every HLSL
    // compiler offers sin() or frac().
    float2 phase = i.uv.yx * wobble.y + wobble.z;
    float2 s = float2(wave.Sample(waveSampler, float2(phase.x, 0.5)).r, wave.Sample(waveSampler, float2(phase.y, 0.5)).r);
    float2 uv = i.uv + 0.01 * wobble.x * (2.0 * s - 1.0);
    float4 c = image.Sample(imageSampler, uv) * tint;
    float edge = saturate(8.0 * min(min(i.uv.x, 1.0 - i.uv.x), min(i.uv.y, 1.0 - i.uv.y)));
    return float4(lerp(fog.rgb, c.rgb, edge * (1.0 - fog.a)), 1.0);
}
)";

// Takes the pointer by reference and clears it, so a second call does nothing and the null tests
// elsewhere in the renderer stay true to what exists.
template <typename T>
void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Returns bytecode that the caller must release, or null after logging the compiler's text. A null
// log only silences the message.
ID3DBlob* Compile(const char* source, const char* entry, const char* target, LogFn log) {
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT hr = D3DCompile(source, std::strlen(source), "demo", nullptr, nullptr, entry, target, 0, 0, &code, &errors);
    if (FAILED(hr) && log) {
        // The error blob holds the text and its length, with no NUL promised after it.
        std::string text = "shader compilation failed";
        if (errors && errors->GetBufferSize() > 0)
            text.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
        log(text.c_str());
    }
    // The compiler can also fill this blob with warnings when it succeeds, so it is released on
    // both paths.
    SafeRelease(errors);
    return SUCCEEDED(hr) ? code : nullptr;
}

// A buffer that is not dynamic is immutable and must get its data here, because it can't be
// written later. On failure the result is null, which the callers test.
ID3D11Buffer* MakeBuffer(ID3D11Device* device, UINT bytes, UINT bind, const void* data, bool dynamic) {
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = bytes;
    desc.Usage = dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_IMMUTABLE;
    desc.BindFlags = bind;
    desc.CPUAccessFlags = dynamic ? D3D11_CPU_ACCESS_WRITE : 0;
    D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    device->CreateBuffer(&desc, data ? &init : nullptr, &buffer);
    return buffer;
}

// Discarding gives the CPU fresh memory while the GPU may still be reading the last frame's. The
// old contents are gone afterwards, so whatever the next draw reads must be among the count
// elements written, and these must fit the buffer.
template <typename T>
void Upload(ID3D11DeviceContext* context, ID3D11Buffer* buffer, const T* data, std::size_t count) {
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (FAILED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) return;
    std::memcpy(mapped.pData, data, sizeof(T) * count);
    context->Unmap(buffer, 0);
}

// A cube of side 2 around the origin, four vertices a face for flat normals.
void CubeGeometry(std::vector<float>* vertices, std::vector<unsigned short>* indices) {
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        // Finds the one axis along which this face's normal points; the loop ends because each row
        // of n has exactly one nonzero entry.
        int axis = 0;
        while (n[f][axis] == 0) ++axis;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        // Six floats make a vertex, so this is the number of vertices so far: face 2 starts at
        // vertex 8.
        const unsigned short base = static_cast<unsigned short>(vertices->size() / 6);
        for (int c = 0; c < 4; ++c) {
            float p[3];
            p[axis] = n[f][axis];
            // Corners 0 to 3 go round the face as (-1,-1), (1,-1), (1,1), (-1,1) in u and v, so
            // the triangles 0 1 2 and 0 2 3 share a diagonal and cover the square.
            p[u] = (c == 1 || c == 2) ? 1.0f : -1.0f;
            p[v] = (c >= 2) ? 1.0f : -1.0f;
            vertices->insert(vertices->end(), {p[0], p[1], p[2], n[f][0], n[f][1], n[f][2]});
        }
        for (unsigned short i : {0, 1, 2, 0, 2, 3}) indices->push_back(static_cast<unsigned short>(base + i));
    }
}

// Background colours, picked by the "palette" property after Render has clamped it to 0..2.
const float kPalettes[3][4] = {{0.16f, 0.10f, 0.22f, 1}, {0.04f, 0.17f, 0.24f, 1}, {0.86f, 0.83f, 0.76f, 1}};
// Rows 0 to 2 colour the cubes of the three transform lists, row 3 the hero.
const float kGroupColours[4][4] = {{0.95f, 0.45f, 0.35f, 1}, {0.35f, 0.85f, 0.55f, 1}, {0.45f, 0.55f, 0.98f, 1},
                                   {1, 1, 1, 1}};
}  // namespace

// Keeps the device and context without adding a reference, so the caller must keep both alive
// until Release. A false result can leave some objects made; Release frees whichever exist.
bool Renderer::Init(ID3D11Device* device, ID3D11DeviceContext* context, LogFn log) {
    device_ = device;
    context_ = context;
    // The four shaders are compiled before any result is tested, so one run logs the errors of
    // them all.
    ID3DBlob* sceneVs = Compile(kSceneShader, "vs_main", "vs_4_0", log);
    ID3DBlob* scenePs = Compile(kSceneShader, "ps_main", "ps_4_0", log);
    ID3DBlob* portalVs = Compile(kPortalShader, "vs_main", "vs_4_0", log);
    ID3DBlob* portalPs = Compile(kPortalShader, "ps_main", "ps_4_0", log);
    bool ok = sceneVs && scenePs && portalVs && portalPs;
    if (ok) {
        device->CreateVertexShader(sceneVs->GetBufferPointer(), sceneVs->GetBufferSize(), nullptr, &sceneVs_);
        device->CreatePixelShader(scenePs->GetBufferPointer(), scenePs->GetBufferSize(), nullptr, &scenePs_);
        device->CreateVertexShader(portalVs->GetBufferPointer(), portalVs->GetBufferSize(), nullptr, &portalVs_);
        device->CreatePixelShader(portalPs->GetBufferPointer(), portalPs->GetBufferSize(), nullptr, &portalPs_);
        // Slot 0 advances per vertex and slot 1 once per cube. Names and indices must match the
        // semantics in VsIn, and the slot 1 offsets the fields of Instance.
        const D3D11_INPUT_ELEMENT_DESC scene[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"WORLD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
            {"WORLD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 16, D3D11_INPUT_PER_INSTANCE_DATA, 1},
            {"WORLD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 32, D3D11_INPUT_PER_INSTANCE_DATA, 1},
            {"WORLD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 48, D3D11_INPUT_PER_INSTANCE_DATA, 1},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 64, D3D11_INPUT_PER_INSTANCE_DATA, 1},
        };
        // The layout is checked against the vertex shader's input signature, which is why the
        // bytecode is kept until after this call.
        device->CreateInputLayout(scene, 7, sceneVs->GetBufferPointer(), sceneVs->GetBufferSize(), &sceneLayout_);
        const D3D11_INPUT_ELEMENT_DESC portal[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        device->CreateInputLayout(portal, 2, portalVs->GetBufferPointer(), portalVs->GetBufferSize(), &portalLayout_);
    }
    SafeRelease(sceneVs);
    SafeRelease(scenePs);
    SafeRelease(portalVs);
    SafeRelease(portalPs);
    // The results of the creation calls above are not looked at one by one; a pointer still null
    // here tells of the failure.
    if (!ok || !sceneVs_ || !scenePs_ || !portalVs_ || !portalPs_ || !sceneLayout_ || !portalLayout_) return false;

    std::vector<float> cube;
    std::vector<unsigned short> cubeIndex;
    CubeGeometry(&cube, &cubeIndex);
    cubeVertices_ = MakeBuffer(device, static_cast<UINT>(cube.size() * sizeof(float)), D3D11_BIND_VERTEX_BUFFER,
                               cube.data(), false);
    cubeIndices_ = MakeBuffer(device, static_cast<UINT>(cubeIndex.size() * sizeof(unsigned short)),
                              D3D11_BIND_INDEX_BUFFER, cubeIndex.data(), false);
    // Inset from the edges, so the portal shows as a framed picture.
    const float quad[] = {-0.9f, 0.9f, 0, 0, 0.9f, 0.9f, 1, 0, 0.9f, -0.9f, 1, 1,
                          -0.9f, 0.9f, 0, 0, 0.9f, -0.9f, 1, 1, -0.9f, -0.9f, 0, 1};
    // Four floats a vertex, x y u v. The top edge has v = 0 because texture rows run downwards
    // while clip space y runs up.
    quadVertices_ = MakeBuffer(device, sizeof quad, D3D11_BIND_VERTEX_BUFFER, quad, false);
    // The two constant buffers are dynamic because Upload rewrites them for each draw.
    sceneConstants_ = MakeBuffer(device, sizeof(SceneConstants), D3D11_BIND_CONSTANT_BUFFER, nullptr, true);
    portalConstants_ = MakeBuffer(device, sizeof(PortalConstants), D3D11_BIND_CONSTANT_BUFFER, nullptr, true);

    D3D11_SAMPLER_DESC sampler = {};
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    // The wobble can push a coordinate just past the edge. Mirroring reads 1.005 as 0.995, so the
    // picture continues there instead of jumping to its opposite side.
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_MIRROR;
    // Left at the zero of the cleared struct, this would confine sampling to the largest mip
    // level.
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    device->CreateSamplerState(&sampler, &sampler_);
    D3D11_RASTERIZER_DESC raster = {};
    raster.FillMode = D3D11_FILL_SOLID;
    // CubeGeometry lists the corners of opposite faces in the same order, so seen from outside one
    // winds clockwise and the other not. Culling either side would remove half the cube's faces.
    raster.CullMode = D3D11_CULL_NONE;
    // The cleared struct would turn depth clipping off, so it is asked for explicitly.
    raster.DepthClipEnable = TRUE;
    device->CreateRasterizerState(&raster, &rasterizer_);
    D3D11_DEPTH_STENCIL_DESC depth = {};
    depth.DepthEnable = TRUE;
    depth.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    depth.DepthFunc = D3D11_COMPARISON_LESS;
    device->CreateDepthStencilState(&depth, &depthTest_);

    // Sampled until the host hands over its image.
    const std::uint32_t white = 0xFFFFFFFFu;
    D3D11_TEXTURE2D_DESC tex = {};
    tex.Width = tex.Height = 1;
    tex.MipLevels = tex.ArraySize = 1;
    tex.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    tex.SampleDesc.Count = 1;
    tex.Usage = D3D11_USAGE_IMMUTABLE;
    tex.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA texData = {&white, 4, 4};
    device->CreateTexture2D(&tex, &texData, &white_);
    if (white_) device->CreateShaderResourceView(white_, nullptr, &whiteView_);

    // One sine period as bytes from 0 to 255 in the lowest byte, which is the red channel the
    // shader reads: sample 0 holds 127, sample 64 holds 255.
    std::uint32_t wave[kWaveSamples];
    for (int i = 0; i < kWaveSamples; ++i)
        wave[i] = static_cast<std::uint32_t>(127.5f + 127.5f * std::sin(6.2831853f * i / kWaveSamples));
    // The description of the white texture is reused, so the wave is one row high with the same
    // format.
    tex.Width = kWaveSamples;
    D3D11_SUBRESOURCE_DATA waveData = {wave, sizeof wave, sizeof wave};
    device->CreateTexture2D(&tex, &waveData, &wave_);
    if (wave_) device->CreateShaderResourceView(wave_, nullptr, &waveView_);
    // The phase grows with time well past 1. Wrapping reads 3.25 as 0.25 and filters the last
    // sample into the first, so the wave has no seam. The first sampler keeps its mirroring, since
    // a state object holds its own copy of the description.
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    device->CreateSamplerState(&sampler, &waveSampler_);
    return cubeVertices_ && cubeIndices_ && quadVertices_ && sceneConstants_ && portalConstants_ && sampler_ &&
           waveSampler_ && rasterizer_ && depthTest_ && whiteView_ && waveView_;
}

// Clearing the pointers is what makes MakeDepth and MakeInstances build new ones for the next
// scene frame.
void Renderer::Purge() {
    SafeRelease(depthView_);
    SafeRelease(depth_);
    depthWidth_ = depthHeight_ = 0;
    SafeRelease(instances_);
}

// The device and context are only forgotten, not released, because Init took no reference to them.
void Renderer::Release() {
    Purge();
    SafeRelease(waveSampler_);
    SafeRelease(waveView_);
    SafeRelease(wave_);
    SafeRelease(whiteView_);
    SafeRelease(white_);
    SafeRelease(depthTest_);
    SafeRelease(rasterizer_);
    SafeRelease(sampler_);
    SafeRelease(portalConstants_);
    SafeRelease(sceneConstants_);
    SafeRelease(quadVertices_);
    SafeRelease(cubeIndices_);
    SafeRelease(cubeVertices_);
    SafeRelease(portalLayout_);
    SafeRelease(portalPs_);
    SafeRelease(portalVs_);
    SafeRelease(sceneLayout_);
    SafeRelease(scenePs_);
    SafeRelease(sceneVs_);
    device_ = nullptr;
    context_ = nullptr;
}

std::uint64_t Renderer::VideoBytes() const {
    std::uint64_t bytes = 0;
    // 24 vertices and 36 indices, 576 + 72 = 648 bytes. The numbers repeat what CubeGeometry
    // produces and must follow it if the shape changes.
    if (cubeVertices_) bytes += 24 * 6 * sizeof(float) + 36 * sizeof(unsigned short);
    if (quadVertices_) bytes += 24 * sizeof(float);
    if (sceneConstants_) bytes += sizeof(SceneConstants) + sizeof(PortalConstants);
    if (white_) bytes += 4;
    if (wave_) bytes += kWaveSamples * 4;
    if (instances_) bytes += kMaxInstances * sizeof(Instance);
    // Four bytes a pixel for the 24-bit depth and 8-bit stencil format; widening first keeps the
    // product in 64 bits.
    if (depth_) bytes += std::uint64_t(depthWidth_) * depthHeight_ * 4;
    return bytes;
}

// Direct3D wants the depth buffer to be the size of the render target, so a new target size
// replaces it and an unchanged one costs nothing.
bool Renderer::MakeDepth(UINT width, UINT height) {
    if (depth_ && depthWidth_ == width && depthHeight_ == height) return true;
    SafeRelease(depthView_);
    SafeRelease(depth_);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    if (FAILED(device_->CreateTexture2D(&desc, nullptr, &depth_)) || !depth_) return false;
    device_->CreateDepthStencilView(depth_, nullptr, &depthView_);
    depthWidth_ = width;
    depthHeight_ = height;
    return depthView_ != nullptr;
}

bool Renderer::MakeInstances() {
    if (!instances_)
        instances_ = MakeBuffer(device_, kMaxInstances * sizeof(Instance), D3D11_BIND_VERTEX_BUFFER, nullptr, true);
    return instances_ != nullptr;
}

bool Renderer::Render(const Document& d, bool portal, ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv,
                      ID3D11ShaderResourceView* image) {
    if (!device_ || !texture || !rtv) return false;
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    // Clamped because the value indexes kPalettes directly; a setting of 5 picks the last one.
    const int palette = std::min(std::max(d.Int("palette"), 0), 2);
    context_->ClearRenderTargetView(rtv, kPalettes[palette]);
    D3D11_VIEWPORT viewport = {0, 0, static_cast<float>(desc.Width), static_cast<float>(desc.Height), 0, 1};
    context_->RSSetViewports(1, &viewport);
    context_->RSSetState(rasterizer_);
    // A null blend state means the default, plain overwriting, whatever the host had set before.
    context_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    if (portal) {
        context_->OMSetRenderTargets(1, &rtv, nullptr);
        DrawPortal(d, image);
    } else {
        // The target is already cleared by now, so a failure here returns false with only the
        // background drawn.
        if (!MakeDepth(desc.Width, desc.Height) || !MakeInstances()) return false;
        context_->ClearDepthStencilView(depthView_, D3D11_CLEAR_DEPTH, 1.0f, 0);
        context_->OMSetRenderTargets(1, &rtv, depthView_);
        DrawScene(d, desc.Width, desc.Height);
    }
    // Leave nothing of ours bound where the host works next.
    ID3D11ShaderResourceView* none[2] = {};
    // A texture can't be shader input and render target at once, so the host's image and target
    // are let go before the host uses them in the other role.
    context_->PSSetShaderResources(0, 2, none);
    context_->OMSetRenderTargets(0, nullptr, nullptr);
    return true;
}

// Collects the cubes into one list and draws them with a single call. Render must have bound the
// targets and made the instance buffer first.
void Renderer::DrawScene(const Document& d, UINT, UINT) {
    Instance list[kMaxInstances];
    int n = 0;
    const float spin = d.Float("spin") * static_cast<float>(d.time);
    // The upper limit keeps the three rows within list, with one place left for the hero.
    const int perRow = std::min(std::max(d.Int("count"), 0), kArrayEntries);
    const char* rows[] = {"rows_prs", "rows_pqs", "rows_m4"};
    const float rowHeight[] = {0.0f, 2.6f, -2.6f};
    for (int group = 0; group < 3; ++group) {
        const Value* v = d.Get(rows[group]);
        if (!v) continue;
        const int entries = std::min(perRow, v->integer);
        for (int j = 0; j < entries; ++j) {
            // Floats per entry: position, three angles and scale make 9; position, quaternion and
            // scale make 10; a matrix has 16. Entry 2 of the second list thus starts at float 20.
            const float* e = v->list.data() + j * (group == 0 ? 9 : group == 1 ? 10 : 16);
            Mat4 place;
            if (group == 0) {
                // With row vectors the leftmost matrix acts first: scale, then turn about x, y and
                // z, then move. Another order would scale along turned axes or swing the cube
                // around the origin.
                place = Multiply(Multiply(Scaling(e[6], e[7], e[8]), Multiply(RotationX(e[3]), Multiply(RotationY(e[4]), RotationZ(e[5])))),
                                 Translation(e[0], e[1], e[2]));
            } else if (group == 1) {
                place = Multiply(Multiply(Scaling(e[7], e[8], e[9]), Rotation(e[3], e[4], e[5], e[6])),
                                 Translation(e[0], e[1], e[2]));
            } else {
                std::memcpy(place.m, e, sizeof place.m);
                // A transform list's matrices may leave the last value 0; as a placement it is 1.
                place.m[3] = place.m[7] = place.m[11] = 0.0f;
                place.m[15] = 1.0f;
            }
            // The cube is shrunk to a side of 0.7 and spun about its own axis before it is placed,
            // 0.3 radians further for each entry. The last shift centres the row: with 4 entries
            // it is -1.5, so x positions 0 to 3 end up at -1.5 to 1.5.
            const Mat4 world = Multiply(Multiply(Multiply(Scaling(0.35f, 0.35f, 0.35f), RotationY(spin + 0.3f * j)), place),
                                        Translation(-0.5f * (entries - 1), rowHeight[group], 0.0f));
            std::memcpy(list[n].world, world.m, sizeof world.m);
            std::memcpy(list[n].colour, kGroupColours[group], sizeof list[n].colour);
            ++n;
        }
    }
    // The properties past the fixed table are the extra ones. Their sum enlarges the hero by half
    // its value: 0.2 and 0.4 give a size of 0.9 + 0.3 = 1.2.
    float extras = 0.0f;
    for (int i = static_cast<int>(FixedProperties().size()); i < d.Count(); ++i) extras += d.Float(d.Def(i)->id);
    const Value* hero = d.Get("hero");
    const float size = 0.9f + 0.5f * extras;
    // Reads floats 0 to 2 as position and 3 to 6 as quaternion. The result of Get is used
    // directly, so "hero" must stay in the property table, as must "camera" below.
    const Mat4 heroWorld = Multiply(Multiply(Multiply(Scaling(size, size, size), RotationY(spin)),
                                             Rotation(hero->floats[3], hero->floats[4], hero->floats[5], hero->floats[6])),
                                    Translation(hero->floats[0], hero->floats[1], hero->floats[2]));
    std::memcpy(list[n].world, heroWorld.m, sizeof heroWorld.m);
    std::memcpy(list[n].colour, kGroupColours[3], sizeof list[n].colour);
    ++n;
    Upload(context_, instances_, list, static_cast<std::size_t>(n));

    SceneConstants constants = {};
    const Mat4 viewProjection = CameraViewProjection(d.Get("camera")->floats);
    // Copied without transposing. HLSL packs matrices by column by default, so it sees these rows
    // as columns, and mul(viewProjection, world) gives the same result as a row vector times the
    // matrix.
    std::memcpy(constants.viewProjection, viewProjection.m, sizeof constants.viewProjection);
    for (int i = 0; i < 3; ++i) constants.light[i] = d.Float("light", i);
    for (int i = 0; i < 4; ++i) constants.tint[i] = d.Float("tint", i);
    // Exactly one weight becomes 1 and the others stay 0, so the shader picks a mode without
    // branching: 0 is lit, 1 flat, 2 the normals as colours.
    constants.shading[std::min(std::max(d.Int("shading"), 0), 2)] = 1.0f;
    Upload(context_, sceneConstants_, &constants, 1);

    // The order here is the slot order of the input layout: shared cube vertices in 0, per-cube
    // data in 1.
    ID3D11Buffer* buffers[] = {cubeVertices_, instances_};
    const UINT strides[] = {6 * sizeof(float), sizeof(Instance)};
    const UINT offsets[] = {0, 0};
    context_->IASetInputLayout(sceneLayout_);
    context_->IASetVertexBuffers(0, 2, buffers, strides, offsets);
    context_->IASetIndexBuffer(cubeIndices_, DXGI_FORMAT_R16_UINT, 0);
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context_->VSSetShader(sceneVs_, nullptr, 0);
    // Both stages read register b0: the vertex shader needs the matrix, the pixel shader the
    // light, tint and shading.
    context_->VSSetConstantBuffers(0, 1, &sceneConstants_);
    context_->PSSetShader(scenePs_, nullptr, 0);
    context_->PSSetConstantBuffers(0, 1, &sceneConstants_);
    context_->OMSetDepthStencilState(depthTest_, 0);
    context_->DrawIndexedInstanced(36, static_cast<UINT>(n), 0, 0, 0);
}

void Renderer::DrawPortal(const Document& d, ID3D11ShaderResourceView* image) {
    PortalConstants constants = {};
    for (int i = 0; i < 4; ++i) {
        constants.tint[i] = d.Float("tint", i);
        constants.fog[i] = d.Float("fog", i);
    }
    constants.wobble[0] = d.Float("wobble", 0);
    constants.wobble[1] = d.Float("wobble", 1);
    // Measured in periods, not radians, because the shader looks the sine up over 0 to 1: a time
    // of 10 has moved the wave by 3 whole periods.
    constants.wobble[2] = static_cast<float>(d.time) * 0.3f;  // cycles
    Upload(context_, portalConstants_, &constants, 1);
    const UINT stride = 4 * sizeof(float), offset = 0;
    context_->IASetInputLayout(portalLayout_);
    context_->IASetVertexBuffers(0, 1, &quadVertices_, &stride, &offset);
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context_->VSSetShader(portalVs_, nullptr, 0);
    context_->PSSetShader(portalPs_, nullptr, 0);
    context_->PSSetConstantBuffers(0, 1, &portalConstants_);
    // Registers t0 and t1. Without a host image the white pixel is sampled, so the portal shows
    // the plain tint inside its fog border.
    ID3D11ShaderResourceView* views[] = {image ? image : whiteView_, waveView_};
    context_->PSSetShaderResources(0, 2, views);
    // In the order of s0 and s1: mirroring for the image, wrapping for the wave.
    ID3D11SamplerState* samplers[] = {sampler_, waveSampler_};
    context_->PSSetSamplers(0, 2, samplers);
    // Drops the depth state a scene frame may have left; Render bound no depth view for the
    // portal, so nothing is tested.
    context_->OMSetDepthStencilState(nullptr, 0);
    context_->Draw(6, 0);
}

}  // namespace demo
