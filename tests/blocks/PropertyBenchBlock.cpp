// A block that does nothing but expose 64 properties of mixed kinds, so a
// benchmark measures what the host's panel costs per property.
#include <cstdio>
#include <cstring>
#include <vector>

#include <d3d11.h>

#include "block/BlockExports.h"
#include "tests/blocks/BenchControl.h"


namespace {
// One run of neighbouring properties that share a type and a fixed value text; its place in
// kShapes decides which indexes it covers.
struct Shape {
    const char* type;
    const char* value;
    int count;  // how many properties of this shape
};
// 64 in all.
const Shape kShapes[] = {{"float", "0.5", 17},     {"float2", "0.1, 0.2", 8},     {"float3", "1, 2, 3", 8},
                         {"float4", "1, 2, 3, 4", 4}, {"colour", "1, 0.5, 0.25, 1", 8}, {"int", "3", 8},
                         {"enum", "1", 4},         {"string", "some text", 4},
                         {"cameraparams", "0, 0, -5, 0, 0, 0, 1, 1, 1, 0.1, 100, 0, 0", 1},
                         {"posrotscale", "", 1},    {"posquat", "0, 0, 0, 0, 0, 0, 1", 1}};
// Must equal the sum of the counts in kShapes: 17 + 8 + 8 + 4 + 8 + 8 + 4 + 4 + 1 + 1 + 1.
constexpr int kPropertyCount = 64;
constexpr int kArrayEntries = 100;

int g_nextHandle = 1;
bool g_recording = false;
std::vector<BenchCall> g_calls;

// Walks the runs, with first as the start of each one. Index 20 is past the 17 floats but below 17
// + 8, so it is a float2. An index beyond the last run gets the first shape.
const Shape& ShapeOf(int index) {
    int first = 0;
    for (const Shape& s : kShapes) {
        if (index < first + s.count) return s;
        first += s.count;
    }
    return kShapes[0];
}
// Turns "p20" into 20. Text that does not parse, or a number outside 0 to 63, falls back to 0, so
// "p70" is treated as p0.
int IndexOf(const char* id) {
    int index = -1;
    return std::sscanf(id, "p%d", &index) == 1 && index >= 0 && index < kPropertyCount ? index : 0;
}
int Write(char* out, const char* text) {
    std::snprintf(out, kBlockTextBufferSize, "%s", text);
    return 1;
}
// The returned reference is good only until the next Record, since growing the vector can move its
// entries. Callers fill in their fields at once.
BenchCall& Record(int kind) {
    g_calls.emplace_back();
    BenchCall& call = g_calls.back();
    // Fields a given kind does not use are left as zero, null or empty text.
    std::memset(&call, 0, sizeof call);
    call.kind = kind;
    return call;
}
}  // namespace

MORVANE_EXPORT void Bench_SetRecording(int on) {
    g_recording = on != 0;
    // Switching on starts a fresh list; switching off keeps it, so the calls can still be read
    // afterwards.
    if (on) g_calls.clear();
}
// Hands out the vector's own storage, not a copy. The pointer goes stale when another call is
// recorded or recording is switched on again, so stop recording before reading.
MORVANE_EXPORT int Bench_RecordedCalls(const BenchCall** calls) {
    *calls = g_calls.data();
    return static_cast<int>(g_calls.size());
}

MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }
MORVANE_EXPORT void MorvaneRelease() {}
MORVANE_EXPORT int MorvaneLoadQVB(const char*) { return 1; }
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device*, ID3D11DeviceContext*) { return 1; }
MORVANE_EXPORT int MorvaneInitialiseQVB() { return g_nextHandle++; }
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int handle) {
    if (g_recording) Record(kBenchMakeCurrent).handle = handle;
}
MORVANE_EXPORT void MorvaneSetTime(double, double) {}
MORVANE_EXPORT int MorvaneHasExposedPropertiesChanged() { return 0; }
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D*, ID3D11RenderTargetView*) { return 1; }

MORVANE_EXPORT int MorvaneGetNumProperties() { return kPropertyCount; }
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    char id[16];
    std::snprintf(id, sizeof id, "p%d", index);
    return Write(out, id);
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char* id) { return Write(out, id); }
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char*) { return Write(out, "bench"); }
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char* id) { return Write(out, ShapeOf(IndexOf(id)).type); }
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char* id) { return Write(out, ShapeOf(IndexOf(id)).value); }
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char* out, const char* id) {
    // Only p53 to p56 are enums. Their value "1" is the zero-based position of "Slow" in the list
    // below.
    if (std::strcmp(ShapeOf(IndexOf(id)).type, "enum") != 0) return 0;
    std::snprintf(out, kBlockEnumListBufferSize, "Off, Slow, Fast, Faster");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char*) {
    *minimum = 0.0f;
    *maximum = 10.0f;
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyArrayElementCount(const char* id) {
    // Only p62 has this type, so it alone reports 100 entries.
    return std::strcmp(ShapeOf(IndexOf(id)).type, "posrotscale") == 0 ? kArrayEntries : 0;
}
// The value is recorded at most, never applied: MorvaneGetPropertyValueById keeps returning the
// fixed text from kShapes.
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char* value, const char* id) {
    if (g_recording) {
        BenchCall& call = Record(kBenchSetText);
        std::snprintf(call.id, sizeof call.id, "%s", id);
        // Text beyond 639 characters is cut, so a longer value would not be replayed in full.
        std::snprintf(call.text, sizeof call.text, "%s", value);
    }
    return 1;
}
MORVANE_EXPORT int MorvaneSetFloatPropertyValueByIndex(float value, int index) {
    if (g_recording) {
        BenchCall& call = Record(kBenchSetFloatByIndex);
        call.value = value;
        call.index = index;
    }
    return 1;
}
MORVANE_EXPORT int MorvaneSetFloatArrayPropertyValueByIndex(const float* values, int index, int count) {
    if (g_recording) {
        BenchCall& call = Record(kBenchSetFloatArrayByIndex);
        // Only the pointer is kept, so a replay reads what the buffer holds at that moment, not
        // what it held during this call.
        call.values = values;
        call.index = index;
        call.count = count;
    }
    return 1;
}
