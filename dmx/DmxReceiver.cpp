/*
 * Receives Art-Net and sACN over UDP on a thread of its own and keeps the merged state of the
 * universes asked for. Start and Stop edit ids_ and call Reconfigure, which ends the thread,
 * reopens the sockets and starts it again. The thread executes Run, which hands datagrams to
 * Handle, and Handle offers frames to the merge of the matching universe. TakeNewest, View and
 * Counters copy results out under lock_, which guards them against the thread. The socket list has
 * no lock: it changes only while the thread is stopped.
 */
#include "dmx/DmxReceiver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

namespace {
constexpr DWORD kWaitMs = 100;  // how long the thread blocks before it looks at its stop flag

int Slot(DmxProtocol p) { return p == DmxProtocol::ArtNet ? 0 : 1; }
std::uint16_t PortOf(DmxProtocol p) { return p == DmxProtocol::ArtNet ? kArtNetPort : kSacnPort; }

SOCKET AsSocket(std::uintptr_t s) { return static_cast<SOCKET>(s); }

// Every IPv4 address of the machine's interfaces: sACN joins its groups on each.
int InterfaceAddresses(in_addr* out, int most) {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    // Any failure, a list too large for the buffer included, gives 0. Reconfigure then joins sACN
    // groups on the system's default interface and adds loopback itself.
    if (GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, nullptr,
                             adapters, &size) != NO_ERROR)
        return 0;
    int count = 0;
    for (IP_ADAPTER_ADDRESSES* a = adapters; a && count < most; a = a->Next)
        for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u && count < most; u = u->Next)
            if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET)
                out[count++] = reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)->sin_addr;
    return count;
}

std::uint64_t NowMs() { return GetTickCount64(); }
}  // namespace

DmxReceiver::~DmxReceiver() {
    // The thread has to end before the sockets close, because Run uses them without a lock.
    // Winsock goes last, after its sockets.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    CloseSockets();
    if (winsock_) WSACleanup();
}

bool DmxReceiver::Start(const DmxUniverseId& id, std::string* error) {
    for (const DmxUniverseId& known : ids_)
        if (known == id) return true;
    if (count_ >= kMaxUniverses) {
        *error = "Tavrin listens to at most " + std::to_string(kMaxUniverses) + " universes at once.";
        return false;
    }
    // Added first because Reconfigure works from ids_. A failure takes it off again, and the
    // second Reconfigure rebuilds the old set with its message thrown away, so the caller keeps
    // the first one.
    ids_.push_back(id);
    DmxProtocol failed = id.protocol;
    if (Reconfigure(error, &failed)) return true;
    // Without its port the universe cannot run; the others go on as they were.
    ids_.pop_back();
    std::string ignored;
    Reconfigure(&ignored, &failed);
    return false;
}

void DmxReceiver::Stop(const DmxUniverseId& id) {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) {
            // Later universes move down one place, so an index from IndexOf does not outlive a
            // Stop. Reconfigure then drops the erased universe's merge and opens no socket for a
            // protocol without universes.
            ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(i));
            std::string ignored;
            DmxProtocol failed;
            Reconfigure(&ignored, &failed);
            return;
        }
}

// The thread must have ended. The listening flags go down here, while the packet counts carry on
// across a reconfiguration.
void DmxReceiver::CloseSockets() {
    for (int k = 0; k < socketCount_; ++k) closesocket(AsSocket(sockets_[k]));
    socketCount_ = 0;
    counters_[0].listening = counters_[1].listening = false;
}

namespace {
// A UDP socket on this address and port that other programs may share; INVALID_SOCKET when it cannot be bound.
SOCKET SharedSocket(in_addr address, std::uint16_t port, int* error) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        *error = WSAGetLastError();
        return s;
    }
    const BOOL yes = TRUE;
    // Has to come before bind, which is where the sharing of the port is decided.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr = address;
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == SOCKET_ERROR) {
        *error = WSAGetLastError();
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}
}  // namespace

