/*
 * Puts a borderless window over a monitor and gives it a swap chain with a view to draw through.
 * Create comes before UseDevice, which needs the window's handle; ReleaseDevice drops the Direct3D
 * side and leaves the window, so another device can follow. The window holds a pointer to its
 * object for the message procedure, set in Create and cleared in Destroy.
 */
#include "outputs/OutputWindow.h"

#include "gfx/D3D11Renderer.h"
#include "platform/TextConversion.h"

namespace {
const wchar_t kClassName[] = L"TavrinOutputWindow";

// Null is allowed, and the pointer is null afterwards, so a second call does nothing.
template <typename T> void Drop(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// A failed registration is tried again at the next call; a class that already exists counts as
// registered.
bool RegisterOnce() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Messages sent while CreateWindowExW runs come before the object's pointer is stored, so they
    // go to the default procedure. Create puts Proc in afterwards.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}
}  // namespace

LRESULT CALLBACK OutputWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<OutputWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && self && self->onClose) self->onClose();
        return 0;
    case WM_COMMAND:
        // Posted, not sent: this returns before the command is carried out.
        if (self && self->commandsTo) PostMessageW(self->commandsTo, WM_COMMAND, wParam, lParam);
        return 0;
    case WM_CLOSE:
        // Alt+F4: closed by the host, which keeps the list of outputs.
        if (self && self->onClose) self->onClose();
        return 0;
    case WM_PAINT: {
        // BeginPaint marks the window as painted; without it Windows would keep sending WM_PAINT.
        // The picture itself comes from Present.
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background is erased, so no brush is painted over the picture.
        return 1;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool OutputWindow::Create(const MonitorInfo& monitor, const std::string& title, std::string* why) {
    // Creating again starts afresh, so an earlier window and its swap chain are not leaked.
    Destroy();
    if (!RegisterOnce()) {
        *why = "the output window's class could not be registered";
        return false;
    }
    // A tool window: no taskbar button of its own beside Tavrin's.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, Utf8ToWide(title).c_str(), WS_POPUP, monitor.x, monitor.y,
                              monitor.width, monitor.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) {
        *why = "Windows would not make the output window (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Stored before Proc is installed, so Proc finds the object from its first message on.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OutputWindow::Proc));
    width_ = monitor.width;
    height_ = monitor.height;
    // Shown without activation: the keyboard stays with the main window until the output is clicked.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    return true;
}

void OutputWindow::Destroy() {
    ReleaseDevice();
    if (window_) {
        // Messages sent during DestroyWindow then find no object and cannot call onClose.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    window_ = nullptr;
}

void OutputWindow::MoveTo(const MonitorInfo& monitor) {
    if (!window_) return;
    SetWindowPos(window_, nullptr, monitor.x, monitor.y, monitor.width, monitor.height, SWP_NOACTIVATE | SWP_NOZORDER);
    // Between two 1920 x 1080 monitors only the position changes and the buffers stay.
    if (monitor.width == width_ && monitor.height == height_) return;
    width_ = monitor.width;
    height_ = monitor.height;
    if (!swapChain_) return;
    // ResizeBuffers fails while a reference to a back buffer is held, so the view and the texture
    // go first. The 0 and DXGI_FORMAT_UNKNOWN keep the buffer count and format.
    Drop(target_);
    Drop(backBuffer_);
    swapChain_->ResizeBuffers(0, static_cast<UINT>(width_), static_cast<UINT>(height_), DXGI_FORMAT_UNKNOWN, 0);
    MakeBufferViews();
}

bool OutputWindow::UseDevice(ID3D11Device* device, std::string* why) {
    ReleaseDevice();
    if (!window_ || !device) return false;
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory* factory = nullptr;
    // The swap chain has to come from the factory that made the device's adapter, reached from
    // device to adapter to factory. If a step fails, `factory` stays null and is caught below.
    if (SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgiDevice))) &&
        SUCCEEDED(dxgiDevice->GetAdapter(&adapter)))
        adapter->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory));
    Drop(adapter);
    Drop(dxgiDevice);
    if (!factory) {
        *why = "the device's DXGI factory could not be reached";
        return false;
    }
    DXGI_SWAP_CHAIN_DESC desc = MakeSwapChainDesc(width_, height_, window_);
    const HRESULT made = factory->CreateSwapChain(device, &desc, &swapChain_);
    // Alt+Enter would take the monitor into exclusive full screen behind the host's back.
    if (SUCCEEDED(made)) factory->MakeWindowAssociation(window_, DXGI_MWA_NO_ALT_ENTER);
    Drop(factory);
    if (FAILED(made) || !swapChain_) {
        swapChain_ = nullptr;
        *why = "the output's swap chain could not be made (HRESULT " + std::to_string(static_cast<long>(made)) + ")";
        return false;
    }
    // Kept without AddRef, so the device must outlive its use here. It is set before
    // MakeBufferViews, which does nothing without it.
    device_ = device;
    MakeBufferViews();
    if (!target_) {
        *why = "the output's back buffer could not be drawn into";
        ReleaseDevice();
        return false;
    }
    return true;
}

void OutputWindow::MakeBufferViews() {
    if (!swapChain_ || !device_) return;
    if (FAILED(swapChain_->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&backBuffer_)))) {
        backBuffer_ = nullptr;
        return;
    }
    D3D11_TEXTURE2D_DESC desc;
    backBuffer_->GetDesc(&desc);
    // The size is read from the texture, so Width and Height match what is drawn into.
    width_ = static_cast<int>(desc.Width);
    height_ = static_cast<int>(desc.Height);
    if (FAILED(device_->CreateRenderTargetView(backBuffer_, nullptr, &target_))) target_ = nullptr;
}

void OutputWindow::ReleaseDevice() {
    Drop(target_);
    Drop(backBuffer_);
    Drop(swapChain_);
    device_ = nullptr;
}

HRESULT OutputWindow::Present(UINT syncInterval) {
    // An output without a swap chain reports success, so it is not taken for a lost device.
    if (!swapChain_) return S_OK;
    return swapChain_->Present(syncInterval, 0);
}
