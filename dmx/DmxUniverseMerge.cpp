/*
 * Decides whether an arriving frame replaces a universe's values. Each frame is matched to a
 * source slot, refreshes that slot's priority and time, then has to pass the priority test and the
 * sequence test. Nothing here locks, so threads sharing one object must do that themselves.
 */
#include "dmx/DmxUniverseMerge.h"

#include <cstring>

DmxSource* DmxUniverseMerge::SourceFor(const std::uint8_t id[16], std::uint64_t nowMs) {
    DmxSource* free = nullptr;
    for (DmxSource& s : sources) {
        if (s.used && std::memcmp(s.id, id, sizeof s.id) == 0) return &s;
        const bool expired = s.used && nowMs - s.lastSeenMs > kSourceTimeoutMs;
        // The search goes on after a free slot turns up, because the sender's own slot may come
        // later.
        if (!free && (!s.used || expired)) free = &s;
    }
    if (!free) return nullptr;
    *free = DmxSource();
    free->used = true;
    std::memcpy(free->id, id, sizeof free->id);
    return free;
}

DmxOffer DmxUniverseMerge::Offer(const DmxPacketFrame& frame, const std::uint8_t id[16], const char* name,
                                 std::uint64_t nowMs) {
    DmxSource* source = SourceFor(id, nowMs);
    if (!source) return DmxOffer::TooManySources;
    if (frame.streamTerminated) {
        source->used = false;  // its priority is released at once
        return DmxOffer::Stopped;
    }
    std::strncpy(source->name, name, sizeof source->name - 1);
    source->name[sizeof source->name - 1] = '\0';
    source->priority = frame.priority;
    source->lastSeenMs = nowMs;
    ++source->packets;
    std::uint8_t highest = 0;
    // This source counts too: a priority 100 frame loses to a source at 150 until that one has
    // been silent for over 2500 ms. Equal priorities both pass, so the latest frame wins.
    for (const DmxSource& s : sources)
        if (s.used && nowMs - s.lastSeenMs <= kSourceTimeoutMs && s.priority > highest) highest = s.priority;
    if (frame.priority < highest) {
        ++lowerPriority;
        return DmxOffer::LowerPriority;
    }
    if (frame.numbered) {
        if (source->sequenced && DmxSequenceLate(source->lastSequence, frame.sequence)) {
            ++late;
            return DmxOffer::Late;
        }
        source->lastSequence = frame.sequence;
    }
    source->sequenced = frame.numbered;
    std::memcpy(values, frame.data, frame.slots);
    // Needs frame.slots to be at most the size of values, or the subtraction wraps.
    std::memset(values + frame.slots, 0, sizeof values - frame.slots);
    ++frameNumber;
    ++taken;
    return DmxOffer::Taken;
}
