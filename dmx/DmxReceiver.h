// Receives DMX over the network for the universes asked for: one thread,
// blocking on its sockets with a timeout, merging each universe's frames. The
// frame loop takes the newest values with one short lock and a copy of 512
// bytes; nothing is allocated per packet or per frame.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "dmx/DmxUniverseId.h"
#include "dmx/DmxUniverseMerge.h"
#include "platform/UdpListener.h"


// What the DMX window shows of one universe, copied under the lock.
struct DmxUniverseView {
    DmxUniverseId id;
    std::uint8_t values[kDmxSlots] = {};
    std::uint64_t taken = 0, lowerPriority = 0, late = 0;
    double packetsPerSecond = 0.0;
    DmxSource sources[DmxUniverseMerge::kMaxSources];
};

// What one protocol's socket dropped before any universe saw it.
struct DmxSocketCounters {
    bool listening = false;
    std::uint64_t malformed = 0, otherPackets = 0, otherUniverses = 0;
};

// Another reader of the Art-Net port (timecode): handed every Art-Net packet
// of another OpCode than ArtDmx, on the receiving thread.
using ArtNetPacketReader = void (*)(void* context, const std::uint8_t* packet, std::size_t size);

class DmxReceiver {
public:
    static constexpr int kMaxUniverses = 16;

    DmxReceiver() = default;
    DmxReceiver(const DmxReceiver&) = delete;
    DmxReceiver& operator=(const DmxReceiver&) = delete;
    ~DmxReceiver();

    // Listens for the universe too. False, with `error` naming the port, when
    // the protocol's port cannot be bound; the other universes run on.
    bool Start(const DmxUniverseId& id, std::string* error);
    void Stop(const DmxUniverseId& id);
    const std::vector<DmxUniverseId>& Universes() const { return ids_; }
    // The universe's place in Universes(), or -1 when it is not running.
    int IndexOf(const DmxUniverseId& id) const;

    // Listens on the Art-Net port for `reader` too, universes or none (null:
    // no longer). False, with `error` naming the port, when it cannot be bound.
    bool SetArtNetReader(ArtNetPacketReader reader, void* context, std::string* error);
    bool HasArtNetReader() const { return reader_ != nullptr; }

    // Takes one datagram as if the protocol's socket had received it from
    // 127.0.0.1: what a test hands in without a network.
    void Deliver(DmxProtocol protocol, const std::uint8_t* packet, std::size_t size);

    // Copies universe `index`'s values when a frame newer than `*frameNumber` has come.
    bool TakeNewest(int index, std::uint8_t* values, std::uint64_t* frameNumber);
    void View(int index, DmxUniverseView* view);
    DmxSocketCounters Counters(DmxProtocol protocol);
    // The receiving thread's CPU time so far (a benchmark's figure).
    double ThreadCpuSeconds() const { return listener_.ThreadCpuSeconds(); }

private:
    struct Universe {
        DmxUniverseId id;
        DmxUniverseMerge merge;
        std::uint64_t takenAtRate = 0;
        std::uint64_t rateMs = 0;
        double packetsPerSecond = 0.0;
    };
    // Stops the thread, opens the sockets the universes need, starts it again.
    bool Reconfigure(std::string* error, DmxProtocol* failed);
    // `from`: the sender's address and port, in network byte order.
    void Handle(DmxProtocol protocol, const std::uint8_t* packet, std::size_t size, const std::uint8_t* from);
    void UpdateRates(std::uint64_t nowMs);

    std::vector<DmxUniverseId> ids_;
    Universe universes_[kMaxUniverses];
    int count_ = 0;
    std::mutex lock_;
    // Per protocol: one socket on every address (broadcasts and multicast
    // arrive there), and one on each of the machine's own addresses. A
    // datagram sent to one address goes to one socket of those that share the
    // port, the most specific first: so unicast reaches Tavrin even when a
    // desk program on this machine holds the port too. Each socket is tagged
    // with its protocol; a datagram larger than any DMX packet arrives cut.
    UdpListener listener_{2048};
    DmxSocketCounters counters_[2];
    // Changed only while the listener's thread is stopped.
    ArtNetPacketReader reader_ = nullptr;
    void* readerContext_ = nullptr;
};
