// A modal dialog or message box on the frame's thread: the time it stood is a
// stall, and when it ends its owner takes the keyboard back. Windows gives an
// owner its activation back by itself; Wine without a window manager may
// leave no window active, and every key (the menu's too) then goes nowhere.
#pragma once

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
