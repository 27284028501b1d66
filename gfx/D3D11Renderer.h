// The host's one Direct3D 11 device, its swap chain and back buffer.
#pragma once

#include <string>

#include <d3d11.h>
#include <dxgi.h>

#include "gfx/RenderTarget.h"

// Every swap chain presents so: the output windows as the main one.
constexpr UINT kPresentSyncInterval = 0;

// Format of the back buffer and every host render target.
constexpr DXGI_FORMAT kHostTextureFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

DXGI_SWAP_CHAIN_DESC MakeSwapChainDesc(int width, int height, HWND window);
D3D11_TEXTURE2D_DESC MakeRenderTargetDesc(int width, int height, DXGI_FORMAT format);

class D3D11Renderer {
public:
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swapChain = nullptr;
    ID3D11Texture2D* backBuffer = nullptr;
    ID3D11RenderTargetView* backBufferRtv = nullptr;
    std::string adapterText;
    // Size of the current back buffer, so tiles can be kept inside it.
    unsigned backBufferWidth = 0;
    unsigned backBufferHeight = 0;

    D3D11Renderer() = default;
    D3D11Renderer(const D3D11Renderer&) = delete;
    D3D11Renderer& operator=(const D3D11Renderer&) = delete;
    ~D3D11Renderer() { Release(); }

    bool Create(int width, int height, HWND window);
    // Presents the back buffer; the result says whether the device is lost.
    HRESULT Present();
    // S_OK while the device lives; once it is lost, why.
    HRESULT RemovedReason();
    // After a loss: lets go of the swap chain and its views, hands the old
    // device and context to the caller (who releases them once everything
    // made on them is gone) and makes a new device on the same adapter.
    bool Recreate(int width, int height, HWND window, ID3D11Device** oldDevice, ID3D11DeviceContext** oldContext);
    // A GPU reset cannot be caused on a software rasteriser: tests make the
    // device report itself removed with `reason` from its `checks`-th check
    // on (each RemovedReason and each Present is one), until it is made anew.
    void InjectRemoval(HRESULT reason, unsigned checks);
    // And the next `count` attempts to make a device again fail, as they can
    // while a driver is still resetting.
    void InjectRecreateFailures(unsigned count) { recreateFailures_ = count; }
    void Resize(unsigned width, unsigned height);
    bool CreateRenderTarget(RenderTarget* target, int width, int height, DXGI_FORMAT format);
    const std::string& GetAdapterDescription() const { return adapterText; }
    void Release();

private:
    void CreateBackBufferViews();
    bool CreateOn(IDXGIAdapter1* adapter, int width, int height, HWND window);
    void CountInjectionCheck();
    LUID adapterLuid_ = {};
    HRESULT injectedReason_ = S_OK;
    unsigned checksBeforeInjection_ = 0;
    bool injected_ = false;
    unsigned recreateFailures_ = 0;
};
