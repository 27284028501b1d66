#include "platform/ModalLoop.h"

ModalLoop::~ModalLoop() {
    if (!owner_ || !IsWindow(owner_) || !IsWindowVisible(owner_)) return;
    // Only when nothing else took the activation (another box, a window of another program).
    const HWND active = GetActiveWindow();
    if (active && active != owner_) return;
    SetActiveWindow(owner_);
    SetFocus(owner_);
}
