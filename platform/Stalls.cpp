#include "platform/Stalls.h"

#include <atomic>

namespace {
// In microseconds, so it can be added to atomically without a lock.
std::atomic<long long> g_stalledMicroseconds{0};
}  // namespace

void AddStall(double seconds) {
    if (seconds > 0.0) g_stalledMicroseconds += static_cast<long long>(seconds * 1e6);
}

double TakeStalls() { return static_cast<double>(g_stalledMicroseconds.exchange(0)) * 1e-6; }

StallTimer::~StallTimer() {
    LARGE_INTEGER end, frequency;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    AddStall(static_cast<double>(end.QuadPart - start_.QuadPart) / static_cast<double>(frequency.QuadPart));
}
