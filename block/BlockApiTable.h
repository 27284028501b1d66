// The table of a block library's entry points, one slot per export, in the
// order the host binds them.
#pragma once

#include "block/BlockApi.h"

// Every entry point in slot order; each slot's export name is its own name.
#define TAVRIN_BLOCK_ENTRY_POINTS(X)                                                          \
    X(MorvaneCreate) X(MorvaneRelease) X(MorvaneInitRenderDeviceD3D11) X(MorvaneLoadQVB)       \
    X(MorvaneInitialiseQVB) X(MorvaneReleaseQVBInstance) X(MorvaneDeactivateQVB)               \
    X(MorvanePurgeVRAMPool) X(MorvaneSetCurrentDocumentHandle)                                 \
    X(MorvaneGetCurrentDocumentHandle) X(MorvaneResetState) X(MorvaneSetTime)                  \
    X(MorvaneRenderFrameToRenderTarget) X(MorvaneGetLayerGUID) X(MorvaneGetCurrentLayerGUID)   \
    X(MorvaneGetLayerIndexByGUID) X(MorvaneGetLayerDuration) X(MorvaneGetBlockDuration)        \
    X(MorvaneGetNumProperties) X(MorvaneGetPropertyUniqueIdByIndex)                            \
    X(MorvaneGetPropertyNameById) X(MorvaneGetPropertyGroupNameById)                           \
    X(MorvaneGetPropertyTypeById) X(MorvaneGetPropertyEnumsById) X(MorvaneGetPropertyValueById) \
    X(MorvaneSetPropertyValueById) X(MorvaneGetPropertyRangeById)                              \
    X(MorvaneSetUnicodePropertyValueById) X(MorvaneSetUnicodePropertyValueByIndex)             \
    X(MorvaneSetPropertyDX11TextureSRVValueById) X(MorvaneIsPropertyActiveInLayer)             \
    X(MorvaneSetFloatPropertyValueByIndex) X(MorvaneSetFloatPropertyValueById)                 \
    X(MorvaneGetPropertyDMXOffset) X(MorvaneGetPropertyDMX16Bit) X(MorvaneGetPropertyReadable) \
    X(MorvaneGetUnicodeStringPropertyValueById) X(MorvaneGetUnicodeStringPropertyValueByIndex) \
    X(MorvaneGetPropertyArrayElementCount) X(MorvaneSetFloatArrayPropertyValueByIndex)         \
    X(MorvaneSetFloatArrayPropertyValueById) X(MorvaneGetFloatArrayPropertyValueById)          \
    X(MorvaneGetVersion) X(MorvaneGetVRAMUsage) X(GetCreatorsString)                           \
    X(MorvaneHasExposedPropertiesChanged) X(MorvaneSetLogCallbackC)

struct BlockApiTable {
#define TAVRIN_DECLARE_SLOT(name) name##Fn name = nullptr;
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_DECLARE_SLOT)
#undef TAVRIN_DECLARE_SLOT
};

constexpr int kBlockEntryPointCount = 47;

// The entry point the host is about to call, so a fault inside it can be
// named. One plain store per call: BLOCK_CALL(api, MorvaneSetTime)(t, d).
extern const char* volatile g_blockEntryPoint;
#define BLOCK_CALL(api, name) (g_blockEntryPoint = #name, (api).name)

// Export names in slot order.
extern const char* const kBlockEntryPointNames[kBlockEntryPointCount];
