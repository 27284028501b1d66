// A block for the end-to-end panel test: it paints its tile with its "tint"
// colour and, when TAVRIN_PROBE_FILE names a file, writes the frame count and
// the last values the host sent into it on every frame, so a script can wait
// for frames and values instead of sleeping. Its DMX map: "tint" on channels
// 1 to 4, "level" 16-bit on channels 5 and 6.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>
#include <d3d11.h>

#include "block/BlockExports.h"


namespace {
float g_tint[4] = {0.5f, 0.5f, 0.5f, 1.0f};
float g_level = 5.0f;
long g_frame = 0;
ID3D11DeviceContext* g_context = nullptr;
const char* const kIds[] = {"tint", "level"};

int Write(char* out, const char* text) {
    std::snprintf(out, kBlockTextBufferSize, "%s", text);
    return 1;
}

// Rewritten through a second file and a rename, so a reader never sees half a file.
void WriteState() {
    const char* path = std::getenv("TAVRIN_PROBE_FILE");
    if (!path || !*path) return;
    char temp[MAX_PATH + 8];
    std::snprintf(temp, sizeof temp, "%s.tmp", path);
    FILE* f = std::fopen(temp, "wb");  // plain LF lines for the shell reading it
    if (!f) return;
    std::fprintf(f, "frame=%ld\ntint=%.3f,%.3f,%.3f,%.3f\nlevel=%.3f\n", g_frame, g_tint[0], g_tint[1], g_tint[2],
                 g_tint[3], g_level);
    std::fclose(f);
    MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
}
}  // namespace

MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }
MORVANE_EXPORT void MorvaneRelease() { g_context = nullptr; }
MORVANE_EXPORT int MorvaneLoadQVB(const char*) { return 1; }
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device*, ID3D11DeviceContext* context) {
    g_context = context;
    return 1;
}
MORVANE_EXPORT int MorvaneInitialiseQVB() { return 1; }
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int) {}
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D*, ID3D11RenderTargetView* rtv) {
    if (g_context && rtv) g_context->ClearRenderTargetView(rtv, g_tint);
    ++g_frame;
    WriteState();
    return 1;
}
MORVANE_EXPORT int MorvaneGetNumProperties() { return 2; }
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    return index >= 0 && index < 2 ? Write(out, kIds[index]) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char* id) { return Write(out, id); }
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char*) { return Write(out, ""); }
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char* id) {
    return Write(out, std::strcmp(id, "tint") == 0 ? "colour" : "float");
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char* id) {
    char text[128];
    if (std::strcmp(id, "tint") == 0)
        std::snprintf(text, sizeof text, "%f,%f,%f,%f", g_tint[0], g_tint[1], g_tint[2], g_tint[3]);
    else
        std::snprintf(text, sizeof text, "%f", g_level);
    return Write(out, text);
}
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char*, const char*) { return 0; }
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    if (std::strcmp(id, "level") == 0) {
        *minimum = 0.0f;
        *maximum = 10.0f;
    }
    return 1;
}
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char* value, const char* id) {
    if (std::strcmp(id, "tint") == 0) {
        float c[4];
        if (std::sscanf(value, "%f, %f, %f, %f", &c[0], &c[1], &c[2], &c[3]) != 4) return 0;
        std::memcpy(g_tint, c, sizeof c);
        return 1;
    }
    return std::sscanf(value, "%f", &g_level) == 1 ? 1 : 0;
}
MORVANE_EXPORT int MorvaneSetFloatPropertyValueByIndex(float value, int index) {
    if (index != 1) return 0;
    g_level = value;
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyDMXOffset(const char* id) { return std::strcmp(id, "tint") == 0 ? 0 : 4; }
MORVANE_EXPORT int MorvaneGetPropertyDMX16Bit(const char* id) { return std::strcmp(id, "level") == 0 ? 1 : 0; }
