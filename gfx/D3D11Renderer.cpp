/*
 * Makes, presents and replaces the Direct3D device with its swap chain, and creates render targets
 * on it. Create picks an adapter and remembers its LUID; CreateOn makes device, context and swap
 * chain together, then the back buffer view. After a loss, Recreate gives up the old device and
 * takes the same path on the adapter with that LUID. Present and RemovedReason report a loss, real
 * or injected by a test. Back buffer references are let go before the swap chain is resized or
 * released.
 */
#include "gfx/D3D11Renderer.h"

#include "gfx/AdapterSelection.h"
#include "gfx/DriverVersion.h"

DXGI_SWAP_CHAIN_DESC MakeSwapChainDesc(int width, int height, HWND window) {
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.Width = static_cast<UINT>(width);
    desc.BufferDesc.Height = static_cast<UINT>(height);
    desc.BufferDesc.RefreshRate.Numerator = 60;
    desc.BufferDesc.RefreshRate.Denominator = 1;
    desc.BufferDesc.Format = kHostTextureFormat;
    desc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    desc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 3;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    // With this effect the back buffer's contents are undefined after Present, so each frame has
    // to draw all of it.
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = 0;
    return desc;
}

D3D11_TEXTURE2D_DESC MakeRenderTargetDesc(int width, int height, DXGI_FORMAT format) {
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = 0;
    return desc;
}

bool D3D11Renderer::Create(int width, int height, HWND window) {
    IDXGIFactory1* factory = nullptr;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))) || !factory)
        return false;
    IDXGIAdapter1* adapter = ChooseAdapter(factory);
    factory->Release();
    if (!adapter) return false;
    DXGI_ADAPTER_DESC1 desc = {};
    adapter->GetDesc1(&desc);
    adapterText += FormatAdapterLine(AdapterDescriptionUtf8(desc), GetDriverVersion(desc));
    adapterLuid_ = desc.AdapterLuid;
    const bool made = CreateOn(adapter, width, height, window);
    adapter->Release();
    return made;
}

// The old pair is written on each call, also when it returns false. After a failed try the members
// are null, so a retry hands out nulls: the caller has to save the first pair before calling
// again.
bool D3D11Renderer::Recreate(int width, int height, HWND window, ID3D11Device** oldDevice,
                             ID3D11DeviceContext** oldContext) {
    SafeRelease(backBufferRtv);
    SafeRelease(backBuffer);
    if (swapChain) swapChain->SetFullscreenState(FALSE, nullptr);
    SafeRelease(swapChain);
    *oldDevice = device;
    *oldContext = context;
    device = nullptr;
    context = nullptr;
    injected_ = false;
    checksBeforeInjection_ = 0;
    // Counted after the old device has been handed over, as in a real failure: with 2 set, two
    // calls return false and the third goes on to make a device.
    if (recreateFailures_ > 0) {
        --recreateFailures_;
        return false;
    }
    IDXGIFactory1* factory = nullptr;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))) || !factory)
        return false;
    // The adapter the device was on, known by its LUID, which a driver reset keeps.
    IDXGIAdapter1* adapter = nullptr;
    // A match breaks out still holding its reference; other adapters are released, and the loop
    // goes on only because SafeRelease clears the pointer.
    for (UINT i = 0; !adapter && factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        DXGI_ADAPTER_DESC1 desc = {};
        if (adapter && SUCCEEDED(adapter->GetDesc1(&desc)) && desc.AdapterLuid.LowPart == adapterLuid_.LowPart &&
            desc.AdapterLuid.HighPart == adapterLuid_.HighPart)
            break;
        SafeRelease(adapter);
    }
    if (!adapter) adapter = ChooseAdapter(factory);
    factory->Release();
    if (!adapter) return false;
    const bool made = CreateOn(adapter, width, height, window);
    adapter->Release();
    return made;
}

HRESULT D3D11Renderer::Present() {
    if (!swapChain) return S_OK;
    const HRESULT result = swapChain->Present(kPresentSyncInterval, 0);
    // The real Present has run by now; an injected loss then replaces its result, and
    // RemovedReason gives the reason the test chose.
    CountInjectionCheck();
    return injected_ ? DXGI_ERROR_DEVICE_REMOVED : result;
}

