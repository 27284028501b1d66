// What the HLSL compiler a block gets here (Wine's D3DCompile) makes of the
// constructs block authors reach for: each construct as written, and the form
// that works, compiled as ps_5_0, drawn into a float target on a real device
// and its pixel compared with what the shader means. Prints the guide's table
// in Markdown; tests/docs/shader_table_test.sh compares it with the guide, so
// the table fails when Wine's answer changes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d11.h>
#include <d3dcompiler.h>

namespace {
// One pixel shader and the pixel it must draw. RowVerdict puts `name` in its text only when a row
// holds several shaders, so a row of one may leave it null, while a row of two or more must name
// each of them.
struct Shader {
    const char* name;  // what a row of several shaders calls this one
    const char* code;  // a pixel shader's body (after BODY), with anything it needs before it
    // The four channels of the pixel at (1, 1), the only one Draw reads back. Its centre is at
    // (1.5, 1.5), so `uv` there is 1.5 / 4 = 0.375 on both axes, and a shader that uses `uv` needs
    // its numbers worked out for that point.
    float expected[4];
};

// One line of the printed table. `asWritten` needs at least one shader: RowVerdict would call an
// empty list "right", because nothing in it contradicts that.
struct Row {
    const char* construct;
    std::vector<Shader> asWritten;
    const char* workaroundText;  // how the guide shows the form that works; null when none is needed or known
    // Compiled only when `workaroundText` is set. A row without one leaves this as `{}`, whose
    // `code` is null and must not reach Verdict.
    Shader workaround;
};

// Every shader sees `picture` (4 x 2, every texel 64, 128, 191, 255),
// `points` (point sampling), and in a constant buffer `size` (4, 2) and
// `fromCpu` (sin 0.5, cos 0.5, 0, 0); `uv` runs over the 4 x 4 target.
const char* const kPrelude =
    "Texture2D picture : register(t0);\n"
    "SamplerState points : register(s0);\n"
    "cbuffer Constants : register(b0) { float2 size; float2 unused; float4 fromCpu; };\n"
    "#define BODY float4 main(float4 position : SV_Position) : SV_Target { float2 uv = position.xy / 4.0;\n";

// What sampling the picture returns: an 8-bit UNORM channel reads as byte / 255, so 64 becomes
// about 0.251. These bytes must stay the same as the ones Make writes into the texture.
constexpr float kTexel[4] = {64 / 255.0f, 128 / 255.0f, 191 / 255.0f, 1};
const char* const kWrittenOut = "the loop written out";
// Four additions of 0.25 give 1, the same sum the `for`, `while` and `[unroll]` rows expect from
// their loops, so all three rows can share this shader.
const Shader kLoopWrittenOut = {
    nullptr, "BODY float s = 0; s += 0.25; s += 0.25; s += 0.25; s += 0.25; return float4(s, 0, 0, 1); }", {1, 0, 0, 1}};

// For a construct with a single number as its result. Verdict compares all four channels, so the
// shader text passed here has to return 0, 0, 1 in the other three.
Shader One(const char* value, float expected) {
    return {nullptr, value, {expected, 0, 0, 1}};
}

// The rows in the order they are printed, built on the first call. Each shader text follows
// kPrelude directly, and BODY expands to the opening of `main`, brace included, so a text closes
// one brace more than it visibly opens. Macros and functions of its own must stand before BODY, or
// they would land inside `main`.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"`step(a, x)`", {{nullptr, "BODY return float4(step(0.5, 0.75), step(0.5, 0.25), 0, 1); }", {1, 0, 0, 1}}},
         "`(float)(x >= a)`",
         {nullptr, "BODY return float4((float)(0.75 >= 0.5), (float)(0.25 >= 0.5), 0, 1); }", {1, 0, 0, 1}}},
        {"`smoothstep(a, b, x)`",
         {{nullptr, "BODY return float4(smoothstep(0.0, 1.0, 0.5), smoothstep(0.0, 1.0, 0.25), 0, 1); }",
           {0.5f, 0.15625f, 0, 1}}},
         "`t = saturate((x - a) / (b - a)); t * t * (3 - 2 * t)`",
         {nullptr, "BODY float t = saturate((0.25 - 0.0) / (1.0 - 0.0)); return float4(0.5, t * t * (3 - 2 * t), 0, 1); }",
          {0.5f, 0.15625f, 0, 1}}},
        {"`sqrt(x)`", {One("BODY return float4(sqrt(0.25), 0, 0, 1); }", 0.5f)}, "`pow(x, 0.5)`",
         One("BODY return float4(pow(0.25, 0.5), 0, 0, 1); }", 0.5f)},
        {"`rsqrt(x)`", {One("BODY return float4(rsqrt(4.0), 0, 0, 1); }", 0.5f)}, "`1 / pow(x, 0.5)`",
         One("BODY return float4(1.0 / pow(4.0, 0.5), 0, 0, 1); }", 0.5f)},
        {"`frac(x)`", {One("BODY return float4(frac(1.25), 0, 0, 1); }", 0.25f)}, "`x - floor(x)`",
         One("BODY return float4(1.25 - floor(1.25), 0, 0, 1); }", 0.25f)},
        {"`ceil(x)`", {One("BODY return float4(ceil(0.25), 0, 0, 1); }", 1)}, "`-floor(-x)`",
         One("BODY return float4(-floor(-0.25), 0, 0, 1); }", 1)},
        {"`fmod(x, y)`", {One("BODY return float4(fmod(1.25, 1.0), 0, 0, 1); }", 0.25f)},
         "`x - y * floor(x / y)` (the same for x, y > 0)", One("BODY return float4(1.25 - 1.0 * floor(1.25 / 1.0), 0, 0, 1); }", 0.25f)},
        {"`exp(x)`", {One("BODY return float4(exp(1.0) / 4, 0, 0, 1); }", 0.679570457f)}, "`pow(2.7182818, x)`",
         One("BODY return float4(pow(2.7182818, 1.0) / 4, 0, 0, 1); }", 0.679570457f)},
        {"`exp2(x)`", {One("BODY return float4(exp2(2.0) / 4, 0, 0, 1); }", 1)}, "`pow(2.0, x)`",
         One("BODY return float4(pow(2.0, 2.0) / 4, 0, 0, 1); }", 1)},
        {"`sign(x)`", {{nullptr, "BODY return float4(sign(-2.0), sign(3.0), 0, 1); }", {-1, 1, 0, 1}}},
         "`(float)(x > 0) - (float)(x < 0)`",
         {nullptr, "BODY return float4((float)(-2.0 > 0) - (float)(-2.0 < 0), (float)(3.0 > 0) - (float)(3.0 < 0), 0, 1); }",
          {-1, 1, 0, 1}}},
        {"`distance(a, b)`", {One("BODY return float4(distance(float2(0, 0), float2(3, 4)), 0, 0, 1); }", 5)},
         "`length(a - b)`", One("BODY return float4(length(float2(0, 0) - float2(3, 4)), 0, 0, 1); }", 5)},
        {"`reflect(v, n)`", {One("BODY return float4(reflect(float2(1, -1), float2(0, 1)).y, 0, 0, 1); }", 1)},
         "`v - 2 * dot(v, n) * n`",
         One("BODY float2 v = float2(1, -1), n = float2(0, 1); return float4((v - 2 * dot(v, n) * n).y, 0, 0, 1); }", 1)},
        {"`mad(a, b, c)`", {One("BODY return float4(mad(0.25, 2.0, 0.25), 0, 0, 1); }", 0.75f)}, "`a * b + c`",
         One("BODY return float4(0.25 * 2.0 + 0.25, 0, 0, 1); }", 0.75f)},
        {"`sin(x)`, `cos(x)`",
         {{nullptr, "BODY return float4(sin(0.5), cos(0.5), 0, 1); }", {0.479425539f, 0.877582562f, 0, 1}}},
         "the value computed on the CPU, in a constant buffer",
         {nullptr, "BODY return float4(fromCpu.x, fromCpu.y, 0, 1); }", {0.479425539f, 0.877582562f, 0, 1}}},
        {"`tan`, `asin`, `acos`, `atan`, `atan2`, `log`, `log2`, `log10`, `ddx`, `ddy`, `fwidth`, `any`, `all`, "
         "`isnan`, `transpose`, `determinant`, `asfloat`",
         {{"tan", "BODY return float4(tan(0.5), 0, 0, 1); }", {0.546302490f, 0, 0, 1}},
          {"asin", "BODY return float4(asin(0.5), 0, 0, 1); }", {0.523598776f, 0, 0, 1}},
          {"acos", "BODY return float4(acos(0.5), 0, 0, 1); }", {1.047197551f, 0, 0, 1}},
          {"atan", "BODY return float4(atan(1.0), 0, 0, 1); }", {0.785398163f, 0, 0, 1}},
          {"atan2", "BODY return float4(atan2(1.0, 1.0), 0, 0, 1); }", {0.785398163f, 0, 0, 1}},
          {"log", "BODY return float4(log(1.0), 0, 0, 1); }", {0, 0, 0, 1}},
          {"log2", "BODY return float4(log2(4.0) / 2, 0, 0, 1); }", {1, 0, 0, 1}},
          {"log10", "BODY return float4(log10(100.0) / 2, 0, 0, 1); }", {1, 0, 0, 1}},
          {"ddx", "BODY return float4(ddx(uv.x) * 4, 0, 0, 1); }", {1, 0, 0, 1}},
          {"ddy", "BODY return float4(ddy(uv.y) * 4, 0, 0, 1); }", {1, 0, 0, 1}},
          {"fwidth", "BODY return float4(fwidth(uv.x) * 4, 0, 0, 1); }", {1, 0, 0, 1}},
          {"any", "BODY return float4((float)any(float2(0, 1)), 0, 0, 1); }", {1, 0, 0, 1}},
          {"all", "BODY return float4((float)all(float2(0, 1)), 0, 0, 1); }", {0, 0, 0, 1}},
          {"isnan", "BODY return float4((float)isnan(0.5), 0, 0, 1); }", {0, 0, 0, 1}},
          {"transpose", "BODY return float4(transpose(float2x2(1, 2, 3, 4))[0][1] / 3, 0, 0, 1); }", {1, 0, 0, 1}},
          {"determinant", "BODY return float4(determinant(float2x2(1, 2, 3, 4)), 0, 0, 1); }", {-2, 0, 0, 1}},
          {"asfloat", "BODY return float4(asfloat(asuint(0.5)), 0, 0, 1); }", {0.5f, 0, 0, 1}}},
         nullptr,
         {}},
        {"`c ? a : b`", {One("BODY return float4(uv.x < 2.0 ? 1.0 : 0.0, 0, 0, 1); }", 1)}, "`lerp(b, a, (float)c)`",
         One("BODY return float4(lerp(0.0, 1.0, (float)(uv.x < 2.0)), 0, 0, 1); }", 1)},
        {"a `for` loop", {One("BODY float s = 0; for (int i = 0; i < 4; ++i) s += 0.25; return float4(s, 0, 0, 1); }", 1)},
         kWrittenOut, kLoopWrittenOut},
        {"a `while` loop",
         {One("BODY float s = 0; int i = 0; while (i < 4) { s += 0.25; i++; } return float4(s, 0, 0, 1); }", 1)},
         kWrittenOut, kLoopWrittenOut},
        {"a loop adding up samples (a blur)",
         {{nullptr, "BODY float4 s = 0; for (int i = 0; i < 4; ++i) s += picture.Sample(points, uv) * 0.25; return s; }",
           {kTexel[0], kTexel[1], kTexel[2], kTexel[3]}}},
         "the taps written out, or a macro per tap",
         {nullptr,
          "#define TAP(o) picture.Sample(points, uv + (o)) * 0.25\n"
          "BODY return TAP(float2(0, 0)) + TAP(float2(0, 0)) + TAP(float2(0, 0)) + TAP(float2(0, 0)); }",
          {kTexel[0], kTexel[1], kTexel[2], kTexel[3]}}},
        {"`[unroll]` on a loop",
         {One("BODY float s = 0; [unroll] for (int i = 0; i < 4; ++i) s += 0.25; return float4(s, 0, 0, 1); }", 1)},
         kWrittenOut, kLoopWrittenOut},
        {"`break` in a loop",
         {One("BODY float s = 0; for (int i = 0; i < 4; ++i) { if (i == 2) break; s += 0.25; } return float4(s, 0, 0, 1); }",
              0.5f)},
         "the loop written out, an `if` around what may be left out",
         One("BODY float s = 0.25; s += 0.25; if (size.x > 8) { s += 0.25; } return float4(s, 0, 0, 1); }", 0.5f)},
        {"a function of the author's",
         {One("float twice(float v) { return v * 2.0; }\nBODY return float4(twice(0.25), 0, 0, 1); }", 0.5f)},
         "a macro: `#define TWICE(v) ((v) * 2.0)`",
         One("#define TWICE(v) ((v) * 2.0)\nBODY return float4(TWICE(0.25), 0, 0, 1); }", 0.5f)},
        {"a macro handing its argument to another macro (`#define TWICE(v) SCALE(v, 2.0)`)",
         {One("#define SCALE(v, k) ((v) * (k))\n#define TWICE(v) SCALE(v, 2.0)\nBODY return float4(TWICE(0.25), 0, 0, 1); }",
              0.5f)},
         "the inner macro's text written out: `#define TWICE(v) ((v) * 2.0)`",
         One("#define TWICE(v) ((v) * 2.0)\nBODY return float4(TWICE(0.25), 0, 0, 1); }", 0.5f)},
        {"a macro call in another macro's arguments (`MORE(TWICE(x))`)",
         {One("#define TWICE(v) ((v) * 2.0)\n#define MORE(v) ((v) + 1.0)\nBODY return float4(MORE(TWICE(0.25)) / 2, 0, 0, 1); }",
              0.75f)},
         nullptr,
         {}},
        {"`picture.SampleLevel(points, uv, 0)`",
         {{nullptr, "BODY return picture.SampleLevel(points, uv, 0); }", {kTexel[0], kTexel[1], kTexel[2], kTexel[3]}}},
         "`picture.Sample(points, uv)` in a pixel shader, or `picture.Load(int3(x, y, 0))`",
         {nullptr, "BODY return picture.Sample(points, uv); }", {kTexel[0], kTexel[1], kTexel[2], kTexel[3]}}},
        {"`picture.GetDimensions(w, h)`",
         {{nullptr, "BODY uint w, h; picture.GetDimensions(w, h); return float4(w / 8.0, h / 8.0, 0, 1); }",
           {0.5f, 0.25f, 0, 1}}},
         "the size in a constant buffer",
         {nullptr, "BODY return float4(size.x / 8.0, size.y / 8.0, 0, 1); }", {0.5f, 0.25f, 0, 1}}},
        {"`picture.Sample`, `picture.Load`, a constant buffer, `if`",
         {{"Sample", "BODY return picture.Sample(points, uv); }", {kTexel[0], kTexel[1], kTexel[2], kTexel[3]}},
          {"Load", "BODY return picture.Load(int3(1, 1, 0)); }", {kTexel[0], kTexel[1], kTexel[2], kTexel[3]}},
          {"a constant buffer", "BODY return float4(size, 0, 1); }", {4, 2, 0, 1}},
          {"if", "BODY float r = 0; if (uv.x < 2.0) r = 1; return float4(r, 0, 0, 1); }", {1, 0, 0, 1}}},
         nullptr,
         {}},
        {"`abs`, `floor`, `round`, `min`, `max`, `clamp`, `saturate`, `lerp`, `pow`, `dot`, `cross`, `length`, "
         "`normalize`, `mul`",
         {{"abs", "BODY return float4(abs(-0.5), 0, 0, 1); }", {0.5f, 0, 0, 1}},
          {"floor", "BODY return float4(floor(1.5), 0, 0, 1); }", {1, 0, 0, 1}},
          {"round", "BODY return float4(round(1.75), 0, 0, 1); }", {2, 0, 0, 1}},
          {"min", "BODY return float4(min(0.5, 1.0), 0, 0, 1); }", {0.5f, 0, 0, 1}},
          {"max", "BODY return float4(max(0.5, 1.0), 0, 0, 1); }", {1, 0, 0, 1}},
          {"clamp", "BODY return float4(clamp(2.0, 0.0, 1.0), 0, 0, 1); }", {1, 0, 0, 1}},
          {"saturate", "BODY return float4(saturate(1.5), 0, 0, 1); }", {1, 0, 0, 1}},
          {"lerp", "BODY return float4(lerp(0.0, 1.0, 0.25), 0, 0, 1); }", {0.25f, 0, 0, 1}},
          {"pow", "BODY return float4(pow(0.5, 2.0), 0, 0, 1); }", {0.25f, 0, 0, 1}},
          {"dot", "BODY return float4(dot(float2(1, 2), float2(3, 4)), 0, 0, 1); }", {11, 0, 0, 1}},
          {"cross", "BODY return float4(cross(float3(1, 0, 0), float3(0, 1, 0)), 1); }", {0, 0, 1, 1}},
          {"length", "BODY return float4(length(float2(3, 4)), 0, 0, 1); }", {5, 0, 0, 1}},
          {"normalize", "BODY return float4(normalize(float2(0, 2)), 0, 1); }", {0, 1, 0, 1}},
          {"mul", "BODY return float4(mul(float2x2(1, 2, 3, 4), float2(1, 1)), 0, 1); }", {3, 7, 0, 1}}},
         nullptr,
         {}},
    };
    return rows;
}

