// A small block to try Tavrin with: each document fills its target with a
// colour that is solid, pulses or cycles through hues, at an editable speed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <d3d11.h>

#include "block/BlockExports.h"


namespace {
// A fresh document pulses in blue at speed 1, since these defaults are what MorvaneInitialiseQVB
// copies in.
struct Document {
    float colour[4] = {0.2f, 0.5f, 0.9f, 1.0f};
    float speed = 1.0f;
    int mode = 1;  // 0 solid, 1 pulse, 2 cycle
    // Last value given to MorvaneSetTime. Frames are computed from it alone, so the same time
    // gives the same picture.
    double time = 0.0;
};

// A map keeps its elements in place as others are added, so a pointer from Current holds until
// MorvaneRelease clears it.
std::map<int, Document> g_documents;
// Zero matches no document, because handles start at 1. Until a handle is set, the calls that need
// a document do nothing or answer 0.
int g_current = 0;
int g_nextHandle = 1;
ID3D11DeviceContext* g_context = nullptr;

// The position here is the property's number everywhere: the names and types tables and the switch
// cases rely on this order.
const char* const kIds[] = {"colour", "speed", "mode"};
const int kPropertyCount = 3;

Document* Current() {
    auto it = g_documents.find(g_current);
    return it == g_documents.end() ? nullptr : &it->second;
}

int IndexOf(const char* id) {
    for (int i = 0; i < kPropertyCount; ++i)
        if (std::strcmp(id, kIds[i]) == 0) return i;
    return -1;
}

constexpr float kMaxSpeed = 5.0f;

// Every text handed out stays well inside the host's 1024-byte buffers.
int Write(char* out, const char* text) {
    // The limit is the host's buffer size, not the text's length, so out must have room for
    // kBlockTextBufferSize bytes.
    std::snprintf(out, kBlockTextBufferSize, "%s", text);
    return 1;
}

// What the host sends may be anything a fuzzer or a DMX desk makes: NaN and
// infinities are refused, the rest kept to the property's range, so no frame
// ever holds a NaN.
bool Clamped(float value, float lo, float hi, float* out) {
    // On refusal out is left untouched, which lets callers pass a document's own field.
    if (!std::isfinite(value)) return false;
    *out = std::fmin(hi, std::fmax(lo, value));
    return true;
}

// Each channel is the same trapezoid, shifted by a third of the circle. With h = 0 the k values
// are 4, 2 and 0, giving (1, 0, 1); with h = 1/6 they are 5, 3 and 1, giving (1, 0, 0).
void Hue(float h, float out[3]) {
    for (int i = 0; i < 3; ++i) {
        // The added 6 keeps the remainder from going negative when a negative time makes h
        // negative, down to -1.
        const float k = std::fmod(h * 6.0f + 4.0f - 2.0f * static_cast<float>(i) + 6.0f, 6.0f);
        out[i] = 1.0f - std::fmax(0.0f, std::fmin(1.0f, std::fmin(k, 4.0f - k)));
    }
}
}  // namespace

MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }
// Handle numbering carries on after this, so a handle from before the release cannot name a later
// document.
MORVANE_EXPORT void MorvaneRelease() {
    g_documents.clear();
    g_context = nullptr;
}
MORVANE_EXPORT int MorvaneLoadQVB(const char*) { return 1; }
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context) {
    // Kept as a bare pointer without AddRef, so the context has to stay alive for as long as
    // frames are rendered.
    g_context = context;
    return device && context ? 1 : 0;
}
// The new document is not made current; the host has to select its handle before setting or
// drawing it.
MORVANE_EXPORT int MorvaneInitialiseQVB() {
    const int handle = g_nextHandle++;
    g_documents[handle] = Document();
    return handle;
}
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int handle) { g_current = handle; }
MORVANE_EXPORT void MorvaneSetTime(double time, double) {
    if (Document* d = Current()) d->time = time;
}
MORVANE_EXPORT int MorvaneHasExposedPropertiesChanged() { return 0; }
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D*, ID3D11RenderTargetView* rtv) {
    Document* d = Current();
    if (!d || !g_context || !rtv) return 0;
    // Speed scales the whole elapsed time, so changing it mid-run makes the phase jump instead of
    // continuing smoothly.
    const float phase = static_cast<float>(d->time) * d->speed;
    float c[4] = {d->colour[0], d->colour[1], d->colour[2], d->colour[3]};
    if (d->mode == 1) {
        // The factor swings between 0.1 and 1.0, so a pulse never reaches black. Alpha is left out
        // of it.
        const float k = 0.55f + 0.45f * std::sin(phase * 3.0f);
        for (int i = 0; i < 3; ++i) c[i] *= k;
    } else if (d->mode == 2) {
        // One trip round the hues takes a phase of 10. Hue writes three floats, so c keeps the
        // document's alpha.
        Hue(std::fmod(phase * 0.1f, 1.0f), c);
    }
    g_context->ClearRenderTargetView(rtv, c);
    return 1;
}
MORVANE_EXPORT int MorvaneGetNumProperties() { return kPropertyCount; }
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    return index >= 0 && index < kPropertyCount ? Write(out, kIds[index]) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char* id) {
    static const char* const names[] = {"Colour", "Speed", "Mode"};
    const int i = IndexOf(id);
    return i < 0 ? 0 : Write(out, names[i]);
}
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char*) { return Write(out, "Field"); }
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char* id) {
    static const char* const types[] = {"colour", "float", "enum"};
    const int i = IndexOf(id);
    return i < 0 ? 0 : Write(out, types[i]);
}
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char* out, const char* id) {
    // The order of the words matches the mode numbers 0 to 2.
    return IndexOf(id) == 2 ? Write(out, "Solid, Pulse, Cycle") : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char* id) {
    Document* d = Current();
    if (!d) return 0;
    char text[128];
    switch (IndexOf(id)) {
    case 0:
        // The same comma-separated form that MorvaneSetPropertyValueById reads, rounded to four
        // decimals.
        std::snprintf(text, sizeof text, "%.4f, %.4f, %.4f, %.4f", d->colour[0], d->colour[1], d->colour[2],
                      d->colour[3]);
        break;
    case 1: std::snprintf(text, sizeof text, "%.4f", d->speed); break;
    case 2: std::snprintf(text, sizeof text, "%d", d->mode); break;
    default: return 0;
    }
    return Write(out, text);
}
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char* value, const char* id) {
    Document* d = Current();
    if (!d) return 0;
    switch (IndexOf(id)) {
    case 0: {
        // Starting from the present colour lets three numbers suffice: "1, 0, 0" keeps the old
        // alpha. Working on a copy means a refused channel leaves the whole colour as it was.
        float c[4] = {d->colour[0], d->colour[1], d->colour[2], d->colour[3]};
        if (std::sscanf(value, "%f, %f, %f, %f", &c[0], &c[1], &c[2], &c[3]) < 3) return 0;
        for (float& channel : c)
            if (!Clamped(channel, 0.0f, 1.0f, &channel)) return 0;
        std::memcpy(d->colour, c, sizeof c);
        return 1;
    }
    case 1: return Clamped(static_cast<float>(std::atof(value)), 0.0f, kMaxSpeed, &d->speed) ? 1 : 0;
    case 2: {
        const int mode = std::atoi(value);
        // A mode out of range is refused, whereas a speed of 7 is brought down to 5.
        if (mode < 0 || mode > 2) return 0;
        d->mode = mode;
        return 1;
    }
    default: return 0;
    }
}
MORVANE_EXPORT int MorvaneSetFloatPropertyValueById(float value, const char* id) {
    Document* d = Current();
    if (!d || IndexOf(id) != 1) return 0;
    return Clamped(value, 0.0f, kMaxSpeed, &d->speed) ? 1 : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    if (IndexOf(id) == 1) {
        *minimum = 0.0f;
        *maximum = kMaxSpeed;
    }
    return 1;
}
MORVANE_EXPORT std::uint32_t MorvaneGetVersion() { return (1u << 20) | (0u << 16) | (0u << 8) | 1u; }
MORVANE_EXPORT int GetCreatorsString(char* buffer, int size) {
    // The check comes before the cast, since a negative size would turn into a huge unsigned one.
    if (size > 0) std::snprintf(buffer, static_cast<std::size_t>(size), "%s", "The Tavrin developers");
    return 1;
}
MORVANE_EXPORT std::uint64_t MorvaneGetVRAMUsage() { return 0; }
MORVANE_EXPORT int MorvaneGetBlockDuration(double* seconds) {
    *seconds = 60.0;
    return 1;
}
