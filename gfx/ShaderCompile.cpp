/*
 * Turns HLSL source into shader objects in two steps. Compile produces bytecode, or text saying
 * why not, and the vertex and pixel functions pass that bytecode to the device. They release it
 * whether or not the device accepts it. The full-screen variant is the vertex path with a built-in
 * source.
 */
#include "gfx/ShaderCompile.h"

#include <d3dcompiler.h>

namespace {
bool Compile(const char* source, std::size_t size, const char* name, const char* entry, const char* target, ID3DBlob** code,
             std::string* errors) {
    ID3DBlob* complaint = nullptr;
    const HRESULT hr = D3DCompile(source, size, name, nullptr, nullptr, entry, target, 0, 0, code, &complaint);
    // The compiler can send warnings along with success, so `errors` may hold text even when the
    // result is true.
    if (complaint) {
        errors->assign(static_cast<const char*>(complaint->GetBufferPointer()), complaint->GetBufferSize());
        complaint->Release();
    }
    if (SUCCEEDED(hr) && *code) return true;
    // Used only when there is no text yet, so the compiler's own message is kept.
    if (errors->empty()) *errors = "D3DCompile failed with HRESULT " + std::to_string(static_cast<long>(hr));
    return false;
}
}  // namespace

bool MakeVertexShader(ID3D11Device* device, const char* source, std::size_t size, const char* name, const char* entry,
                      ID3D11VertexShader** shader, std::string* errors) {
    ID3DBlob* code = nullptr;
    bool made = Compile(source, size, name, entry, "vs_4_0", &code, errors);
    // On refusal the output is set to null, so a caller's SafeRelease on it does nothing.
    if (made && FAILED(device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, shader))) {
        *shader = nullptr;
        *errors = "the device refused the vertex shader";
        made = false;
    }
    // The bytecode is needed only while the shader is created, and may exist even after a failure.
    if (code) code->Release();
    return made;
}

bool MakeFullScreenVertexShader(ID3D11Device* device, ID3D11VertexShader** shader, std::string* errors) {
    // Ids 0, 1 and 2 give uv 0,0, then 2,0, then 0,2, and positions -1,1, then 3,1, then -1,-3.
    // The triangle reaches past the viewport, and the part left after clipping has uv from 0 to 1.
    static const char kSource[] = R"(
struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
V vs(uint id : SV_VertexID) {
    V o;
    float2 p = float2((id << 1) & 2, id & 2);
    o.pos = float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
    o.uv = p;
    return o;
}
)";
    return MakeVertexShader(device, kSource, sizeof kSource - 1, "full-screen", "vs", shader, errors);
}

bool MakePixelShader(ID3D11Device* device, const char* source, std::size_t size, const char* name, const char* entry,
                     ID3D11PixelShader** shader, std::string* errors) {
    ID3DBlob* code = nullptr;
    bool made = Compile(source, size, name, entry, "ps_4_0", &code, errors);
    if (made && FAILED(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, shader))) {
        *shader = nullptr;
        *errors = "the device refused the pixel shader";
        made = false;
    }
    if (code) code->Release();
    return made;
}
