/*
 * Keeps a list of wanted universes beside an array of their merges, and rebuilds the sockets when
 * the list or the Art-Net reader changes. Such a change goes through Reconfigure, which stops the
 * receiving thread, carries the merges over, opens the ports and starts the thread again.
 * Datagrams then reach Handle on that thread, which parses them and offers frames to the matching
 * universe. The frame loop and the DMX window copy results out under lock_; the receiving thread
 * does not touch ids_.
 */
#include "dmx/DmxReceiver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace {
// The same 0 or 1 indexes counters_ and tags the sockets, so ProtocolOfTag has to stay its
// inverse.
int Slot(DmxProtocol p) { return p == DmxProtocol::ArtNet ? 0 : 1; }
std::uint16_t PortOf(DmxProtocol p) { return p == DmxProtocol::ArtNet ? kArtNetPort : kSacnPort; }
DmxProtocol ProtocolOfTag(int tag) { return tag == 0 ? DmxProtocol::ArtNet : DmxProtocol::Sacn; }
constexpr std::uint32_t kLoopback = 0x7F000001u;

std::uint64_t NowMs() { return GetTickCount64(); }
}  // namespace

// The listener's callbacks capture this object, so the thread has to end while the members they
// use still exist.
DmxReceiver::~DmxReceiver() { listener_.Stop(); }

bool DmxReceiver::Start(const DmxUniverseId& id, std::string* error) {
    for (const DmxUniverseId& known : ids_)
        if (known == id) return true;
    if (count_ >= kMaxUniverses) {
        *error = "Tavrin listens to at most " + std::to_string(kMaxUniverses) + " universes at once.";
        return false;
    }
    ids_.push_back(id);
    DmxProtocol failed = id.protocol;
    if (Reconfigure(error, &failed)) return true;
    // Without its port the universe cannot run; the others go on as they were.
    ids_.pop_back();
    // The failed attempt may have left the refused id in universes_, so a second pass rebuilds it
    // from the shortened list. Its message goes to a throwaway string, which keeps the first error
    // for the caller.
    std::string ignored;
    Reconfigure(&ignored, &failed);
    return false;
}

void DmxReceiver::Stop(const DmxUniverseId& id) {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) {
            // Later universes move down one place: with three running, stopping index 0 turns 1
            // and 2 into 0 and 1, so an index from IndexOf does not outlive a Stop.
            ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(i));
            std::string ignored;
            DmxProtocol failed;
            Reconfigure(&ignored, &failed);
            return;
        }
}

