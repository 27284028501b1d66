// File > "Render to Files..": the render's settings, then its progress (a
// bar, the frame, the time left) with Cancel, then what it came to.
#pragma once

#include <string>

#include <windows.h>

#include "commands/CommandQueue.h"
#include "offline/RenderSettings.h"

class OfflineRender;

class RenderWindow {
public:
    // Render and Cancel are posted to `commands`; why a render could not
    // start is read back from its result and shown under the button.
    void Draw(bool* open, HWND owner, const OfflineRender* running, const std::string& outcome, CommandQueue& commands);

private:
    RenderSettings settings_;
    bool filled_ = false;
    int formatChoice_ = 0;
    bool sizeOwn_ = false;  // a size of its own instead of the current output size
    char folder_[1024] = "";
    std::string startProblem_;
    CommandTicket startTicket_ = 0;  // the render asked for, until its result is read
};
