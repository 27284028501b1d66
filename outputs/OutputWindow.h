// One output's window: borderless, covering its monitor, shown without
// taking the keyboard from the main window (a click on it does), with a swap
// chain of its own on the host's device. Esc or Alt+F4 on it asks for it to
// close through `onClose`, which the host turns into a command.
#pragma once

#include <functional>
#include <string>

#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>

#include "outputs/OutputPlacement.h"

class OutputWindow {
public:
    OutputWindow() = default;
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;
    ~OutputWindow() { Destroy(); }

    bool Create(const MonitorInfo& monitor, const std::string& title, std::string* why);
    void Destroy();
    HWND Handle() const { return window_; }
    // Over `monitor`, its swap chain resized to it.
    void MoveTo(const MonitorInfo& monitor);
    // The swap chain, made on `device` (again after a lost device); released before the device is.
    bool UseDevice(ID3D11Device* device, std::string* why);
    void ReleaseDevice();
    ID3D11Texture2D* BackBuffer() const { return backBuffer_; }
    ID3D11RenderTargetView* Target() const { return target_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    HRESULT Present(UINT syncInterval);

    std::function<void()> onClose;
    // Where the menus' accelerators pressed on an output go (F11 and the rest act as on the main window).
    HWND commandsTo = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void MakeBufferViews();
    HWND window_ = nullptr;
    ID3D11Device* device_ = nullptr;
    IDXGISwapChain* swapChain_ = nullptr;
    ID3D11Texture2D* backBuffer_ = nullptr;
    ID3D11RenderTargetView* target_ = nullptr;
    int width_ = 0, height_ = 0;
};