// Rebuilds universes, sockets and thread from ids_. Returns false if a protocol in use cannot
// bind, but the other one is still opened and served. *failed is written for a failed bind, not
// when Winsock does not start.
bool DmxReceiver::Reconfigure(std::string* error, DmxProtocol* failed) {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    stopping_ = false;
    CloseSockets();
    if (!winsock_) {
        WSADATA data;
        winsock_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        if (!winsock_) {
            *error = "Tavrin cannot use the network here (Winsock did not start).";
            return false;
        }
    }
    // Each universe keeps its merge (and its last values) across a reconfiguration.
    Universe kept[kMaxUniverses];
    int keptCount = 0;
    for (const DmxUniverseId& id : ids_) {
        Universe& u = kept[keptCount++];
        u.id = id;
        // Old state is found by id, not by place: with A and B running, stopping A moves B from 1
        // to 0. The separate array keeps such a move from overwriting an entry still to be copied.
        for (int i = 0; i < count_; ++i)
            if (universes_[i].id == id) u = universes_[i];
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // universes_ takes the order of ids_, which makes an index from IndexOf valid in
        // TakeNewest and View.
        for (int i = 0; i < keptCount; ++i) universes_[i] = kept[i];
        count_ = keptCount;
    }
    bool ok = true;
    for (DmxProtocol protocol : {DmxProtocol::ArtNet, DmxProtocol::Sacn}) {
        bool needed = false;
        for (const DmxUniverseId& id : ids_) needed |= id.protocol == protocol;
        if (!needed) continue;
        in_addr any = {};
        any.s_addr = htonl(INADDR_ANY);
        int code = 0;
        const SOCKET s = SharedSocket(any, PortOf(protocol), &code);
        if (s == INVALID_SOCKET) {
            *error = std::string("Tavrin cannot listen for ") + DmxProtocolName(protocol) + " on UDP port " +
                     std::to_string(PortOf(protocol)) + " (Winsock error " + std::to_string(code) +
                     "): another program may hold the port without sharing it. Tavrin runs on without " +
                     DmxProtocolName(protocol) + ".";
            *failed = protocol;
            ok = false;
            continue;
        }
        in_addr interfaces[kMaxSockets];
        // The 3 held back keep sockets_ in bounds: Art-Net uses at most kMaxSockets - 3
        // interfaces, loopback and the socket on every address, kMaxSockets - 1 in all, which
        // leaves a place for sACN's first socket.
        int n = InterfaceAddresses(interfaces, kMaxSockets - 3);
        if (protocol == DmxProtocol::Sacn) {
            for (const DmxUniverseId& id : ids_) {
                if (id.protocol != DmxProtocol::Sacn) continue;
                // 239.255.hi.lo on every interface; a failed join leaves unicast working.
                ip_mreq join = {};
                // Universe 258 is 0x0102, so its group is 239.255.1.2.
                join.imr_multiaddr.s_addr = htonl(0xEFFF0000u | id.universe);
                join.imr_interface = any;
                if (n == 0) setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&join), sizeof join);
                for (int k = 0; k < n; ++k) {
                    join.imr_interface = interfaces[k];
                    setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&join), sizeof join);
                }
            }
        }
        sockets_[socketCount_] = static_cast<std::uintptr_t>(s);
        socketProtocol_[socketCount_++] = protocol;
        counters_[Slot(protocol)].listening = true;
        bool loopback = false;
        for (int k = 0; k < n; ++k) loopback |= interfaces[k].s_addr == htonl(INADDR_LOOPBACK);
        if (!loopback) interfaces[n++].s_addr = htonl(INADDR_LOOPBACK);
        for (int k = 0; k < n && socketCount_ < kMaxSockets; ++k) {
            const SOCKET own = SharedSocket(interfaces[k], PortOf(protocol), &code);
            if (own == INVALID_SOCKET) continue;  // the socket on every address still hears it
            sockets_[socketCount_] = static_cast<std::uintptr_t>(own);
            socketProtocol_[socketCount_++] = protocol;
        }
    }
    // Comes last, when the socket list is complete, since Run reads it without a lock.
    if (socketCount_ > 0) thread_ = std::thread(&DmxReceiver::Run, this);
    return ok;
}
void DmxReceiver::Run() {
    while (!stopping_) {
        // Refilled on each pass, because select leaves in it just the sockets that are ready.
        fd_set readable;
        FD_ZERO(&readable);
        for (int k = 0; k < socketCount_; ++k) FD_SET(AsSocket(sockets_[k]), &readable);
        timeval wait = {0, static_cast<long>(kWaitMs * 1000)};
        // The timeout also lets UpdateRates run when nothing arrives, so a silent universe falls
        // to 0 packets a second.
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == SOCKET_ERROR) Sleep(kWaitMs);  // never a busy loop, whatever Winsock says
        for (int k = 0; ready > 0 && k < socketCount_; ++k) {
            if (!FD_ISSET(AsSocket(sockets_[k]), &readable)) continue;
            sockaddr_in from = {};
            int fromSize = sizeof from;
            // One datagram per ready socket and pass; more stay queued for the next select. An
            // empty datagram gives 0 and is counted nowhere.
            const int got = recvfrom(AsSocket(sockets_[k]), reinterpret_cast<char*>(packet_), sizeof packet_, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (got > 0) {
                Handle(socketProtocol_[k], packet_, static_cast<std::size_t>(got), &from);
            } else if (got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) {
                std::lock_guard<std::mutex> hold(lock_);
                ++counters_[Slot(socketProtocol_[k])].malformed;  // larger than any DMX packet
            }
        }
        UpdateRates(NowMs());
    }
}

