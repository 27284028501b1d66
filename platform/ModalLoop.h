// A modal dialog or message box on the frame's thread: the time it stood is a
// stall, and when it ends its owner takes the keyboard back. Windows gives an
// owner its activation back by itself. Wine without a window manager may not:
// the dialog's window going sends the X focus to the root window, Wine gives
// the desktop the front, and the owner, which X focuses again a moment later,
// never hears of it; every key (the menu's too) goes nowhere. So for a moment
// after the dialog the frame loop gives the owner the front again whenever
// nothing but the desktop holds it.
#pragma once

#include <cstdint>

#include <windows.h>

#include "platform/Stalls.h"

class ModalLoop {
public:
    explicit ModalLoop(HWND owner) : owner_(owner) {}
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

private:
    HWND owner_;
    StallTimer stall_;
};

// Called every frame: for 5 s after a modal loop ended, its owner is put in
// front whenever no window but the desktop is (else a tick count compared).
void KeepOwnerInFrontAfterModal(std::uint64_t nowMs);
