// A careful little block, built once as it is and once per fault with one
// FAULT_... definition, so the checker can be shown each fault on its own.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <windows.h>
#include <d3d11.h>

#include "block/BlockExports.h"

namespace {
// One document's settings, held in g_documents under the handle given to the host. The defaults
// already satisfy the limits that MorvaneSetPropertyValueById puts on new values: mode is a
// position in "Calm, Busy, Wild", so 1 is Busy, and layer is a position in "One, Two".
struct Document {
    float speed = 0.5f;
    float tint[4] = {0.2f, 0.6f, 0.9f, 1.0f};
    int mode = 1;
    int layer = 0;
    char label[1024] = "fine";
};
std::map<int, Document> g_documents;
// Handles start at 1, so 0 names no document: until the host selects one, Current() gives null and
// rendering returns 0.
int g_current = 0;
int g_next = 1;
ID3D11DeviceContext* g_context = nullptr;
#ifdef FAULT_KEEPS_TEXTURE
ID3D11Texture2D* g_kept = nullptr;
#endif
BlockLogCallbackFn g_log = nullptr;

// The position of an id here is its number everywhere else: types[] and the switches in the value
// getter and setter rely on this order, with 1 for "speed" and 4 for "label". A new id must be
// added to all of them and to kCount.
const char* const kIds[] = {"layerlayerlayer", "speed", "tint", "mode", "label"};
constexpr int kCount = 5;
#ifdef FAULT_DUPLICATE_LAYER_GUIDS
const char* const kGuids[] = {"{layer-one}", "{layer-one}"};
#else
const char* const kGuids[] = {"{layer-one}", "{layer-two}"};
#endif

// Null when the selected handle names no document. The pointer survives later calls of
// MorvaneInitialiseQVB, as a map does not move its entries on insertion, but not MorvaneRelease,
// which clears the map.
Document* Current() {
    auto it = g_documents.find(g_current);
    return it == g_documents.end() ? nullptr : &it->second;
}
int Index(const char* id) {
    for (int i = 0; i < kCount; ++i)
        if (id && std::strcmp(id, kIds[i]) == 0) return i;
    return -1;
}
// Cuts the text to size - 1 characters and a NUL. It returns 1 even when it cut, so a getter can
// hand its result straight to the host as success.
int Write(char* out, std::size_t size, const char* text) {
    std::snprintf(out, size, "%s", text);
    return 1;
}

// A bar below row 12 that every control moves, tints or stretches, so each
// control changes the picture (the checker looks for ones that do not) and
// the frame is not one flat colour. Rows 0 to 11 keep the tint alone: the
// golden tests read pixels there.
void DrawMarker(ID3D11Texture2D* texture, const Document& d) {
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    const bool bgra = desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM || desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
    const bool rgba = desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM || desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    if (!bgra && !rgba) return;
#ifdef FAULT_DEAD_CONTROL
    if (d.mode == 2) return;  // "Wild" forgets to draw its part
    const float speed = 0.5f;  // "speed" is read nowhere
#else
    const float speed = d.speed;
#endif
    // Speed 0 to 10 maps to columns 12 to 52 and the default 0.5 to column 14. The fraction is
    // dropped, so a step below 0.25 may leave the bar where it was. The clamp keeps the conversion
    // to unsigned in range, since the setter accepts finite speeds outside 0 to 10.
    const unsigned x = 12 + static_cast<unsigned>(std::fmin(std::fmax(speed, 0.0f), 10.0f) * 4.0f);
    // Modes 0, 1 and 2 start at rows 12, 15 and 18; the bar is two rows high, so no two modes
    // share a row.
    const unsigned y = 12 + static_cast<unsigned>(d.mode) * 3u;
    // From 8 to 23 pixels: "fine" gives 12. Labels whose lengths differ by 16 give the same width.
    const unsigned width = 8 + static_cast<unsigned>(std::strlen(d.label) % 16);
    // The update must stay inside the texture. With the default settings it needs 26 columns and
    // 17 rows; a smaller target gets no bar.
    if (desc.Width < x + width || desc.Height < y + 2) return;
    const unsigned char level = d.layer ? 255 : 128;
    // Two rows of at most 24 pixels at 4 bytes each. The widest bar is 23 pixels, 184 of the 192
    // bytes, so a larger modulus above needs a larger array.
    unsigned char row[2 * 24 * 4];
    for (unsigned i = 0; i < width * 2; ++i) {
        unsigned char* p = row + i * 4;
        p[0] = bgra ? 0 : level;
        p[1] = 255;
        p[2] = bgra ? level : 0;
        p[3] = 255;
    }
    // Right and bottom are exclusive. The two rows lie packed in the array, so the row pitch is
    // width * 4 and not the array's 24 pixels.
    const D3D11_BOX box = {x, y, 0, x + width, y + 2, 1};
    g_context->UpdateSubresource(texture, 0, &box, row, width * 4, width * 8);
}
}  // namespace