// Parses outside the lock, then puts the packet into one place: a counter or the merge of one
// universe. The first match ends the search, as Start lets no id in twice.
void DmxReceiver::Handle(DmxProtocol protocol, const std::uint8_t* packet, std::size_t size, const void* fromAddress) {
    const auto& from = *static_cast<const sockaddr_in*>(fromAddress);
    const int k = Slot(protocol);
    DmxPacketFrame frame;
    const DmxPacketVerdict verdict =
        protocol == DmxProtocol::ArtNet ? ReadArtDmx(packet, size, &frame) : ReadSacnData(packet, size, &frame);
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
        // Who sent it, in 16 bytes: the CID for sACN, address and port followed by zeros for
        // Art-Net. Two Art-Net senders on one machine with different ports are therefore two
        // sources.
        std::uint8_t id[16] = {};
        char name[64] = {};
        if (protocol == DmxProtocol::Sacn) {
            std::memcpy(id, frame.source, sizeof id);
            std::memcpy(name, frame.sourceName, sizeof name - 1);  // the packet's 64-byte field, maybe without a NUL
        } else {
            std::memcpy(id, &from.sin_addr, 4);
            std::memcpy(id + 4, &from.sin_port, 2);
            const unsigned char* a = reinterpret_cast<const unsigned char*>(&from.sin_addr);
            std::snprintf(name, sizeof name, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
        }
        u.merge.Offer(frame, id, name, NowMs());
        return;
    }
    ++counters_[k].otherUniverses;
}

// Takes a packet without a socket, as if loopback had sent it. The fixed port makes Art-Net
// packets delivered this way share one source.
void DmxReceiver::Deliver(DmxProtocol protocol, const std::uint8_t* packet, std::size_t size) {
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(protocol == DmxProtocol::ArtNet ? kArtNetPort : kSacnPort);
    Handle(protocol, packet, size, &from);
}

void DmxReceiver::UpdateRates(std::uint64_t nowMs) {
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < count_; ++i) {
        Universe& u = universes_[i];
        // Zero means no base yet, so the first pass just notes one. After that 44 packets in 1100
        // ms give 44 * 1000 / 1100 = 40 a second.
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

// Reads ids_ without the lock, which works because the receiving thread does not touch ids_; call
// it from the thread that calls Start and Stop.
int DmxReceiver::IndexOf(const DmxUniverseId& id) const {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) return static_cast<int>(i);
    return -1;
}

bool DmxReceiver::TakeNewest(int index, std::uint8_t* values, std::uint64_t* frameNumber) {
    std::lock_guard<std::mutex> hold(lock_);
    if (index < 0 || index >= count_) return false;
    const DmxUniverseMerge& merge = universes_[index].merge;
    // The caller passes the number it last took, so the same frame is not handed over twice. On
    // false neither the values nor the number change.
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
    // Returned as a copy, so the caller can read it after the lock is gone.
    return counters_[Slot(protocol)];
}
