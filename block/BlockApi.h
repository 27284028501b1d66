// The flat C interface a block library exports. Host and every block we build
// include this one header, so both sides agree on every argument and result.
#pragma once

#include <cstddef>
#include <cstdint>

struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11Texture2D;
struct ID3D11RenderTargetView;
struct ID3D11ShaderResourceView;

// Buffer sizes the host hands to a block. Only GetCreatorsString is told the
// size; every other getter must write a NUL-terminated text that fits.
constexpr std::size_t kBlockTextBufferSize = 1024;      // ids, names, groups, types, values
constexpr std::size_t kBlockLayerGuidBufferSize = 64;
constexpr std::size_t kBlockEnumListBufferSize = 4096;
constexpr std::size_t kBlockUnicodeBufferUnits = 1024;  // UTF-16 code units
constexpr std::size_t kBlockCreatorsBufferSize = 1024;
constexpr std::size_t kBlockListPieceMaxChars = 1023;   // one entry of a value or entry list

// UTF-16 text as Windows' wchar_t; blocks are Windows libraries.
typedef wchar_t BlockWideChar;

extern "C" {

// The four leading arguments are ignored by the host; the fifth is the message.
typedef void (*BlockLogCallbackFn)(int level, int category, const char* source, int line,
                                 const char* message);

typedef int (*MorvaneCreateFn)(const char* options);
typedef void (*MorvaneReleaseFn)();
typedef int (*MorvaneInitRenderDeviceD3D11Fn)(ID3D11Device* device, ID3D11DeviceContext* context);
typedef int (*MorvaneLoadQVBFn)(const char* path);
typedef int (*MorvaneInitialiseQVBFn)();
typedef int (*MorvaneReleaseQVBInstanceFn)(int documentHandle);
typedef int (*MorvaneDeactivateQVBFn)(int documentHandle);
typedef void (*MorvanePurgeVRAMPoolFn)();
typedef void (*MorvaneSetCurrentDocumentHandleFn)(int documentHandle);
typedef int (*MorvaneGetCurrentDocumentHandleFn)();
typedef void (*MorvaneResetStateFn)();
typedef void (*MorvaneSetTimeFn)(double time, double frameDuration);
typedef int (*MorvaneRenderFrameToRenderTargetFn)(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv);
typedef int (*MorvaneGetLayerGUIDFn)(char* out, int layerIndex);
typedef int (*MorvaneGetCurrentLayerGUIDFn)(char* out);
typedef int (*MorvaneGetLayerIndexByGUIDFn)(const char* guid);
typedef int (*MorvaneGetLayerDurationFn)(double* seconds, const char* guid);
typedef int (*MorvaneGetBlockDurationFn)(double* seconds);
typedef int (*MorvaneGetNumPropertiesFn)();
typedef int (*MorvaneGetPropertyUniqueIdByIndexFn)(char* out, int index);
typedef int (*MorvaneGetPropertyNameByIdFn)(char* out, const char* id);
typedef int (*MorvaneGetPropertyGroupNameByIdFn)(char* out, const char* id);
typedef int (*MorvaneGetPropertyTypeByIdFn)(char* out, const char* id);
typedef int (*MorvaneGetPropertyEnumsByIdFn)(char* out, const char* id);
typedef int (*MorvaneGetPropertyValueByIdFn)(char* out, const char* id);
typedef int (*MorvaneSetPropertyValueByIdFn)(const char* value, const char* id);
typedef int (*MorvaneGetPropertyRangeByIdFn)(float* minimum, float* maximum, const char* id);
typedef int (*MorvaneSetUnicodePropertyValueByIdFn)(const BlockWideChar* value, const char* id);
typedef int (*MorvaneSetUnicodePropertyValueByIndexFn)(const BlockWideChar* value, int index);
typedef void (*MorvaneSetPropertyDX11TextureSRVValueByIdFn)(ID3D11Texture2D* texture,
                                                           ID3D11ShaderResourceView* srv, const char* id);
typedef int (*MorvaneIsPropertyActiveInLayerFn)(const char* id, const char* layerGuid);
typedef int (*MorvaneSetFloatPropertyValueByIndexFn)(float value, int index);
typedef int (*MorvaneSetFloatPropertyValueByIdFn)(float value, const char* id);
typedef int (*MorvaneGetPropertyDMXOffsetFn)(const char* id);
typedef int (*MorvaneGetPropertyDMX16BitFn)(const char* id);
typedef int (*MorvaneGetPropertyReadableFn)(const char* id);
typedef int (*MorvaneGetUnicodeStringPropertyValueByIdFn)(BlockWideChar* out, const char* id);
typedef int (*MorvaneGetUnicodeStringPropertyValueByIndexFn)(BlockWideChar* out, int index);
typedef int (*MorvaneGetPropertyArrayElementCountFn)(const char* id);
typedef int (*MorvaneSetFloatArrayPropertyValueByIndexFn)(const float* values, int index, int count);
typedef int (*MorvaneSetFloatArrayPropertyValueByIdFn)(const float* values, const char* id, int count);
typedef int (*MorvaneGetFloatArrayPropertyValueByIdFn)(float* out, const char* id, int count);
typedef std::uint32_t (*MorvaneGetVersionFn)();
typedef std::uint64_t (*MorvaneGetVRAMUsageFn)();
typedef int (*GetCreatorsStringFn)(char* buffer, int size);
typedef int (*MorvaneHasExposedPropertiesChangedFn)();
typedef void (*MorvaneSetLogCallbackCFn)(BlockLogCallbackFn callback);

}  // extern "C"
