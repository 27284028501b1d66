#include "block/BlockModule.h"

#include <cstdio>
#include <cstring>

#include "block/BlockInstance.h"
#include "block/BoundedText.h"

const char* const kBlockEntryPointNames[kBlockEntryPointCount] = {
#define TAVRIN_SLOT_NAME(name) #name,
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_SLOT_NAME)
#undef TAVRIN_SLOT_NAME
};

const char* const kBlockCreationOptions =
    "+document test.qvb +nopassword +debug 1 +exposecoloursascolours 1 ";

extern "C" void BlockLogCallback(int, int, const char*, int, const char*) {}

namespace {
template <typename Fn>
Fn BindExport(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}
}  // namespace

bool BlockModule::ResolveEntryPoints(const char* libraryPath) {
    library = LoadLibraryA(libraryPath);
    if (!library) return false;
#define TAVRIN_BIND_SLOT(name) api.name = BindExport<name##Fn>(library, #name);
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_BIND_SLOT)
#undef TAVRIN_BIND_SLOT
    return true;
}

bool BlockModule::Open(const char* libraryPath, ID3D11Device* device, ID3D11DeviceContext* context) {
    path = libraryPath;
    if (!ResolveEntryPoints(libraryPath)) return false;
    if (!api.MorvaneCreate || api.MorvaneCreate(kBlockCreationOptions) == 0) return false;
    if (api.MorvaneSetLogCallbackC) api.MorvaneSetLogCallbackC(&BlockLogCallback);
    if (!api.MorvaneLoadQVB || api.MorvaneLoadQVB(libraryPath) == 0) return false;
    if (!api.MorvaneInitRenderDeviceD3D11) return false;
    return api.MorvaneInitRenderDeviceD3D11(device, context) != 0;
}

std::string FormatBlockVersion(std::uint32_t v) {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%03d", static_cast<int>((v >> 20) & 0xFF),
                  static_cast<int>((v >> 16) & 0xF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>(v & 0xFF));
    return text;
}

std::string BlockModule::GetVersionText() const {
    if (!api.MorvaneGetVersion) return std::string();
    return FormatBlockVersion(api.MorvaneGetVersion());
}

std::string BlockModule::GetCreators() const {
    if (!api.GetCreatorsString) return std::string();
    char buffer[kBlockCreatorsBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    api.GetCreatorsString(buffer, static_cast<int>(sizeof buffer));
    return BoundedString(buffer, sizeof buffer);
}

void BlockModule::Destroy() {
    if (api.MorvaneRelease) api.MorvaneRelease();
    // Libraries are never unloaded: a block may have left threads or
    // callbacks behind that still point into its code.
    delete this;
}
