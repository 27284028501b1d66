// A block whose shaders were compiled when it was built: it creates them from
// the bytecode arrays the build made, links no shader compiler, and so draws
// the same wherever it is loaded. Vertical stripes of a tint, half and full.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <d3d11.h>

#include "block/BlockExports.h"
#include "stripes_ps.h"  // kStripesPixelShader, made at build time
#include "stripes_vs.h"  // kStripesVertexShader

namespace {
// Values of one block instance. The setter keeps tint within 0 to 1 and stripes within 1 to 16, so
// new defaults must fit those ranges too.
struct Document {
    float tint[4] = {0.4f, 0.8f, 0.8f, 1.0f};
    float stripes = 4.0f;
};
// Keyed by handle. Handles start at 1 while g_current starts at 0, so nothing is current until a
// handle has been selected.
std::map<int, Document> g_documents;
int g_current = 0;
int g_nextHandle = 1;
ID3D11VertexShader* g_vs = nullptr;
ID3D11PixelShader* g_ps = nullptr;
ID3D11InputLayout* g_layout = nullptr;
ID3D11Buffer* g_triangle = nullptr;
ID3D11Buffer* g_constants = nullptr;

// Looks the handle up on each call, so a released or unknown one gives null rather than a stale
// pointer.
Document* Current() {
    auto it = g_documents.find(g_current);
    return it == g_documents.end() ? nullptr : &it->second;
}
// Nulling the pointer makes a repeated release harmless and lets a partly failed initialisation be
// cleaned up the same way.
template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}
// Cuts longer text to fit. The caller's buffer must hold kBlockTextBufferSize bytes; the constant
// 1 lets getters return this call directly.
int Write(char* out, const char* text) {
    std::snprintf(out, kBlockTextBufferSize, "%s", text);
    return 1;
}
}  // namespace

MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }
MORVANE_EXPORT int MorvaneLoadQVB(const char*) { return 1; }
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext*) {
    device->CreateVertexShader(kStripesVertexShader, sizeof kStripesVertexShader, nullptr, &g_vs);
    device->CreatePixelShader(kStripesPixelShader, sizeof kStripesPixelShader, nullptr, &g_ps);
    const D3D11_INPUT_ELEMENT_DESC element = {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    // The layout is matched against the vertex shader's input signature, hence the same bytecode
    // again.
    device->CreateInputLayout(&element, 1, kStripesVertexShader, sizeof kStripesVertexShader, &g_layout);
    // As x, y pairs, the long edge from (-1, 3) to (3, -1) passes through (1, 1), so the square
    // from -1 to 1 is fully covered.
    const float corners[] = {-1, -1, -1, 3, 3, -1};  // one triangle over the whole target
    const D3D11_BUFFER_DESC vertices = {sizeof corners, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA data = {corners, 0, 0};
    device->CreateBuffer(&vertices, &data, &g_triangle);
    // Holds the eight floats written for each frame; a constant buffer's size must be a multiple
    // of 16.
    const D3D11_BUFFER_DESC constants = {32, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    device->CreateBuffer(&constants, nullptr, &g_constants);
    return g_vs && g_ps && g_layout && g_triangle && g_constants ? 1 : 0;
}
// g_nextHandle is not reset, so handles given out after a new initialisation differ from the
// earlier ones.
MORVANE_EXPORT void MorvaneRelease() {
    g_documents.clear();
    Release(g_constants);
    Release(g_triangle);
    Release(g_layout);
    Release(g_ps);
    Release(g_vs);
}
MORVANE_EXPORT int MorvaneInitialiseQVB() {
    g_documents[g_nextHandle] = Document();
    return g_nextHandle++;
}
// Releasing the current document leaves g_current as it is; drawing and value access then return 0
// until a live handle is selected.
MORVANE_EXPORT int MorvaneReleaseQVBInstance(int handle) { return g_documents.erase(handle) ? 1 : 0; }
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int handle) { g_current = handle; }

MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D* target, ID3D11RenderTargetView* rtv) {
    Document* d = Current();
    if (!d || !rtv || !target || !g_ps) return 0;
    ID3D11Device* device = nullptr;
    // GetDevice and GetImmediateContext each add a reference. The device's is dropped once the
    // context is fetched, the context's after the draw.
    rtv->GetDevice(&device);
    ID3D11DeviceContext* context = nullptr;
    device->GetImmediateContext(&context);
    device->Release();
    D3D11_TEXTURE2D_DESC size = {};
    target->GetDesc(&size);
    const D3D11_VIEWPORT viewport = {0, 0, static_cast<float>(size.Width), static_cast<float>(size.Height), 0, 1};
    const float constants[8] = {d->tint[0], d->tint[1], d->tint[2], d->tint[3],
                                d->stripes, static_cast<float>(size.Width), 0, 0};
    context->UpdateSubresource(g_constants, 0, nullptr, constants, 0, 0);
    context->OMSetRenderTargets(1, &rtv, nullptr);
    // The immediate context keeps state between users, so everything this draw depends on is set
    // here instead of inherited.
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    context->OMSetDepthStencilState(nullptr, 0);
    // Default rasterizer state culls back faces; the corners are listed clockwise with y up, which
    // counts as front-facing.
    context->RSSetState(nullptr);
    context->RSSetViewports(1, &viewport);
    // Two floats per vertex, matching the R32G32 element of the input layout.
    const UINT stride = 8, offset = 0;
    context->IASetInputLayout(g_layout);
    context->IASetVertexBuffers(0, 1, &g_triangle, &stride, &offset);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(g_vs, nullptr, 0);
    context->PSSetShader(g_ps, nullptr, 0);
    context->PSSetConstantBuffers(0, 1, &g_constants);
    context->Draw(3, 0);
    context->Release();
    return 1;
}

MORVANE_EXPORT int MorvaneGetNumProperties() { return 2; }
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    return index == 0 ? Write(out, "tint") : index == 1 ? Write(out, "stripes") : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char* id) {
    // Here and in the other by-id functions that compare ids, anything but "tint" is treated as
    // stripes.
    return Write(out, std::strcmp(id, "tint") == 0 ? "Tint" : "Stripes");
}
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char*) { return Write(out, "Stripes"); }
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char* id) {
    return Write(out, std::strcmp(id, "tint") == 0 ? "colour" : "float");
}
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char*, const char*) { return 0; }
// These limits repeat the ones the setter clamps to, so change both together.
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    const bool tint = std::strcmp(id, "tint") == 0;
    *minimum = tint ? 0.0f : 1.0f;
    *maximum = tint ? 1.0f : 16.0f;
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char* id) {
    const Document* d = Current();
    if (!d) return 0;
    char text[96];
    if (std::strcmp(id, "tint") == 0)
        std::snprintf(text, sizeof text, "%.4f, %.4f, %.4f, %.4f", d->tint[0], d->tint[1], d->tint[2], d->tint[3]);
    else
        std::snprintf(text, sizeof text, "%.4f", d->stripes);
    return Write(out, text);
}
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char* value, const char* id) {
    Document* d = Current();
    if (!d || !value) return 0;
    // Parsed aside first, so text that fails to parse leaves the document unchanged.
    float v[4] = {};
    if (std::strcmp(id, "tint") == 0) {
        if (std::sscanf(value, "%f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3]) != 4) return 0;
        // "1.5, -1, inf, 0.5" is stored as 1, 0, 0, 0.5: infinity becomes 0, not the upper limit.
        for (int i = 0; i < 4; ++i) d->tint[i] = std::isfinite(v[i]) ? std::fmin(1.0f, std::fmax(0.0f, v[i])) : 0.0f;
        return 1;
    }
    // Unlike a tint component, a non-finite count is refused and the old one stays. Finite values
    // are clamped: "40" gives 16, "0" gives 1.
    if (std::sscanf(value, "%f", &v[0]) != 1 || !std::isfinite(v[0])) return 0;
    d->stripes = std::fmin(16.0f, std::fmax(1.0f, v[0]));
    return 1;
}
