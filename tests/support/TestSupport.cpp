/*
 * Gives the tests a window with a host in it, paths beside the executable, packed colours and a
 * thread count. TestHost makes the window first and hands it to the host's Init; Destroy takes
 * both down in reverse order, and the destructor goes through it too.
 */
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstring>

#include <windows.h>
#include <tlhelp32.h>

#include "imgui.h"

namespace {
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

std::string TestBlockPath(const char* name) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir = exe;
    dir.resize(dir.find_last_of("\\/") + 1);
    return dir + name + ".qvbdll";
}

HWND CreateTestWindow(int width, int height, bool visible) {
    static bool registered = false;
    // A class name registers only once per process, so later windows reuse the first registration.
    if (!registered) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TavrinTestWindow";
        RegisterClassExA(&wc);
        registered = true;
    }
    // WS_POPUP alone has no frame, so the outer size is also the client size.
    return CreateWindowExA(0, "TavrinTestWindow", "Tavrin test", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0,
                           width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

std::uint32_t PackRgba(float r, float g, float b, float a) {
    // Rounds to nearest: 0.5 gives 127.5, hence 128. Channels must lie in 0 to 1, or a value
    // spills into its neighbours' bits.
    auto c = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

TestHost::TestHost(int width, int height) {
    window_ = CreateTestWindow(width, height);
    host_ = new HostApp();
    host_->Init(window_);
    // What one test left in imgui.ini (window places, table widths) must not reach the next.
    if (ImGui::GetCurrentContext()) ImGui::GetIO().IniFilename = nullptr;
}

TestHost::~TestHost() { Destroy(); }

void TestHost::Destroy() {
    // Nulling both pointers lets the destructor run after an explicit Destroy without freeing
    // twice.
    if (host_) {
        delete host_;
        host_ = nullptr;
    }
    if (window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

int ProcessThreadCount() {
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    // Thread32First fails unless dwSize is set.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}
