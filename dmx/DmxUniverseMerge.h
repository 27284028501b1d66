// One DMX universe as the frame loop sees it: the frames its sources send,
// merged as a desk expects (the highest priority source wins, late packets
// are dropped, the last values stay until new ones come), with what the DMX
// window shows. Plain state, no sockets: the receiver offers it frames.
#pragma once

#include <cstdint>

#include "dmx/DmxPackets.h"

enum class DmxProtocol { ArtNet, Sacn };

enum class DmxOffer { Taken, LowerPriority, Late, Stopped, TooManySources };

struct DmxSource {
    bool used = false;
    std::uint8_t id[16] = {};  // sACN: its CID; Art-Net: its IPv4 address and port
    char name[64] = {};        // sACN: the name it gives; Art-Net: its address
    std::uint8_t priority = 100;
    std::uint8_t lastSequence = 0;
    bool sequenced = false;    // lastSequence holds a number
    std::uint64_t lastSeenMs = 0;
    std::uint64_t packets = 0;
};

class DmxUniverseMerge {
public:
    static constexpr int kMaxSources = 8;
    // A source silent this long no longer holds its priority.
    static constexpr std::uint64_t kSourceTimeoutMs = 2500;

    // `name` is bounded by the caller (at most 63 bytes are kept).
    DmxOffer Offer(const DmxPacketFrame& frame, const std::uint8_t id[16], const char* name, std::uint64_t nowMs);

    // The newest values, channel 1 first (channels a frame did not carry are 0).
    std::uint8_t values[kDmxSlots] = {};
    std::uint64_t frameNumber = 0;  // grows with each frame taken
    std::uint64_t taken = 0, lowerPriority = 0, late = 0;
    DmxSource sources[kMaxSources];

private:
    DmxSource* SourceFor(const std::uint8_t id[16], std::uint64_t nowMs);
};
