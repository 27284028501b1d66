// GPU time of one block render, from timestamp queries in a ring of 8 marks.
// Reading a result two renders late also keeps the CPU at most two renders
// ahead of the GPU.
#pragma once

#include <cstdint>

#include <d3d11.h>

constexpr std::uint32_t kTimerSlotCount = 8;

// The slot a mark with this count uses.
constexpr std::uint32_t TimerSlotIndex(std::uint32_t markCount) { return markCount % kTimerSlotCount; }

struct TimerMeasurement {
    bool ready;           // enough marks have been set since creation or wrap-around
    std::uint32_t older;  // slot of the first mark of the measured render
    std::uint32_t newer;  // slot of its second mark
};

// Which slots an Update reads after markCount marks: those set 6 and 5 marks ago.
constexpr TimerMeasurement MeasuredSlots(std::uint32_t markCount) {
    return markCount < 7 ? TimerMeasurement{false, 0, 0}
                         : TimerMeasurement{true, TimerSlotIndex(markCount - 6), TimerSlotIndex(markCount - 5)};
}

// How long Resolve waits for one result before it gives the measurement up.
constexpr double kQueryWaitLimitSeconds = 2.0;

struct GpuQuery {
    ID3D11Query* query = nullptr;
    std::int32_t queryType = 0;
    std::uint8_t result[16] = {};
    bool pending = false;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    // Set when the last wait ended without data (an error such as a removed
    // device, or no answer within the wait limit).
    bool failed = false;
    double waitLimitSeconds = kQueryWaitLimitSeconds;

    bool Resolve();
};

struct TimerSlot {
    GpuQuery* timestampQuery = nullptr;
    GpuQuery* disjointQuery = nullptr;
    std::uint64_t timestamp = 0;
    std::uint64_t frequency = 0;
};

// Interval between two tick counts in seconds; the difference wraps, never negative.
double TicksToSeconds(std::uint64_t older, std::uint64_t newer, std::uint64_t frequency);

class GpuFrameTimer {
public:
    TimerSlot* slots[kTimerSlotCount] = {};
    std::uint32_t markCount = 0;
    double lastGpuSeconds = 0.0;

    GpuFrameTimer(ID3D11Device* device, ID3D11DeviceContext* context);
    ~GpuFrameTimer();
    GpuFrameTimer(const GpuFrameTimer&) = delete;
    GpuFrameTimer& operator=(const GpuFrameTimer&) = delete;

    void Mark();
    void Update();

private:
    ID3D11DeviceContext* context_;
};
