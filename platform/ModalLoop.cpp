#include "platform/ModalLoop.h"

namespace {
constexpr std::uint64_t kKeepInFrontMs = 5000;  // a loaded machine may take a while over the X events
HWND g_owner = nullptr;
std::uint64_t g_endedMs = 0;

void PutInFrontIfNothingIs(HWND owner) {
    if (!owner || !IsWindow(owner) || !IsWindowVisible(owner) || IsIconic(owner)) return;
    // Another program's window in front keeps it. Wine gives the desktop the
    // front when the X focus went to the root window: that is nothing in front.
    const HWND front = GetForegroundWindow();
    if (front != nullptr && front != GetDesktopWindow()) return;
    SetForegroundWindow(owner);
    SetFocus(owner);
}
}  // namespace

ModalLoop::~ModalLoop() {
    if (!owner_) return;
    g_owner = owner_;
    g_endedMs = GetTickCount64();
    PutInFrontIfNothingIs(owner_);
}

void KeepOwnerInFrontAfterModal(std::uint64_t nowMs) {
    if (!g_owner) return;
    if (nowMs - g_endedMs > kKeepInFrontMs) {
        g_owner = nullptr;
        return;
    }
    PutInFrontIfNothingIs(g_owner);
}
