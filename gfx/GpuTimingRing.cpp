/*
 * Measures GPU time with pairs of timestamp queries inside a disjoint query per frame, kept in a
 * ring of slots. A frame calls BeginFrame, then BeginInstance and EndInstance in turn without
 * nesting, then EndFrame. BeginFrame collects what its slot recorded on the previous trip round
 * the ring before it records there again.
 */
#include "gfx/GpuTimingRing.h"

namespace {
// The answer to a query if the GPU has it; never waits and never flushes.
template <typename T>
bool Answer(ID3D11DeviceContext* context, ID3D11Query* query, T* out) {
    // GetData returns S_FALSE while the answer is not ready. That is also a success code, so only
    // S_OK will do.
    return query && context->GetData(query, out, sizeof *out, D3D11_ASYNC_GETDATA_DONOTFLUSH) == S_OK;
}

void Release(ID3D11Query*& query) {
    if (query) query->Release();
    query = nullptr;
}
}  // namespace

GpuTimingRing::GpuTimingRing(ID3D11Device* device, ID3D11DeviceContext* context) : device_(device), context_(context) {
    for (Slot& slot : slots_) {
        D3D11_QUERY_DESC desc = {D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
        device_->CreateQuery(&desc, &slot.disjoint);
        slot.frame.begin = Timestamp();
        slot.frame.end = Timestamp();
    }
}

GpuTimingRing::~GpuTimingRing() {
    for (Slot& slot : slots_) {
        Release(slot.disjoint);
        Release(slot.frame.begin);
        Release(slot.frame.end);
        for (Pair& pair : slot.instances) {
            Release(pair.begin);
            Release(pair.end);
        }
    }
}

ID3D11Query* GpuTimingRing::Timestamp() {
    ID3D11Query* query = nullptr;
    D3D11_QUERY_DESC desc = {D3D11_QUERY_TIMESTAMP, 0};
    device_->CreateQuery(&desc, &query);
    return query;
}

void GpuTimingRing::Stamp(ID3D11Query* query) {
    if (!query) return;
    // A timestamp query has no Begin; End alone marks the moment.
    context_->End(query);
    ++issued_;
}

void GpuTimingRing::Collect(Slot& slot) {
    results_.clear();
    if (!slot.pending) return;
    // Cleared before the answers are tried, so a slot is read at most once per recorded frame.
    slot.pending = false;
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint = {};
    // Disjoint means the GPU clock was not steady over the frame, so its ticks cannot be turned
    // into time.
    if (!Answer(context_, slot.disjoint, &disjoint) || disjoint.Disjoint || disjoint.Frequency == 0) return;
    // At 10,000,000 ticks a second a tick is 0.0001 ms, so 25,000 ticks give 2.5 ms.
    const double msPerTick = 1000.0 / static_cast<double>(disjoint.Frequency);
    auto take = [&](const Pair& pair) {
        UINT64 begin = 0, end = 0;
        // A pair that lacks an answer is dropped alone; the other pairs still count.
        if (Answer(context_, pair.begin, &begin) && Answer(context_, pair.end, &end) && end >= begin)
            results_.push_back({pair.tag, static_cast<float>(static_cast<double>(end - begin) * msPerTick)});
    };
    take(slot.frame);
    for (int i = 0; i < slot.used; ++i) take(slot.instances[static_cast<std::size_t>(i)]);
}

void GpuTimingRing::BeginFrame() {
    current_ = (current_ + 1) % kFramesInFlight;
    Slot& slot = slots_[current_];
    Collect(slot);
    // Only the count goes back to 0. The slot keeps its query pairs, so later frames reuse them
    // instead of creating new ones.
    slot.used = 0;
    if (!slot.disjoint) return;
    context_->Begin(slot.disjoint);
    Stamp(slot.frame.begin);
}

void GpuTimingRing::BeginInstance(const void* tag) {
    Slot& slot = slots_[current_];
    if (slot.used == static_cast<int>(slot.instances.size())) {
        // Only when there are more instances than ever before.
        Pair pair;
        pair.begin = Timestamp();
        pair.end = Timestamp();
        slot.instances.push_back(pair);
    }
    Pair& pair = slot.instances[static_cast<std::size_t>(slot.used)];
    pair.tag = tag;
    Stamp(pair.begin);
}

void GpuTimingRing::EndInstance() {
    Slot& slot = slots_[current_];
    Stamp(slot.instances[static_cast<std::size_t>(slot.used)].end);
    // Advanced only here, so that the end stamp above goes to the pair BeginInstance stamped.
    ++slot.used;
}

void GpuTimingRing::EndFrame() {
    Slot& slot = slots_[current_];
    if (!slot.disjoint) return;
    Stamp(slot.frame.end);
    // The disjoint query closes after the last stamp, since it vouches only for timestamps taken
    // between its Begin and End.
    context_->End(slot.disjoint);
    ++issued_;
    slot.pending = true;
}