// What all draws share. Make fills it once, and main stops when Make returns false, so Draw and
// Verdict use these pointers without checking them, apart from `poison`.
struct Gpu {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* rtv = nullptr;
    // A copy of `target` that the CPU can map. A render target in default usage cannot be mapped
    // for reading, so Draw copies the pixels here first.
    ID3D11Texture2D* staging = nullptr;
    ID3D11ShaderResourceView* picture = nullptr;
    ID3D11SamplerState* sampler = nullptr;
    ID3D11Buffer* sizes = nullptr;
    ID3D11Buffer* triangle = nullptr;
    ID3D11InputLayout* layout = nullptr;
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* poison = nullptr;
    bool verbose = false;  // says on stderr how often each shader drew right
};

// Compiles the function `main` for the given target and returns an empty string on success, the
// compiler's text on failure. On success the caller owns `*code` and must release it.
std::string Compile(const std::string& source, const char* target, ID3DBlob** code) {
    ID3DBlob* errors = nullptr;
    const HRESULT hr =
        D3DCompile(source.data(), source.size(), "shader", nullptr, nullptr, "main", target, 0, 0, code, &errors);
    std::string said;
    if (errors) {
        // The blob holds the message and its length; it need not end in a NUL.
        said.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        errors->Release();
    }
    // Warnings arrive in the same blob as errors. They are dropped here, because callers take any
    // text at all to mean that the shader was refused.
    if (SUCCEEDED(hr)) return std::string();
    // A failure needs some text: an empty answer would read as success, and the caller would go on
    // to use a blob that was never made.
    if (said.empty()) said = "failed without a message";
    return said;
}

