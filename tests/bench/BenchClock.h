// Clocks for the benchmark: wall time and the CPU time of the calling thread.
#pragma once

#include <windows.h>

inline double FileTimeSeconds(const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return static_cast<double>(v.QuadPart) * 1e-7;
}

inline double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

inline double WallSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs the panel part of the benchmark; false when no device could be made.
bool RunPanelBench(int frames);

// Runs the crash guard's part: frames and the pump, guard on against off.
bool RunGuardBench(int frames);

// Tavrin's frame loop against a bare Direct3D 11 loop, and the Timings window's cost.
bool RunLoopComparisonBench(int frames);
