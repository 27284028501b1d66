/*
 * Chooses an adapter by searching its lower-cased description for known product words, falling
 * back to adapter 0.
 */
#include "gfx/AdapterSelection.h"

#include "platform/TextConversion.h"

namespace {
const char* const kPreferredWords[] = {"nvidia", "geforce", "quadro", "radeon", "firepro", "amd"};
}  // namespace

bool IsPreferredAdapterDescription(const std::string& lowerDescription) {
    for (const char* word : kPreferredWords)
        if (lowerDescription.find(word) != std::string::npos) return true;
    return false;
}

std::string AdapterDescriptionUtf8(const DXGI_ADAPTER_DESC1& desc) {
    // 128 UTF-16 units always fit in 512 bytes of UTF-8.
    char text[512] = {};
    // The length -1 converts up to and including the terminator.
    WideCharToMultiByte(CP_UTF8, 0, desc.Description, -1, text, sizeof text, nullptr, nullptr);
    text[sizeof text - 1] = '\0';
    return text;
}

IDXGIAdapter1* ChooseAdapter(IDXGIFactory1* factory) {
    for (UINT index = 0;; ++index) {
        IDXGIAdapter1* adapter = nullptr;
        if (factory->EnumAdapters1(index, &adapter) == DXGI_ERROR_NOT_FOUND || !adapter) break;
        DXGI_ADAPTER_DESC1 desc = {};
        adapter->GetDesc1(&desc);
        // Enumeration order decides, not the order of the words. The reference from EnumAdapters1
        // passes to the caller, while adapters passed over are released.
        if (IsPreferredAdapterDescription(ToLowerAscii(AdapterDescriptionUtf8(desc)))) return adapter;
        adapter->Release();
    }
    // The loop has already released adapter 0, so it is enumerated again for a fresh reference.
    // Null comes back when there is no adapter.
    IDXGIAdapter1* first = nullptr;
    if (factory->EnumAdapters1(0, &first) == DXGI_ERROR_NOT_FOUND) return nullptr;
    return first;
}

std::string FormatAdapterLine(const std::string& description, const std::string& driverVersion) {
    return "Using adapter: " + description + ", driver version: " + driverVersion;
}