#ifndef FAULT_NO_CREATE
MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }
#endif
// g_next and g_current are kept, so a document made after this gets a fresh handle and the old
// selection finds nothing.
MORVANE_EXPORT void MorvaneRelease() {
    g_documents.clear();
    g_context = nullptr;
}
MORVANE_EXPORT void MorvaneSetLogCallbackC(BlockLogCallbackFn callback) {
    g_log = callback;
    if (g_log) g_log(0, 0, "faulty", 0, "faulty block: log callback registered");
}
MORVANE_EXPORT int MorvaneLoadQVB(const char*) {
    if (g_log) g_log(0, 0, "faulty", 0, "faulty block: opening its document");
    return 1;
}
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context) {
    // Kept without a reference of its own, so the host must keep the context alive until
    // MorvaneRelease or the next call here.
    g_context = context;
    return device && context ? 1 : 0;
}
MORVANE_EXPORT int MorvaneInitialiseQVB() {
    g_documents[g_next];
    return g_next++;
}
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int handle) { g_current = handle; }
#if defined(FAULT_KEEPS_STATE)
// Like particles: what has grown only grows with time going forward.
double g_grown = 0.0;
MORVANE_EXPORT void MorvaneSetTime(double, double delta) {
    if (delta > 0) g_grown += delta;
}
#else
MORVANE_EXPORT void MorvaneSetTime(double, double) {}
#endif
#ifdef FAULT_NOT_STILL
int g_renders = 0;  // changes the picture every render, whatever the time
#endif
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv) {
#ifdef FAULT_CRASH_IN_RENDER
    volatile int* nowhere = nullptr;
    *nowhere = 1;
#endif
#ifdef FAULT_HANG_IN_RENDER
    for (;;) Sleep(100);
#endif
#ifdef FAULT_CRASH_AT_4K
    D3D11_TEXTURE2D_DESC desc = {};
    if (texture) texture->GetDesc(&desc);
    if (desc.Width == 4096) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
#endif
#ifdef FAULT_ENDS_PROCESS
    static int renders = 0;
    if (++renders == 10) ExitProcess(0);
#endif
#ifdef FAULT_LEAKS
    // 1 kB a frame, written so its pages are really committed, never freed.
    static int leaked = 0;
    char* lost = new char[1024];
    std::memset(lost, ++leaked % 251, 1024);
#endif
#ifdef FAULT_KEEPS_TEXTURE
    if (texture && !g_kept) {
        texture->AddRef();  // and never released
        g_kept = texture;
    }
#endif
    (void)texture;
    Document* d = Current();
    if (!d || !g_context || !rtv) return 0;
#ifdef FAULT_WRITES_NAN
    // Red as a shader's 0 / 0 makes it: an 8-bit target shows 0, a float target keeps the NaN.
    const float colour[4] = {std::nanf(""), d->tint[1], d->tint[2], d->tint[3]};
    g_context->ClearRenderTargetView(rtv, colour);
#elif defined(FAULT_KEEPS_STATE)
    // Green is the fraction of the summed time: 2.75 gives 0.75. Two renders at the same time can
    // thus differ by what came before.
    const float colour[4] = {d->tint[0], static_cast<float>(g_grown - static_cast<long long>(g_grown)), d->tint[2], 1.0f};
    g_context->ClearRenderTargetView(rtv, colour);
#elif defined(FAULT_NOT_STILL)
    const float colour[4] = {d->tint[0], static_cast<float>(++g_renders % 200) / 255.0f, d->tint[2], 1.0f};
    g_context->ClearRenderTargetView(rtv, colour);
#else
    g_context->ClearRenderTargetView(rtv, d->tint);
#endif
#ifdef FAULT_ONE_PIXEL
    // One pixel, at (5, 5), 16 levels redder than the rest of the frame.
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    // Adding 0.5 rounds to nearest: the default red 0.2 is 51 and becomes 67 here.
    const unsigned char red = static_cast<unsigned char>(d->tint[0] * 255.0f + 0.5f + 16.0f);
    const unsigned char green = static_cast<unsigned char>(d->tint[1] * 255.0f + 0.5f);
    const unsigned char blue = static_cast<unsigned char>(d->tint[2] * 255.0f + 0.5f);
    const bool bgra = desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM;
    const unsigned char pixel[4] = {bgra ? blue : red, green, bgra ? red : blue, 255};
    const D3D11_BOX box = {5, 5, 0, 6, 6, 1};
    if (desc.Width > 5 && desc.Height > 5) g_context->UpdateSubresource(texture, 0, &box, pixel, 4, 4);
#endif
    // Must follow the clear, which would wipe the bar.
    if (texture) DrawMarker(texture, *d);
    return 1;
}
MORVANE_EXPORT int MorvaneGetLayerGUID(char* out, int index) {
    return index >= 0 && index < 2 ? Write(out, kBlockLayerGuidBufferSize, kGuids[index]) : 0;
}
MORVANE_EXPORT int MorvaneIsPropertyActiveInLayer(const char* id, const char* guid) {
    return Index(id) >= 0 && guid ? 1 : 0;
}
MORVANE_EXPORT int MorvaneGetNumProperties() { return kCount; }
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    return index >= 0 && index < kCount ? Write(out, kBlockTextBufferSize, kIds[index]) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char* id) {
    const int i = Index(id);
    if (i < 0) return 0;
#ifdef FAULT_TEXT_WITHOUT_NUL
    if (i == 4) {
        std::memset(out, 'N', kBlockTextBufferSize);  // fills the buffer, no room left for the NUL
        return 1;
    }
#endif
#ifdef FAULT_WRITE_PAST_BUFFER
    if (i == 4) {
        Write(out, kBlockTextBufferSize, "label");
        out[kBlockTextBufferSize + 8] = 'X';  // eight bytes past the end
        return 1;
    }
#endif
    return Write(out, kBlockTextBufferSize, kIds[i]);
}
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char* id) {
    return Index(id) >= 0 ? Write(out, kBlockTextBufferSize, "") : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char* id) {
#ifdef FAULT_UNKNOWN_TYPE
    const char* const types[] = {"int", "vector9", "colour", "enum", "string"};
#else
    const char* const types[] = {"int", "float", "colour", "enum", "string"};
#endif
    const int i = Index(id);
    return i >= 0 ? Write(out, kBlockTextBufferSize, types[i]) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char* out, const char* id) {
    const int i = Index(id);
    if (i == 0) return Write(out, kBlockEnumListBufferSize, "One, Two");
    if (i == 3) return Write(out, kBlockEnumListBufferSize, "Calm, Busy, Wild");
    return 0;
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char* id) {
    Document* d = Current();
    const int i = Index(id);
    if (!d || i < 0) return 0;
    // Larger than the label's 1024 bytes, so the longest label is copied whole here; Write then
    // cuts to the host's buffer.
    char text[1100];
    switch (i) {
        case 0: std::snprintf(text, sizeof text, "%d", d->layer); break;
#ifdef FAULT_BAD_VALUE_TEXT
        case 1: std::snprintf(text, sizeof text, "fast"); break;
#else
        case 1: std::snprintf(text, sizeof text, "%g", d->speed); break;
#endif
        case 2: std::snprintf(text, sizeof text, "%g, %g, %g, %g", d->tint[0], d->tint[1], d->tint[2], d->tint[3]); break;
#ifdef FAULT_ENUM_OUT_OF_LIST
        case 3: std::snprintf(text, sizeof text, "%d", d->mode + 4); break;
#else
        case 3: std::snprintf(text, sizeof text, "%d", d->mode); break;
#endif
        default: std::snprintf(text, sizeof text, "%s", d->label); break;
    }
    return Write(out, kBlockTextBufferSize, text);
}
// In the plain build each case stores its value after the checks have passed, so a refused text
// returns 0 and leaves the document as it was.
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char* value, const char* id) {
    Document* d = Current();
    const int i = Index(id);
    if (!d || i < 0 || !value) return 0;
    int n = 0;
    switch (i) {
        // "2" and "-1" are refused. The comma expression stores n and yields 1.
        case 0: return std::sscanf(value, "%d", &n) == 1 && n >= 0 && n < 2 ? (d->layer = n, 1) : 0;
        case 1:
#ifdef FAULT_CRASH_OUT_OF_RANGE
            // Trusts the host to keep "speed" inside its range of 0 to 10.
            if (std::sscanf(value, "%f", &d->speed) == 1 && d->speed > 10.0f) {
                volatile int* nowhere = nullptr;
                *nowhere = 1;
            }
#endif
            // Careful: NaN and infinities are refused, colours kept to 0..1, so no frame holds a NaN.
            {
                float speed = 0.0f;
                if (std::sscanf(value, "%f", &speed) != 1 || !std::isfinite(speed)) return 0;
                // Not clamped to the reported range of 0 to 10: 50 is stored and read back as 50.
                d->speed = speed;
                return 1;
            }
        case 2: {
            float c[4];
            // The spaces in the format match any run of blanks or none, so "1,0,0,1" passes; three
            // numbers are refused.
            if (std::sscanf(value, "%f, %f, %f, %f", &c[0], &c[1], &c[2], &c[3]) != 4) return 0;
            for (float& channel : c) {
                if (!std::isfinite(channel)) return 0;
                channel = std::fmin(1.0f, std::fmax(0.0f, channel));
            }
            std::memcpy(d->tint, c, sizeof c);
            return 1;
        }
        case 3: return std::sscanf(value, "%d", &n) == 1 && n >= 0 && n < 3 ? (d->mode = n, 1) : 0;
        default: std::snprintf(d->label, sizeof d->label, "%s", value); return 1;
    }
}
#ifndef FAULT_NO_RANGE
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    // For other ids the two outputs stay as the caller set them, and the call still returns 1.
    if (Index(id) == 1) {
        *minimum = 0.0f;
        *maximum = 10.0f;
    }
    return 1;
}
#endif
MORVANE_EXPORT std::uint32_t MorvaneGetVersion() { return 0x00100001; }
MORVANE_EXPORT int GetCreatorsString(char* buffer, int size) {
    return size > 0 ? Write(buffer, static_cast<std::size_t>(size), "Fault makers") : 0;
}
