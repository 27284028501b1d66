// Seconds on the steady clock: what received timecode and captured sound are
// stamped with, and what the frame that reads them compares against.
#pragma once

#include <chrono>

inline double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