// Builds everything Draw needs and stops at the first step that fails. The device comes first
// because it creates all the rest, and the vertex shader comes before the input layout, which is
// checked against its bytecode.
bool Make(Gpu& g) {
    // The only level asked for, since shader model 5 (`vs_5_0` and `ps_5_0`) needs feature level
    // 11_0. A device that offers less makes creation fail instead of falling back to a lower
    // level.
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                 &g.device, nullptr, &g.context)))
        return false;
    // Float channels keep results outside 0 to 1 as they are. The table expects values such as -2
    // from `determinant` and 11 from `dot`, which a UNORM target would clamp.
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    if (FAILED(g.device->CreateTexture2D(&desc, nullptr, &g.target)) ||
        FAILED(g.device->CreateRenderTargetView(g.target, nullptr, &g.rtv)))
        return false;
    // The same description is used again, so size and format match the target as CopyResource
    // requires. A staging texture may have no bind flags, so the render target flag has to be
    // cleared first.
    desc.BindFlags = 0;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (FAILED(g.device->CreateTexture2D(&desc, nullptr, &g.staging))) return false;

    // 4 x 2 texels of 4 bytes each, 16 bytes to a row. All texels are equal, so a sampling row
    // tests whether the construct works at all, and its expected pixel does not depend on the
    // coordinate used.
    unsigned char texels[4 * 2 * 4];
    for (int i = 0; i < 8; ++i) {
        texels[i * 4 + 0] = 64;
        texels[i * 4 + 1] = 128;
        texels[i * 4 + 2] = 191;
        texels[i * 4 + 3] = 255;
    }
    D3D11_TEXTURE2D_DESC pictureDesc = {};
    pictureDesc.Width = 4;
    pictureDesc.Height = 2;
    pictureDesc.MipLevels = pictureDesc.ArraySize = 1;
    pictureDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    pictureDesc.SampleDesc.Count = 1;
    pictureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    const D3D11_SUBRESOURCE_DATA initial = {texels, 16, 0};
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(g.device->CreateTexture2D(&pictureDesc, &initial, &texture))) return false;
    const HRESULT viewMade = g.device->CreateShaderResourceView(texture, nullptr, &g.picture);
    // The view holds its own reference to the texture, so this one can go. It is released before
    // the result is checked, so that both outcomes pass through it.
    texture->Release();
    if (FAILED(viewMade)) return false;

    D3D11_SAMPLER_DESC sampler = {};
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    if (FAILED(g.device->CreateSamplerState(&sampler, &g.sampler))) return false;
    // Laid out as the cbuffer in kPrelude: `size` and `unused` fill the first 16-byte register and
    // `fromCpu` the second. The total of 32 bytes meets the rule that a constant buffer's size is
    // a multiple of 16. Changing the cbuffer means changing this array in step.
    const float sizes[8] = {4, 2, 0, 0, std::sin(0.5f), std::cos(0.5f), 0, 0};
    D3D11_BUFFER_DESC constants = {sizeof sizes, D3D11_USAGE_IMMUTABLE, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA sizesData = {sizes, 0, 0};
    if (FAILED(g.device->CreateBuffer(&constants, &sizesData, &g.sizes))) return false;
    // One triangle over the whole target.
    const float corners[6] = {-1, -1, -1, 3, 3, -1};
    // The corners are (-1, -1), (-1, 3) and (3, -1). The long edge runs along x + y = 2 and so
    // just touches (1, 1), the far corner of clip space, which leaves the whole square covered.
    // They go clockwise, which the default rasterizer state takes as front-facing; the other order
    // would be culled and leave only the clear colour.
    D3D11_BUFFER_DESC vertices = {sizeof corners, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA cornersData = {corners, 0, 0};
    if (FAILED(g.device->CreateBuffer(&vertices, &cornersData, &g.triangle))) return false;
    ID3DBlob* code = nullptr;
    const std::string said =
        Compile("float4 main(float2 p : POSITION) : SV_Position { return float4(p, 0, 1); }", "vs_5_0", &code);
    if (!said.empty()) {
        std::fprintf(stderr, "the vertex shader did not compile: %s\n", said.c_str());
        return false;
    }
    const D3D11_INPUT_ELEMENT_DESC element = {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    // The input layout is validated against the input signature inside the vertex shader's
    // bytecode, so the blob has to outlive both calls and is released only after them.
    const bool made = SUCCEEDED(g.device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                                             &g.vertex)) &&
                      SUCCEEDED(g.device->CreateInputLayout(&element, 1, code->GetBufferPointer(),
                                                            code->GetBufferSize(), &g.layout));
    code->Release();
    if (!made) return false;
    // Fills several registers with large numbers that differ by channel. At the pixel read back,
    // where `uv` is 0.375, the first channel of `a` is 7.375, of `b` 57.39 and of `c` about
    // 418.26. Using `uv` makes the values depend on the pixel, so they cannot be folded into one
    // constant.
    const std::string poison = std::string(kPrelude) +
                               "BODY float4 a = float4(7, 11, 13, 17) + uv.xyxy; float4 b = a * a + 3; float4 c = b * a - 5; "
                               "float4 d = c * b + a; float4 e = d * 0.5 + c; return a + b + c + d + e; }";
    ID3DBlob* poisonCode = nullptr;
    if (!Compile(poison, "ps_5_0", &poisonCode).empty()) return false;
    const bool poisonMade = SUCCEEDED(
        g.device->CreatePixelShader(poisonCode->GetBufferPointer(), poisonCode->GetBufferSize(), nullptr, &g.poison));
    poisonCode->Release();
    return poisonMade;
}

// Draws with the pixel shader and reads back the pixel at (1, 1); false when
// the GPU did not answer in time.
bool Draw(Gpu& g, ID3D11PixelShader* shader, float pixel[4]) {
    // A draw that writes nothing leaves this colour in the pixel, so it counts as wrong and cannot
    // pass on what the previous draw left there.
    const float clear[4] = {-7, -7, -7, -7};  // what no shader in the table writes
    g.context->ClearRenderTargetView(g.rtv, clear);
    g.context->OMSetRenderTargets(1, &g.rtv, nullptr);
    const D3D11_VIEWPORT viewport = {0, 0, 4, 4, 0, 1};
    g.context->RSSetViewports(1, &viewport);
    // Each vertex is two floats, 8 bytes, as the input layout's R32G32_FLOAT element describes it.
    const UINT stride = 8, offset = 0;
    g.context->IASetVertexBuffers(0, 1, &g.triangle, &stride, &offset);
    g.context->IASetInputLayout(g.layout);
    g.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    g.context->VSSetShader(g.vertex, nullptr, 0);
    g.context->PSSetShader(shader, nullptr, 0);
    g.context->PSSetShaderResources(0, 1, &g.picture);
    g.context->PSSetSamplers(0, 1, &g.sampler);
    g.context->PSSetConstantBuffers(0, 1, &g.sizes);
    g.context->Draw(3, 0);
    g.context->CopyResource(g.staging, g.target);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // The limit is 30 seconds for each draw, so a shader that hangs the GPU ends in a verdict and
    // not in a program that never returns.
    const ULONGLONG deadline = GetTickCount64() + 30000;
    HRESULT hr;
    // With DO_NOT_WAIT, Map returns at once while the copy is still pending, which lets the loop
    // watch the clock. Map is tried before the time is checked, so it runs at least once. After a
    // timeout `hr` still holds DXGI_ERROR_WAS_STILL_DRAWING, a failure code, so the check below
    // catches that case too.
    while ((hr = g.context->Map(g.staging, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped)) ==
               DXGI_ERROR_WAS_STILL_DRAWING &&
           GetTickCount64() < deadline)
        Sleep(1);
    if (FAILED(hr)) return false;
    // One row down and one pixel across: RowPitch bytes, then the 16 bytes of a four-float pixel.
    // The driver chooses RowPitch, which may be more than the 64 bytes of pixels in a row, so it
    // must not be computed from the width. The copy has to happen before Unmap, which ends the
    // pointer's life.
    std::memcpy(pixel, static_cast<const unsigned char*>(mapped.pData) + mapped.RowPitch + 16, 16);
    g.context->Unmap(g.staging, 0);
    return true;
}

std::string Numbers(const float v[4]) {
    char text[96];
    std::snprintf(text, sizeof text, "%g, %g, %g, %g", v[0], v[1], v[2], v[3]);
    return text;
}

// The compiler's first message, without the file and position before it.
std::string FirstMessage(const std::string& said) {
    // For example, `shader(6,3): error X3004: undeclared identifier 'v'.` is first cut to begin at
    // "error", then loses everything up to the colon at index 11, and last its full stop, leaving
    // `undeclared identifier 'v'`. Text without a newline is taken whole.
    std::string line = said.substr(0, said.find('\n'));
    const std::size_t error = line.find("error");
    if (error != std::string::npos) line = line.substr(error);
    const std::size_t colon = line.find(": ");
    // Only a colon near the start is taken as the end of an error code. One further along belongs
    // to the message itself, and cutting there would lose its beginning.
    if (colon != std::string::npos && colon < 16) line = line.substr(colon + 2);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '.')) line.pop_back();
    std::string out;
    // A `|` would end the Markdown table cell and a backtick would open a code span, so both are
    // swapped for harmless characters.
    for (char c : line) out += c == '|' ? '/' : c == '`' ? '\'' : c;
    return out;
}

