/*
 * Measures GPU time between pairs of timestamps without waiting for the newest ones. The caller
 * sets one Mark before a render and one after it, then calls Update, which reads a pair set
 * earlier and stores the interval in lastGpuSeconds. Update must follow an even number of marks;
 * after an odd number it would measure the gap between two renders.
 */
#include "app/GpuFrameTimer.h"

#include <cstring>

#include <windows.h>

namespace {
// Returns an object even when the query could not be created; its query is then null, and Mark and
// Resolve pass over it. The device and context are borrowed: no reference is added.
GpuQuery* MakeQuery(ID3D11Device* device, ID3D11DeviceContext* context, D3D11_QUERY type) {
    auto* q = new GpuQuery();
    q->device = device;
    q->context = context;
    q->queryType = type;
    D3D11_QUERY_DESC desc = {type, 0};
    if (device) device->CreateQuery(&desc, &q->query);
    return q;
}

void DestroyQuery(GpuQuery*& q) {
    if (!q) return;
    if (q->query) q->query->Release();
    delete q;
    q = nullptr;
}

double SecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Reads both queries of a slot and copies what they hold, as of the last read.
bool ReadSlot(TimerSlot& slot) {
    // Resolve's return value is not used, because it is false also when nothing was pending. The
    // failed flag tells a real failure from that.
    slot.timestampQuery->Resolve();
    slot.disjointQuery->Resolve();
    std::memcpy(&slot.timestamp, slot.timestampQuery->result, 8);
    // The disjoint result begins with the 8-byte tick frequency.
    std::memcpy(&slot.frequency, slot.disjointQuery->result, 8);
    return !slot.timestampQuery->failed && !slot.disjointQuery->failed;
}
}  // namespace

bool GpuQuery::Resolve() {
    if (!query || !pending) {
        failed = false;
        return false;
    }
    // GetData wants the exact size of the result: the disjoint data is a 64-bit frequency and a
    // BOOL, padded to 16 bytes.
    const UINT size = queryType == D3D11_QUERY_TIMESTAMP_DISJOINT ? 16u : 8u;
    LARGE_INTEGER start, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    HRESULT hr;
    // Busy poll: flushing GetData calls until the GPU has the answer. An error
    // (a removed device) or no answer within the limit ends the wait.
    while ((hr = context->GetData(query, result, size, 0)) == S_FALSE) {
        // Leaving here keeps hr at S_FALSE, so a timeout counts as failed below. Pending is
        // cleared as well, so the same result is not waited for again.
        if (SecondsSince(start, frequency) > waitLimitSeconds) break;
    }
    pending = false;
    failed = hr != S_OK;
    return !failed;
}

double TicksToSeconds(std::uint64_t older, std::uint64_t newer, std::uint64_t frequency) {
    // For example, ticks 1000 and 28000 at 27000000 ticks a second give 0.001 s. Unsigned
    // subtraction stays right when the counter wraps between the two.
    return static_cast<double>(newer - older) / static_cast<double>(frequency);
}

GpuFrameTimer::GpuFrameTimer(ID3D11Device* device, ID3D11DeviceContext* context) : context_(context) {
    for (TimerSlot*& slot : slots) {
        slot = new TimerSlot();
        slot->timestampQuery = MakeQuery(device, context, D3D11_QUERY_TIMESTAMP);
        slot->disjointQuery = MakeQuery(device, context, D3D11_QUERY_TIMESTAMP_DISJOINT);
    }
}

GpuFrameTimer::~GpuFrameTimer() {
    for (TimerSlot*& slot : slots) {
        DestroyQuery(slot->timestampQuery);
        DestroyQuery(slot->disjointQuery);
        delete slot;
        slot = nullptr;
    }
}

void GpuFrameTimer::Mark() {
    TimerSlot& slot = *slots[TimerSlotIndex(markCount)];
    if (slot.disjointQuery->query) context_->Begin(slot.disjointQuery->query);
    if (slot.timestampQuery->query) {
        // A timestamp query has no Begin; its End asks for the time. It has to lie between the
        // disjoint query's Begin and End for the frequency to apply to it.
        context_->End(slot.timestampQuery->query);
        slot.timestampQuery->pending = true;
    }
    if (slot.disjointQuery->query) {
        context_->End(slot.disjointQuery->query);
        slot.disjointQuery->pending = true;
    }
    // The count may wrap around: 2^32 is a multiple of 8, so the slots still follow in order.
    ++markCount;
}

void GpuFrameTimer::Update() {
    // After 8 marks, numbered from 0, this gives slots 2 and 3: the start and end of the second
    // render.
    const TimerMeasurement m = MeasuredSlots(markCount);
    if (!m.ready) return;
    TimerSlot& older = *slots[m.older];
    TimerSlot& newer = *slots[m.newer];
    const bool olderRead = ReadSlot(older);
    // Read even if the older slot failed, so that neither slot is left pending.
    const bool newerRead = ReadSlot(newer);
    // A wait that ended without data leaves the last measurement standing.
    if (!olderRead || !newerRead) return;
    lastGpuSeconds = TicksToSeconds(older.timestamp, newer.timestamp, older.frequency);
}
