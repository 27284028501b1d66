// Clocks for the benchmark: wall time, and the CPU time of the calling thread or of the whole process.
#pragma once

#include <algorithm>
#include <vector>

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

// Every thread's of the process: llvmpipe's, the decoders', the frame's.
inline double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

inline double WallSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Microseconds a frame of `body(frame)`, from the best of 7 batches of
// `frames`: on a shared two-core machine the other core's work only ever adds time.
template <typename Fn>
double BestBatchMicroseconds(int frames, Fn&& body) {
    double best = 1e30;
    for (int batch = 0; batch < 7; ++batch) {
        const double start = WallSeconds();
        for (int i = 0; i < frames; ++i) body(i);
        const double perFrame = (WallSeconds() - start) * 1e6 / frames;
        if (perFrame < best) best = perFrame;
    }
    return best;
}

// The middle of a set of per-round figures and how far they spread.
struct RoundSpread {
    double median, lowQuartile, highQuartile, lowest, highest;
};
inline RoundSpread SummariseRounds(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {values[n / 2], values[n / 4], values[n * 3 / 4], values.front(), values.back()};
}

// The image inputs' part; false when something could not start.
bool RunImageSourceBench(int frames);

// Runs the panel part of the benchmark; false when no device could be made.
bool RunPanelBench(int frames);

// Runs the crash guard's part: frames and the pump, guard on against off.
bool RunGuardBench(int frames);
bool RunIsolationBench(int frames);

// Tavrin's frame loop against a bare Direct3D 11 loop, and the Timings window's cost.
bool RunLoopComparisonBench(int frames);