// Loops under Wine draw right on some draws and wrong on others, so every
// shader is compiled and drawn several times; "right" is right every time.
constexpr int kCompiles = 4, kDrawsEach = 4;

// Gives one shader its cell in the table after 4 compiles with 4 draws each, 16 comparisons in
// all. A refusal, or a draw without an answer, ends it at once. RowVerdict compares the result
// with the exact word "right" and searches refusals for "is not defined", so these texts are more
// than display.
std::string Verdict(Gpu& g, const Shader& shader) {
    int right = 0, wrong = 0;
    std::string firstWrong;
    for (int c = 0; c < kCompiles; ++c) {
        ID3DBlob* code = nullptr;
        const std::string said = Compile(std::string(kPrelude) + shader.code, "ps_5_0", &code);
        if (!said.empty()) return "refused: \"" + FirstMessage(said) + "\"";
        ID3D11PixelShader* made = nullptr;
        const HRESULT hr = g.device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &made);
        // The shader object no longer needs the blob once CreatePixelShader has returned, and
        // releasing it here covers the failing path as well.
        code->Release();
        if (FAILED(hr)) return "compiles; CreatePixelShader refuses it";
        for (int d = 0; d < kDrawsEach; ++d) {
            float pixel[4] = {};
            // A shader that leaves other numbers in the GPU's registers goes
            // first: a shader that reads a register it never wrote (what
            // Wine's loops do) then draws wrong every time, not only after
            // shaders that happened to leave zeros.
            float unused[4];
            // The result is ignored on purpose: only the registers it leaves behind matter. Its
            // pixel cannot be mistaken for the tested shader's, because each Draw clears the
            // target first.
            if (g.poison) Draw(g, g.poison, unused);
            if (!Draw(g, made, pixel)) {
                made->Release();
                return "compiles; the GPU did not answer";
            }
            bool same = true;
            // An absolute tolerance for each channel: with 0.5 expected, 0.502 passes and 0.504
            // does not. A NaN fails, since any comparison with it is false.
            for (int k = 0; k < 4; ++k) same &= std::fabs(pixel[k] - shader.expected[k]) <= 3e-3f;
            if (same) {
                ++right;
            } else if (++wrong == 1) {
                firstWrong = Numbers(pixel);
            }
        }
        made->Release();
    }
    if (g.verbose) std::fprintf(stderr, "  right %d, wrong %d (first wrong %s)\n", right, wrong, firstWrong.c_str());
    // One wrong draw of the 16 is enough to lose "right", so a construct that works only some of
    // the time is not recommended.
    if (!wrong) return "right";
    return "compiles, draws wrong";
}
// Several shaders on one row: one word when they agree, else each named.
std::string RowVerdict(Gpu& g, const std::vector<Shader>& shaders) {
    // A single shader's verdict stands alone, without a name in front, which is why its `name` is
    // never read.
    if (shaders.size() == 1) return Verdict(g, shaders.front());
    std::vector<std::string> verdicts;
    bool allRight = true, allUndefined = true;
    for (const Shader& shader : shaders) {
        verdicts.push_back(Verdict(g, shader));
        allRight &= verdicts.back() == "right";
        // Depends on the compiler's own wording, which FirstMessage passes on. If that changes,
        // the row falls back to the long form that names each shader.
        allUndefined &= verdicts.back().find("is not defined") != std::string::npos;
    }
    if (allRight) return "right";
    // Names no function, because the row's first column already lists them.
    if (allUndefined) return "each refused: \"Function ... is not defined\"";
    std::string out;
    for (std::size_t i = 0; i < shaders.size(); ++i)
        out += std::string(i ? "; " : "") + shaders[i].name + ": " + verdicts[i];
    return out;
}
}  // namespace

