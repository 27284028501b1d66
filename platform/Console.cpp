/*
 * Finds one output handle on first use and writes each line to it under a lock, so lines from
 * several threads do not mix. Without a handle, lines are dropped silently.
 */
#include "platform/Console.h"

#include <windows.h>

#include <mutex>

namespace {
HANDLE OutputHandle() {
    static HANDLE handle = [] {
        HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
        if (h == nullptr || h == INVALID_HANDLE_VALUE) {
            // Only a process with no standard error of its own attaches to its parent's console,
            // so a redirected one is kept.
            if (AttachConsole(ATTACH_PARENT_PROCESS)) h = GetStdHandle(STD_ERROR_HANDLE);
        }
        return h;
    }();
    return handle;
}
std::mutex g_mutex;
}  // namespace

bool HasConsole() {
    HANDLE out = OutputHandle();
    return out != nullptr && out != INVALID_HANDLE_VALUE;
}

void WriteConsoleLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    HANDLE out = OutputHandle();
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
