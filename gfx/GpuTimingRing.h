// GPU time of each instance's render and of the whole frame, for the Timings
// window. Queries go round a ring of frames and are read only once the GPU
// has answered: reading never waits, and a frame whose answers are not in
// when its slot comes round again is left unmeasured.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d11.h>

struct GpuTiming {
    const void* tag;  // what BeginInstance was given; null for the whole frame
    float ms;
};

class GpuTimingRing {
public:
    static constexpr int kFramesInFlight = 4;

    GpuTimingRing(ID3D11Device* device, ID3D11DeviceContext* context);
    ~GpuTimingRing();
    GpuTimingRing(const GpuTimingRing&) = delete;
    GpuTimingRing& operator=(const GpuTimingRing&) = delete;

    // Takes the answers of the frame that last used the next slot, then
    // starts this frame's measurements in it.
    void BeginFrame();
    void BeginInstance(const void* tag);
    void EndInstance();
    void EndFrame();

    // What the last BeginFrame read: frames in flight old.
    const std::vector<GpuTiming>& Results() const { return results_; }
    // Queries ended so far, counted for the test that the closed window makes none.
    std::uint64_t Issued() const { return issued_; }

private:
    struct Pair {
        const void* tag = nullptr;
        ID3D11Query* begin = nullptr;
        ID3D11Query* end = nullptr;
    };
    struct Slot {
        ID3D11Query* disjoint = nullptr;
        Pair frame;
        std::vector<Pair> instances;
        int used = 0;
        bool pending = false;
    };
    ID3D11Query* Timestamp();
    void Stamp(ID3D11Query* query);
    void Collect(Slot& slot);

    ID3D11Device* device_;
    ID3D11DeviceContext* context_;
    Slot slots_[kFramesInFlight];
    int current_ = 0;
    std::vector<GpuTiming> results_;
    std::uint64_t issued_ = 0;
};
