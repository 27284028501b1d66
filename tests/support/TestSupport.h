// Shared pieces of the tests: where the test blocks are, a real window, a
// host on a real device, and reading textures back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d11.h>

#include "app/HostApp.h"
#include "gfx/TextureReadback.h"

// Full path of a block built beside the test executable.
std::string TestBlockPath(const char* name);

// A plain popup window whose client area is exactly width x height.
HWND CreateTestWindow(int width, int height, bool visible = false);


std::uint32_t PackRgba(float r, float g, float b, float a);

// The threads this process has now (Toolhelp).
int ProcessThreadCount();

// A host on a real device in a window of its own.
class TestHost {
public:
    explicit TestHost(int width = 640, int height = 480);
    ~TestHost();
    HostApp& host() { return *host_; }
    HWND window() const { return window_; }
    // Lets the host go through its own shutdown now.
    void Destroy();

private:
    HWND window_ = nullptr;
    HostApp* host_ = nullptr;
};