bool DmxReceiver::Reconfigure(std::string* error, DmxProtocol* failed) {
    listener_.Stop();
    counters_[0].listening = counters_[1].listening = false;
    if (!listener_.NetworkReady()) {
        *error = "Tavrin cannot use the network here (Winsock did not start).";
        return false;
    }
    // Each universe keeps its merge (and its last values) across a reconfiguration.
    Universe kept[kMaxUniverses];
    int keptCount = 0;
    for (const DmxUniverseId& id : ids_) {
        Universe& u = kept[keptCount++];
        u.id = id;
        // Matched by id, not by place, since an erase shifts the places; an id not found keeps a
        // fresh merge without frames.
        for (int i = 0; i < count_; ++i)
            if (universes_[i].id == id) u = universes_[i];
    }
    {
        // Array and count change under one lock, so TakeNewest and View cannot pair a new count
        // with old merges.
        std::lock_guard<std::mutex> hold(lock_);
        for (int i = 0; i < keptCount; ++i) universes_[i] = kept[i];
        count_ = keptCount;
    }
    bool ok = true;
    for (DmxProtocol protocol : {DmxProtocol::ArtNet, DmxProtocol::Sacn}) {
        bool needed = false;
        for (const DmxUniverseId& id : ids_) needed |= id.protocol == protocol;
        if (protocol == DmxProtocol::ArtNet && reader_) needed = true;
        if (!needed) continue;
        int code = 0;
        // This socket on address 0 decides whether the protocol works; the per-address sockets
        // opened further down may fail without changing the result.
        const int any = listener_.Open(0, PortOf(protocol), true, Slot(protocol), &code);
        if (any < 0) {
            *error = std::string("Tavrin cannot listen for ") + DmxProtocolName(protocol) + " on UDP port " +
                     std::to_string(PortOf(protocol)) + " (Winsock error " + std::to_string(code) +
                     "): another program may hold the port without sharing it. Tavrin runs on without " +
                     DmxProtocolName(protocol) + ".";
            *failed = protocol;
            ok = false;
            continue;
        }
        std::uint32_t interfaces[UdpListener::kMaxSockets];
        int n = UdpListener::LocalAddresses(interfaces, UdpListener::kMaxSockets - 3);
        if (protocol == DmxProtocol::Sacn) {
            for (const DmxUniverseId& id : ids_) {
                if (id.protocol != DmxProtocol::Sacn) continue;
                // 239.255.hi.lo on every interface; a failed join leaves unicast working.
                const std::uint32_t group = 0xEFFF0000u | id.universe;
                // Universe 300 is 0x012C and gives group 239.255.1.44. With no local address
                // found, a single join passes 0 as the interface.
                if (n == 0) listener_.JoinGroup(any, group, 0);
                for (int k = 0; k < n; ++k) listener_.JoinGroup(any, group, interfaces[k]);
            }
        }
        counters_[Slot(protocol)].listening = true;
        bool loopback = false;
        for (int k = 0; k < n; ++k) loopback |= interfaces[k] == kLoopback;
        if (!loopback) interfaces[n++] = kLoopback;
        // A socket of our own on an address that refuses one: the socket on every address still hears it.
        for (int k = 0; k < n; ++k) listener_.Open(interfaces[k], PortOf(protocol), true, Slot(protocol), &code);
    }
    listener_.Start(
        [this](const UdpDatagram& d) {
            const DmxProtocol protocol = ProtocolOfTag(d.tag);
            if (d.tooLarge) {
                std::lock_guard<std::mutex> hold(lock_);
                ++counters_[Slot(protocol)].malformed;  // larger than any DMX packet
                return;
            }
            Handle(protocol, d.bytes, d.size, d.from);
        },
        [this] { UpdateRates(NowMs()); });
    return ok;
}

