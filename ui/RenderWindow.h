// File > "Render to Files..": the render's settings, then its progress (a
// bar, the frame, the time left) with Cancel, then what it came to.
#pragma once

#include <functional>
#include <string>

#include <windows.h>

#include "offline/RenderSettings.h"

class OfflineRender;

class RenderWindow {
public:
    // `start` begins a render and returns why it could not (empty when it
    // did); `cancel` stops the running one after its frame.
    void Draw(bool* open, HWND owner, const OfflineRender* running, const std::string& outcome,
              const std::function<std::string(const RenderSettings&)>& start, const std::function<void()>& cancel);

private:
    RenderSettings settings_;
    bool filled_ = false;
    int formatChoice_ = 0;
    bool sizeOwn_ = false;  // a size of its own instead of the current output size
    char folder_[1024] = "";
    std::string startProblem_;
};
