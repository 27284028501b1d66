// Time the frame loop spent not making frames: a modal dialog or message box,
// a library being loaded, a session being opened. The frame after such a
// stall would otherwise count it as one long frame, and the averaged frame
// rate the clock steps by would stay low (the clock racing ahead) for the
// next hundred frames.
#pragma once

#include <windows.h>

// Adds to the stall time not yet taken. Any thread.
void AddStall(double seconds);
// The stall time added since the last call, and none left.
double TakeStalls();

// Adds the time between its making and its end.
class StallTimer {
public:
    StallTimer() { QueryPerformanceCounter(&start_); }
    ~StallTimer();
    StallTimer(const StallTimer&) = delete;
    StallTimer& operator=(const StallTimer&) = delete;

private:
    LARGE_INTEGER start_;
};
