// The Timings window's measurements, made by the frame loop while it is open.
#include "timing/FrameTimings.h"

#include <algorithm>

#include <windows.h>

#include "block/BlockCallClock.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/GpuTimingRing.h"


// Ticks per second, read once because Windows keeps it fixed until restart. Tick differences are
// divided by it.
FrameTimings::FrameTimings() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
}

// The ring and the per-instance entries are owned here through plain pointers, which is why
// copying is deleted in the class.
FrameTimings::~FrameTimings() {
    delete ring_;
    for (InstanceTimings* t : instances_) delete t;
}

double FrameTimings::Seconds() const {
    return static_cast<double>(BlockCallClock::Now()) / static_cast<double>(frequency_);
}

// Entries are allocated one by one, so a reference returned here stays valid while the vector
// grows, until Forget deletes that entry.
InstanceTimings& FrameTimings::For(const BlockInstance* instance) {
    for (InstanceTimings* t : instances_)
        if (t->instance == instance) return *t;
    // Only for an instance never measured before.
    auto* t = new InstanceTimings();
    t->instance = instance;
    instances_.push_back(t);
    return *t;
}

// Looks up without creating, so asking about an unmeasured instance leaves no entry behind. The
// pointer is good until Forget drops the instance.
const InstanceTimings* FrameTimings::Of(const BlockInstance* instance) const {
    for (const InstanceTimings* t : instances_)
        if (t->instance == instance) return t;
    return nullptr;
}

// Instances are matched by address alone and never dereferenced, so the list may be compared after
// they are destroyed. Call it before a new instance can reuse an old address, or it would inherit
// those figures.
void FrameTimings::Forget(const std::vector<BlockInstance*>& instances) {
    for (std::size_t i = 0; i < instances_.size();) {
        if (std::find(instances.begin(), instances.end(), instances_[i]->instance) != instances.end()) {
            ++i;
            continue;
        }
        delete instances_[i];
        // The next entry moves into slot i, so i stays where it is.
        instances_.erase(instances_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// CPU figures survive. While the ring is null, the render and frame calls skip their GPU half.
void FrameTimings::ForgetDevice() {
    delete ring_;
    ring_ = nullptr;
}

void FrameTimings::BeginFrame(ID3D11Device* device, ID3D11DeviceContext* context) {
    frameStart_ = BlockCallClock::Now();
    pumpsMs_ = 0.0;
    if (!ring_ && device && context) ring_ = new GpuTimingRing(device, context);
    if (!ring_) return;
    ring_->BeginFrame();
    const double now = Seconds();
    // Results are stamped with the time they are read here. A null tag marks the whole frame;
    // other tags are instance addresses.
    for (const GpuTiming& result : ring_->Results()) {
        if (!result.tag) {
            frameGpu.Add(now, result.ms, budgetMs);
            gpuHistory.Add(result.ms);
            continue;
        }
        // An instance that has gone since keeps no figures.
        for (InstanceTimings* t : instances_)
            if (t->instance == result.tag) t->gpu.Add(now, result.ms, budgetMs);
    }
}

// There is a single start time, so renders cannot nest. The clock is read after the ring call
// here, and before it in EndRender, to keep the query calls out of the render time.
void FrameTimings::BeginRender(const BlockInstance* instance) {
    if (ring_) ring_->BeginInstance(instance);
    renderStart_ = BlockCallClock::Now();
}

void FrameTimings::EndRender(const BlockInstance* instance) {
    const std::int64_t end = BlockCallClock::Now();
    if (ring_) ring_->EndInstance();
    InstanceTimings& t = For(instance);
    // With 10,000,000 ticks a second, 25,000 ticks give 2.5 ms. The value waits in the entry until
    // EndPump adds the pump to it.
    t.renderMs = static_cast<float>(1000.0 * static_cast<double>(end - renderStart_) / static_cast<double>(frequency_));
    t.renderCpu.Add(Seconds(), t.renderMs, budgetMs);
}

void FrameTimings::BeginUi() { uiStart_ = BlockCallClock::Now(); }

void FrameTimings::BeginPump() {
    // The block tick count is a running total, so its value is noted here and EndPump takes the
    // difference.
    pumpBlockStart_ = BlockCallClock::ticks;
    BlockCallClock::running = true;
    pumpStart_ = BlockCallClock::Now();
}

void FrameTimings::EndPump(const BlockInstance* instance) {
    const std::int64_t end = BlockCallClock::Now();
    BlockCallClock::running = false;
    const double toMs = 1000.0 / static_cast<double>(frequency_);
    const double total = static_cast<double>(end - pumpStart_) * toMs;
    const double block = static_cast<double>(BlockCallClock::ticks - pumpBlockStart_) * toMs;
    pumpsMs_ += total;
    InstanceTimings& t = For(instance);
    const double now = Seconds();
    // The host's share is what the block did not use: a pump of 1.5 ms with 0.4 ms in the block
    // leaves 1.1 ms. After a 2.5 ms render, cpu gets 4.0 ms.
    t.pumpHost.Add(now, static_cast<float>(total - block), budgetMs);
    t.pumpBlock.Add(now, static_cast<float>(block), budgetMs);
    t.cpu.Add(now, t.renderMs + static_cast<float>(total), budgetMs);
    // Cleared so that a later pump without a render is not charged for this one again.
    t.renderMs = 0.0f;
}

void FrameTimings::EndFrame() {
    const std::int64_t end = BlockCallClock::Now();
    if (ring_) ring_->EndFrame();
    const double toMs = 1000.0 / static_cast<double>(frequency_);
    const double now = Seconds();
    // An older uiStart_ means BeginUi did not run this frame. Pumps are taken out of the
    // interface's span because instances are charged for them: 5 ms with 1.5 ms of pumps counts as
    // 3.5 ms.
    if (uiStart_ > frameStart_)
        imgui.Add(now, static_cast<float>(static_cast<double>(end - uiStart_) * toMs - pumpsMs_), budgetMs);
    const float cpuMs = static_cast<float>(static_cast<double>(end - frameStart_) * toMs);
    frameCpu.Add(now, cpuMs, budgetMs);
    cpuHistory.Add(cpuMs);
    // Read last, so the bookkeeping above is not counted as present time.
    presentStart_ = BlockCallClock::Now();
}

void FrameTimings::PresentDone() {
    const double toMs = 1000.0 / static_cast<double>(frequency_);
    present.Add(Seconds(), static_cast<float>(static_cast<double>(BlockCallClock::Now() - presentStart_) * toMs),
                budgetMs);
}

// Empties the whole series, samples included, but keeps the instance entries and the two frame
// histories.
void FrameTimings::ResetCounts() {
    for (TimingSeries* s : {&frameCpu, &frameGpu, &present, &imgui}) s->Reset();
    for (InstanceTimings* t : instances_)
        for (TimingSeries* s : {&t->renderCpu, &t->pumpHost, &t->pumpBlock, &t->gpu, &t->cpu}) s->Reset();
}
