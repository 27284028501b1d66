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

void FormatBlockVersion(std::uint32_t v, char* out, std::size_t size) {
    std::snprintf(out, size, "%d.%d.%d.%03d", static_cast<int>((v >> 20) & 0xFF), static_cast<int>((v >> 16) & 0xF),
                  static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

std::string FormatBlockVersion(std::uint32_t packed) {
    char text[kBlockVersionTextSize];
    FormatBlockVersion(packed, text, sizeof text);
    return text;
}

void BlockModule::WriteVersionText(char* out, std::size_t size) const {
    if (size == 0) return;
    out[0] = '\0';
    if (api.MorvaneGetVersion) FormatBlockVersion(api.MorvaneGetVersion(), out, size);
}

std::string BlockModule::GetVersionText() const {
    char text[kBlockVersionTextSize];
    WriteVersionText(text, sizeof text);
    return text;
}

void BlockModule::WriteCreators(char* out, std::size_t size) const {
    if (size == 0) return;
    out[0] = '\0';
    if (!api.GetCreatorsString) return;
    char buffer[kBlockCreatorsBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    api.GetCreatorsString(buffer, static_cast<int>(sizeof buffer));
    std::size_t n = BoundedLength(buffer, sizeof buffer);
    if (n >= size) n = size - 1;
    std::memcpy(out, buffer, n);
    out[n] = '\0';
}

std::string BlockModule::GetCreators() const {
    char text[kBlockCreatorsBufferSize + 1];
    WriteCreators(text, sizeof text);
    return text;
}

void BlockModule::Destroy() {
    if (api.MorvaneRelease) api.MorvaneRelease();
    // Libraries are never unloaded: a block may have left threads or
    // callbacks behind that still point into its code.
    delete this;
}
