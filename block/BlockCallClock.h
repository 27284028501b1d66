// Time spent inside a block's value calls, summed while the Timings window
// asks for it, so the value pump's cost splits into Tavrin's side and the
// block's. Closed, it costs one branch per call.
#pragma once

#include <cstdint>

#include <windows.h>

namespace BlockCallClock {
extern bool running;
extern std::int64_t ticks;  // QueryPerformanceCounter ticks inside block calls

inline std::int64_t Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Runs one block call, timing it when the clock runs.
template <typename Call>
auto Timed(Call&& call) -> decltype(call()) {
    struct Span {
        std::int64_t start = running ? Now() : 0;
        ~Span() {
            if (running) ticks += Now() - start;
        }
    } span;
    return call();
}
}  // namespace BlockCallClock
