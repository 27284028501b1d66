/*
 * Checks which adapter ChooseAdapter picks from a list of descriptions, how the adapter line is
 * put together, and the text conversions behind it. A fake factory owns fake adapters and hands
 * them out by index as DXGI does, adding a reference each time, so a test can compare both the
 * chosen pointer and the references left over. The remaining tests are plain comparisons of UTF-8
 * bytes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/AdapterSelection.h"
#include "platform/TextConversion.h"

namespace {
// Stand-ins for DXGI, since a machine here has one adapter: enough of the
// interfaces for enumeration and descriptions, with reference counts a test reads.
class FakeAdapter final : public IDXGIAdapter1 {
public:
    explicit FakeAdapter(const std::wstring& description) : description_(description) {}
    // Starts at the one reference the factory stands for. Release only counts down and deletes
    // nothing, since the factory's vector owns the object.
    ULONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput**) override { return DXGI_ERROR_NOT_FOUND; }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override {
        *desc = DXGI_ADAPTER_DESC1();
        // wstring::copy writes no terminator. The description holds 128 characters and was just
        // zeroed, so copying at most 127 leaves a closing null even after a long name.
        description_.copy(desc->Description, 127);
        return S_OK;
    }

private:
    std::wstring description_;
};

class FakeFactory : public IDXGIFactory1 {
public:
    explicit FakeFactory(const std::vector<std::wstring>& descriptions) {
        // The vector grows only here. Adding adapters later could move them and leave pointers
        // already handed out dangling.
        for (const std::wstring& d : descriptions) adapters.emplace_back(d);
    }
    std::vector<FakeAdapter> adapters;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A constant will do, because the test keeps the factory on its stack and its count is not
    // checked.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return E_NOTIMPL; }
    // Not implemented, so code under test has to enumerate through EnumAdapters1.
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT, IDXGIAdapter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** out) override {
        *out = nullptr;
        // The answer DXGI gives past the last adapter, which ends an enumeration; with an empty
        // list it comes at index 0.
        if (index >= adapters.size()) return DXGI_ERROR_NOT_FOUND;
        adapters[index].AddRef();
        *out = &adapters[index];
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE IsCurrent() override { return TRUE; }
};
}  // namespace

TEST(AdapterSelection, PrefersTheFirstNvidiaOrAmdAdapterElseAdapterZero) {
    // The table covers both vendors in one list, where the earlier index wins, words in other
    // capitals, lists with neither vendor, which fall back to index 0, and no adapters at all.
    struct Case {
        std::vector<std::wstring> descriptions;
        int expected;  // -1: none
    } cases[] = {
        {{L"Microsoft Basic Render Driver", L"NVIDIA GeForce GTX 1080"}, 1},
        {{L"AMD Radeon RX 580", L"NVIDIA Quadro P4000"}, 0},
        {{L"llvmpipe (LLVM 15.0.6, 256 bits)"}, 0},
        {{L"Intel(R) UHD Graphics", L"RADEON PRO"}, 1},
        {{L"Intel", L"Intel", L"FirePro W9100"}, 2},
        {{L"Intel", L"Camden Lake"}, 1},  // "amd" inside a word still counts
        {{L"", L"Intel"}, 0},
        {{}, -1},
    };
    for (const Case& c : cases) {
        // A new factory for each case, so the reference counts start again at 1.
        FakeFactory factory(c.descriptions);
        IDXGIAdapter1* chosen = ChooseAdapter(&factory);
        if (c.expected < 0) {
            EXPECT_EQ(chosen, nullptr);
            continue;
        }
        // Compared by address, since two adapters may share a description, as the two "Intel"
        // entries do.
        ASSERT_EQ(chosen, &factory.adapters[static_cast<std::size_t>(c.expected)]);
        // The caller owns one reference to the result; every other one was given back.
        for (std::size_t i = 0; i < factory.adapters.size(); ++i)
            EXPECT_EQ(factory.adapters[i].refs, i == static_cast<std::size_t>(c.expected) ? 2u : 1u) << i;
    }
}

TEST(AdapterSelection, TheAdapterLineKeepsTheDescriptionsCapitals) {
    // U+00C9 becomes the bytes C3 89. The expected text is split after \x89 because the "d" that
    // follows is a hex digit and would be read as part of the escape.
    FakeAdapter adapter(L"NVIDIA GeForce \u00c9dition");
    DXGI_ADAPTER_DESC1 desc;
    adapter.GetDesc1(&desc);
    EXPECT_EQ(FormatAdapterLine(AdapterDescriptionUtf8(desc), "31.0.15.3623"),
              "Using adapter: NVIDIA GeForce \xc3\x89" "dition, driver version: 31.0.15.3623");
    // With no version the line still ends in its label and a space.
    EXPECT_EQ(FormatAdapterLine("llvmpipe", ""), "Using adapter: llvmpipe, driver version: ");
}

TEST(TextConversion, Utf8AndAsciiLowerCase) {
    // Covers characters of two bytes (C3 BC, C3 9F) and of three (E2 9C 93).
    EXPECT_EQ(WideToUtf8(L"Gr\u00fc\u00dfe \u2713"), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93");
    EXPECT_EQ(WideToUtf8(L""), "");
    // Only A to Z change: the bytes C3 89, a capital E with an accent, stay as they are while the
    // Z after them becomes z.
    EXPECT_EQ(ToLowerAscii("GeForce RTX \xc3\x89Z"), "geforce rtx \xc3\x89z");
}