HRESULT D3D11Renderer::RemovedReason() {
    if (!device) return S_OK;
    if (!injected_) CountInjectionCheck();
    if (injected_) return injectedReason_;
    return device->GetDeviceRemovedReason();
}

void D3D11Renderer::CountInjectionCheck() {
    // With 3 set, two checks pass and the third brings the counter from 1 to 0 and sets injected_.
    // A counter of 0 means nothing is armed, so InjectRemoval raises a request for 0 to 1.
    if (checksBeforeInjection_ > 0 && --checksBeforeInjection_ == 0) injected_ = true;
}

void D3D11Renderer::InjectRemoval(HRESULT reason, unsigned checks) {
    injectedReason_ = reason;
    checksBeforeInjection_ = checks > 0 ? checks : 1;
}

bool D3D11Renderer::CreateOn(IDXGIAdapter1* adapter, int width, int height, HWND window) {
    DXGI_SWAP_CHAIN_DESC swapDesc = MakeSwapChainDesc(width, height, window);
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    // Direct3D requires the UNKNOWN driver type when an adapter is passed. Level 11_0 is the only
    // one offered, so a GPU below it fails here.
    const HRESULT hr = D3D11CreateDeviceAndSwapChain(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, &level, 1,
                                                     D3D11_SDK_VERSION, &swapDesc, &swapChain, &device, nullptr,
                                                     &context);
    if (FAILED(hr) || !device || !context || !swapChain) {
        SafeRelease(context);
        SafeRelease(swapChain);
        SafeRelease(device);
        return false;
    }
    backBufferWidth = static_cast<unsigned>(width);
    backBufferHeight = static_cast<unsigned>(height);
    CreateBackBufferViews();
    return true;
}

// Overwrites both pointers, so callers release the old ones first. If GetBuffer fails, the view
// stays null.
void D3D11Renderer::CreateBackBufferViews() {
    swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&backBuffer));
    if (backBuffer) device->CreateRenderTargetView(backBuffer, nullptr, &backBufferRtv);
}

void D3D11Renderer::Resize(unsigned width, unsigned height) {
    if (!device || !swapChain) return;
    // ResizeBuffers fails while anything still refers to a back buffer, and
    // every frame leaves the view bound for the panel.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    SafeRelease(backBufferRtv);
    SafeRelease(backBuffer);
    DXGI_SWAP_CHAIN_DESC desc = {};
    swapChain->GetDesc(&desc);
    // A width or height of 0 makes DXGI use the window's client area, and the read-back below then
    // stores the real size.
    swapChain->ResizeBuffers(desc.BufferCount, width, height, desc.BufferDesc.Format, 0);
    // Read the size back: a failed resize leaves the old buffers in place.
    if (SUCCEEDED(swapChain->GetDesc(&desc))) {
        backBufferWidth = desc.BufferDesc.Width;
        backBufferHeight = desc.BufferDesc.Height;
    }
    // Needed after a failed resize too, because the old views were released above.
    CreateBackBufferViews();
}

// The target has to arrive empty, since its pointers are overwritten without a release. On failure
// texture and rtv are null; width and height are set only on success.
bool D3D11Renderer::CreateRenderTarget(RenderTarget* target, int width, int height, DXGI_FORMAT format) {
    if (!device) return false;
    const D3D11_TEXTURE2D_DESC desc = MakeRenderTargetDesc(width, height, format);
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &target->texture)) || !target->texture) {
        target->texture = nullptr;
        return false;
    }
    if (FAILED(device->CreateRenderTargetView(target->texture, nullptr, &target->rtv)) || !target->rtv) {
        target->rtv = nullptr;
        SafeRelease(target->texture);
        return false;
    }
    device->CreateShaderResourceView(target->texture, nullptr, &target->srv);
    target->width = width;
    target->height = height;
    return true;
}

// Can run twice, since the destructor calls it too: after the first run there is nothing left to
// release.
void D3D11Renderer::Release() {
    SafeRelease(backBufferRtv);
    SafeRelease(backBuffer);
    SafeRelease(context);
    // Alt+Enter may have taken the swap chain to exclusive full screen, and a
    // swap chain must not be released in that state.
    if (swapChain) swapChain->SetFullscreenState(FALSE, nullptr);
    SafeRelease(swapChain);
    SafeRelease(device);
}
