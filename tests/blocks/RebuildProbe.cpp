// A small block built twice (PROBE_BUILD 1 and 2) to stand for a block
// before and after its author rebuilt it: each build paints its own colour
// and says which build it is and which file it was loaded from.
#include <cstdio>
#include <cstring>

#include <windows.h>
#include <d3d11.h>

#include "block/BlockExports.h"

namespace {
ID3D11DeviceContext* g_context = nullptr;
int g_nextHandle = 1;
float g_speed = 0.5f;

// Written when the block is opened, for the end-to-end test: the build and
// the file the running module was loaded from.
void Report() {
    char target[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("TAVRIN_PROBE_FILE", target, sizeof target);
    if (n == 0 || n >= sizeof target) return;
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Report), &self);
    char module[MAX_PATH] = {};
    GetModuleFileNameA(self, module, MAX_PATH);
    char temp[MAX_PATH + 8];
    std::snprintf(temp, sizeof temp, "%s.tmp", target);
    if (FILE* f = std::fopen(temp, "wb")) {
        std::fprintf(f, "build=%d\nmodule=%s\n", PROBE_BUILD, module);
        std::fclose(f);
        MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING);
    }
}
}  // namespace

MORVANE_EXPORT int Probe_Build() { return PROBE_BUILD; }
MORVANE_EXPORT float Probe_Speed() { return g_speed; }

MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }
MORVANE_EXPORT int MorvaneLoadQVB(const char*) {
    Report();
    return 1;
}
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device*, ID3D11DeviceContext* context) {
    g_context = context;
    return 1;
}
MORVANE_EXPORT int MorvaneInitialiseQVB() { return g_nextHandle++; }
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D*, ID3D11RenderTargetView* rtv) {
    const float first[4] = {0.0f, 0.0f, 1.0f, 1.0f}, second[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    if (g_context && rtv) g_context->ClearRenderTargetView(rtv, PROBE_BUILD == 1 ? first : second);
    return 1;
}

// One float property, "speed".
MORVANE_EXPORT int MorvaneGetNumProperties() { return 1; }
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    if (index != 0) return 0;
    std::strcpy(out, "speed");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char*) {
    std::strcpy(out, "Speed");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char*) {
    std::strcpy(out, "Motion");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char*) {
    std::strcpy(out, "float");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char*) {
    std::snprintf(out, 1024, "%.4f", static_cast<double>(g_speed));
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char*, const char*) { return 0; }
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char*) {
    *minimum = 0.0f;
    *maximum = 1.0f;
    return 1;
}
MORVANE_EXPORT int MorvaneSetFloatPropertyValueById(float value, const char*) {
    g_speed = value;
    return 1;
}
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char*, const char*) { return 1; }
