// A block that does nothing, so a measurement shows the host's own cost.
#include "block/BlockExports.h"


namespace {
// Not reset by MorvaneRelease, so handles stay distinct for as long as the block is loaded.
int g_nextHandle = 1;
}

MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }
MORVANE_EXPORT void MorvaneRelease() {}
MORVANE_EXPORT int MorvaneLoadQVB(const char*) { return 1; }
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device*, ID3D11DeviceContext*) { return 1; }
// Counts up from 1, so several documents opened together get different handles even though no
// state is kept for them.
MORVANE_EXPORT int MorvaneInitialiseQVB() { return g_nextHandle++; }
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int) {}
MORVANE_EXPORT void MorvaneSetTime(double, double) {}
MORVANE_EXPORT int MorvaneHasExposedPropertiesChanged() { return 0; }
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D*, ID3D11RenderTargetView*) { return 1; }
