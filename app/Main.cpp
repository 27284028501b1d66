#include <windows.h>

#include "app/CommandLine.h"
#include "app/HostApp.h"
#include "app/MainWindow.h"
#include "app/resource.h"

// Hybrid-graphics drivers read these and run the process on the discrete GPU.
extern "C" {
__declspec(dllexport) DWORD NvOptimusEnablement = 1;
__declspec(dllexport) DWORD AmdPowerXpressRequestHighPerformance = 1;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    LoadStringA(instance, IDS_APP_TITLE, g_windowTitle, sizeof g_windowTitle);
    LoadStringA(instance, IDS_WINDOW_CLASS, g_windowClass, sizeof g_windowClass);
    RegisterMainWindowClass(instance);
    if (!CreateMainWindow(instance, showCommand)) return 0;
    if (g_host->renderer) LoadStartupBlocks(BlockPathsFromCommandLine(GetCommandLineW()));
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDC_TAVRIN));

    // Poll: at most one message, then one frame, so the frame rate is bound
    // only by the frame itself. The iteration that takes WM_QUIT renders once more.
    MSG msg = {};
    bool running = true;
    while (running) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) running = false;
            if (!TranslateAcceleratorA(msg.hwnd, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        g_host->RenderFrame();
    }

    if (g_host) {
        delete g_host;
        g_host = nullptr;
    }
    if (g_deviceFailed) return 1;
    return static_cast<int>(msg.wParam);
}