// Without arguments it prints the table; with arguments it treats each one as a shader to try. The
// exit code is 2 when Direct3D could not be set up and 0 otherwise, whatever the verdicts say, so
// a changed verdict shows only in the printed text.
int main(int argc, char** argv) {
    Gpu g;
    if (!Make(g)) {
        std::fprintf(stderr, "shader_table: no Direct3D 11 device, target or vertex shader could be made\n");
        return 2;
    }
    // A shader of one's own to try: its verdict, and how often it drew right.
    g.verbose = argc > 1;
    for (int i = 1; i < argc; ++i) {
        // The argument is HLSL in the form the table uses, beginning with BODY. What it ought to
        // draw is not known here, so the pixel it did draw is the useful part, shown on stderr as
        // the first wrong one: `BODY return float4(0.5, 0, 0, 1); }` drawn properly reports 0.5,
        // 0, 0, 1.
        Shader probe = {nullptr, argv[i], {-9, -9, -9, -9}};
        std::printf("%s\n  %s\n", argv[i], Verdict(g, probe).c_str());
    }
    if (argc > 1) return 0;
    std::printf("| construct | as written | the form that works | that form |\n");
    std::printf("|---|---|---|---|\n");
    // The strings behind the c_str() calls are temporaries that live until printf returns, so they
    // must stay inside this one expression. A row without a workaround gets "-" in both of its
    // last columns, and its empty shader is never compiled.
    for (const Row& row : Rows())
        std::printf("| %s | %s | %s | %s |\n", row.construct, RowVerdict(g, row.asWritten).c_str(),
                    row.workaroundText ? row.workaroundText : "-",
                    row.workaroundText ? Verdict(g, row.workaround).c_str() : "-");
    std::fflush(stdout);
    return 0;
}