void DmxReceiver::Handle(DmxProtocol protocol, const std::uint8_t* packet, std::size_t size, const std::uint8_t* from) {
    const int k = Slot(protocol);
    DmxPacketFrame frame;
    const DmxPacketVerdict verdict =
        protocol == DmxProtocol::ArtNet ? ReadArtDmx(packet, size, &frame) : ReadSacnData(packet, size, &frame);
    // The reader runs before lock_ is taken, so it does not hold up the frame loop and can call
    // Counters without locking the same mutex twice.
    if (verdict == DmxPacketVerdict::OtherPacket && protocol == DmxProtocol::ArtNet && reader_) {
        reader_(readerContext_, packet, size);
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (verdict == DmxPacketVerdict::Malformed) {
        ++counters_[k].malformed;
        return;
    }
    if (verdict == DmxPacketVerdict::OtherPacket) {
        ++counters_[k].otherPackets;
        return;
    }
    for (int i = 0; i < count_; ++i) {
        Universe& u = universes_[i];
        if (u.id.protocol != protocol || u.id.universe != frame.universe) continue;
        // Zero filling keeps the ten bytes after an Art-Net address and port constant, so one
        // sender gives the same id each time. In the name it supplies the NUL behind 63 copied
        // sACN bytes.
        std::uint8_t id[16] = {};
        char name[64] = {};
        if (protocol == DmxProtocol::Sacn) {
            std::memcpy(id, frame.source, sizeof id);
            std::memcpy(name, frame.sourceName, sizeof name - 1);  // the packet's 64-byte field, maybe without a NUL
        } else {
            std::memcpy(id, from, 6);
            std::snprintf(name, sizeof name, "%u.%u.%u.%u", from[0], from[1], from[2], from[3]);
        }
        u.merge.Offer(frame, id, name, NowMs());
        return;
    }
    ++counters_[k].otherUniverses;
}

bool DmxReceiver::SetArtNetReader(ArtNetPacketReader reader, void* context, std::string* error) {
    if (reader == reader_ && context == readerContext_) return true;
    // Handle reads reader_ and readerContext_ without a lock, so the thread has to stop before the
    // pair changes.
    listener_.Stop();
    reader_ = reader;
    readerContext_ = context;
    // Reconfigure does not set `failed` when Winsock is not ready; starting from Art-Net makes
    // that count as a failure here. A refused sACN port alone does not, since the reader has no
    // use for it.
    DmxProtocol failed = DmxProtocol::ArtNet;
    if (Reconfigure(error, &failed) || failed != DmxProtocol::ArtNet || !reader) return true;
    reader_ = nullptr;
    readerContext_ = nullptr;
    std::string ignored;
    Reconfigure(&ignored, &failed);
    return false;
}

void DmxReceiver::Deliver(DmxProtocol protocol, const std::uint8_t* packet, std::size_t size) {
    const std::uint16_t port = PortOf(protocol);
    // Port 6454 splits into 25 and 54, high byte first.
    const std::uint8_t from[6] = {127, 0, 0, 1, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port & 0xFF)};
    Handle(protocol, packet, size, from);
}

void DmxReceiver::UpdateRates(std::uint64_t nowMs) {
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < count_; ++i) {
        Universe& u = universes_[i];
        // 0 marks a rate not yet started, and the first call only sets the base. Later windows
        // last at least a second: 88 frames taken over 2000 ms give 44 a second.
        if (u.rateMs == 0) {
            u.rateMs = nowMs;
            u.takenAtRate = u.merge.taken;
        } else if (nowMs - u.rateMs >= 1000) {
            u.packetsPerSecond = static_cast<double>(u.merge.taken - u.takenAtRate) * 1000.0 / double(nowMs - u.rateMs);
            u.rateMs = nowMs;
            u.takenAtRate = u.merge.taken;
        }
    }
}

int DmxReceiver::IndexOf(const DmxUniverseId& id) const {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) return static_cast<int>(i);
    return -1;
}

bool DmxReceiver::TakeNewest(int index, std::uint8_t* values, std::uint64_t* frameNumber) {
    std::lock_guard<std::mutex> hold(lock_);
    if (index < 0 || index >= count_) return false;
    const DmxUniverseMerge& merge = universes_[index].merge;
    // Frame number 0 means nothing has been taken yet. The test is for a different number, not a
    // higher one, so a lower count after a stop and a new start still counts as new.
    if (merge.frameNumber == 0 || merge.frameNumber == *frameNumber) return false;
    std::memcpy(values, merge.values, kDmxSlots);
    *frameNumber = merge.frameNumber;
    return true;
}

void DmxReceiver::View(int index, DmxUniverseView* view) {
    std::lock_guard<std::mutex> hold(lock_);
    if (index < 0 || index >= count_) return;
    const Universe& u = universes_[index];
    view->id = u.id;
    std::memcpy(view->values, u.merge.values, kDmxSlots);
    view->taken = u.merge.taken;
    view->lowerPriority = u.merge.lowerPriority;
    view->late = u.merge.late;
    view->packetsPerSecond = u.packetsPerSecond;
    for (int s = 0; s < DmxUniverseMerge::kMaxSources; ++s) view->sources[s] = u.merge.sources[s];
}

DmxSocketCounters DmxReceiver::Counters(DmxProtocol protocol) {
    std::lock_guard<std::mutex> hold(lock_);
    return counters_[Slot(protocol)];
}
