// A block that does nothing, so a measurement shows the host's own cost.
#include "block/BlockApi.h"

#define BLOCK_EXPORT extern "C" __declspec(dllexport)

namespace {
int g_nextHandle = 1;
}

BLOCK_EXPORT int MorvaneCreate(const char*) { return 1; }
BLOCK_EXPORT void MorvaneRelease() {}
BLOCK_EXPORT int MorvaneLoadQVB(const char*) { return 1; }
BLOCK_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device*, ID3D11DeviceContext*) { return 1; }
BLOCK_EXPORT int MorvaneInitialiseQVB() { return g_nextHandle++; }
BLOCK_EXPORT void MorvaneSetCurrentDocumentHandle(int) {}
BLOCK_EXPORT void MorvaneSetTime(double, double) {}
BLOCK_EXPORT int MorvaneHasExposedPropertiesChanged() { return 0; }
BLOCK_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D*, ID3D11RenderTargetView*) { return 1; }
