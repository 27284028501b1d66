// What each instance costs on the CPU (its render and its value pump, split
// into Tavrin's side and the block's) and on the GPU, and what the whole frame
// costs: the figures the Timings window shows, measured only while it is open.
#pragma once

#include <cstdint>
#include <vector>

#include "timing/TimingSeries.h"

class BlockInstance;
class GpuTimingRing;
struct ID3D11Device;
struct ID3D11DeviceContext;

struct InstanceTimings {
    const BlockInstance* instance = nullptr;
    TimingSeries renderCpu, pumpHost, pumpBlock, gpu;
    TimingSeries cpu;  // render and pump together: what the budget is held against
    float renderMs = 0.0f;  // this frame's render, until its pump is measured
};

class FrameTimings {
public:
    FrameTimings();
    ~FrameTimings();
    FrameTimings(const FrameTimings&) = delete;
    FrameTimings& operator=(const FrameTimings&) = delete;

    float budgetMs = 16.7f;
    TimingSeries frameCpu, frameGpu, present, imgui;
    FrameHistory cpuHistory, gpuHistory;

    // The frame loop's measurements, in the order it makes them.
    void BeginFrame(ID3D11Device* device, ID3D11DeviceContext* context);
    void BeginRender(const BlockInstance* instance);
    void EndRender(const BlockInstance* instance);
    void BeginUi();
    void BeginPump();
    void EndPump(const BlockInstance* instance);
    // Before Present: everything else the frame did on the CPU and the GPU.
    void EndFrame();
    void PresentDone();

    // The figures of one instance; null when it was never measured.
    const InstanceTimings* Of(const BlockInstance* instance) const;
    GpuTimingRing* Ring() const { return ring_; }
    // The device is gone: its queries go, and the next frame makes new ones.
    void ForgetDevice();
    // Drops the figures of instances no longer in the list.
    void Forget(const std::vector<BlockInstance*>& instances);
    void ResetCounts();
    // Now, on the clock the figures are kept by.
    double Seconds() const;

private:
    InstanceTimings& For(const BlockInstance* instance);

    GpuTimingRing* ring_ = nullptr;
    std::vector<InstanceTimings*> instances_;
    std::int64_t frequency_ = 1;
    std::int64_t frameStart_ = 0, renderStart_ = 0, uiStart_ = 0, pumpStart_ = 0, pumpBlockStart_ = 0,
                 presentStart_ = 0;
    double pumpsMs_ = 0.0;
};
