/*
 * Receives UDP on several sockets with one thread, which waits in select, drains the sockets that
 * are ready and hands each datagram to a callback. Open and JoinGroup belong before Start, because
 * the thread reads the socket list without a lock. Stop joins the thread before closing the
 * sockets and empties the list, so the listener can then be opened and started afresh.
 */
#include "platform/UdpListener.h"

#include <cstring>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

namespace {
SOCKET AsSocket(std::uintptr_t s) { return static_cast<SOCKET>(s); }
}  // namespace

UdpListener::UdpListener(std::size_t bufferBytes) : buffer_(bufferBytes) {}

UdpListener::~UdpListener() {
    Stop();
    // Comes after Stop, so the sockets are closed while Winsock is still up, and only balances a
    // startup that succeeded.
    if (winsock_) WSACleanup();
}

bool UdpListener::NetworkReady() {
    if (!winsock_) {
        WSADATA data;
        // A failed startup leaves winsock_ false, so the next Open tries again.
        winsock_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return winsock_;
}

// Address and port are in host byte order. Returns the index that JoinGroup takes, or -1 with the
// Winsock error in `*errorCode`; `tag` comes back with every datagram from this socket.
int UdpListener::Open(std::uint32_t address, std::uint16_t port, bool shared, int tag, int* errorCode) {
    *errorCode = 0;
    if (!NetworkReady()) {
        *errorCode = WSASYSNOTREADY;
        return -1;
    }
    if (count_ >= kMaxSockets) {
        *errorCode = WSAEMFILE;
        return -1;
    }
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        *errorCode = WSAGetLastError();
        return -1;
    }
    if (shared) {
        const BOOL yes = TRUE;
        // Has to be set before bind to let several sockets share the port.
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    }
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == SOCKET_ERROR) {
        *errorCode = WSAGetLastError();
        // The error is read before this call, which could replace it.
        closesocket(s);
        return -1;
    }
    // The thread drains a socket until it would block, then waits again.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockets_[count_] = static_cast<std::uintptr_t>(s);
    tags_[count_] = tag;
    return count_++;
}

// Both addresses are in host byte order; an interface address of 0 leaves the choice to the
// system. The membership ends when Stop closes the socket.
void UdpListener::JoinGroup(int socketIndex, std::uint32_t group, std::uint32_t interfaceAddress) {
    if (socketIndex < 0 || socketIndex >= count_) return;
    ip_mreq join = {};
    join.imr_multiaddr.s_addr = htonl(group);
    join.imr_interface.s_addr = htonl(interfaceAddress);
    setsockopt(AsSocket(sockets_[socketIndex]), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&join),
               sizeof join);
}

namespace {
double ThisThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) {
        // A FILETIME counts 100 ns units in two 32-bit halves: 156250 units are 0.015625 s.
        return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}
}  // namespace

// Does nothing while a thread has yet to be joined or when no socket is open. Both callbacks run
// on the listener's thread, so neither may call Stop, which would make the thread join itself.
// `onDatagram` must be set, as it is called without a test; `afterWait` may be empty.
void UdpListener::Start(std::function<void(const UdpDatagram&)> onDatagram, std::function<void()> afterWait) {
    if (thread_.joinable() || count_ == 0) return;
    onDatagram_ = std::move(onDatagram);
    afterWait_ = std::move(afterWait);
    stopping_ = false;
    thread_ = std::thread(&UdpListener::Run, this);
}

void UdpListener::Stop() {
    // The thread sees this flag at the latest when its current wait or callback ends, so the join
    // takes about kWaitMs plus the callbacks' time.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (int k = 0; k < count_; ++k) closesocket(AsSocket(sockets_[k]));
    count_ = 0;
}

void UdpListener::Run() {
    UdpDatagram datagram;
    while (!stopping_) {
        // Built anew each pass, because select leaves only the ready sockets in the set.
        fd_set readable;
        FD_ZERO(&readable);
        for (int k = 0; k < count_; ++k) FD_SET(AsSocket(sockets_[k]), &readable);
        timeval wait = {0, static_cast<long>(kWaitMs * 1000)};
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == SOCKET_ERROR) Sleep(kWaitMs);  // never a busy loop, whatever Winsock says
        for (int k = 0; ready > 0 && k < count_ && !stopping_; ++k) {
            if (!FD_ISSET(AsSocket(sockets_[k]), &readable)) continue;
            // Everything waiting, one datagram after another: a select per
            // datagram would cost a busy sender far more.
            for (int taken = 0; taken < kMostAtOnce && !stopping_; ++taken) {
                // The kMostAtOnce limit keeps one busy socket from holding up the others and
                // afterWait_.
                sockaddr_in from = {};
                int fromSize = sizeof from;
                const int got = recvfrom(AsSocket(sockets_[k]), reinterpret_cast<char*>(buffer_.data()),
                                         static_cast<int>(buffer_.size()), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
                // A datagram larger than the buffer is still reported, with its sender but without
                // bytes, instead of being taken for the end of the queue.
                const bool cut = got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE;
                if (got <= 0 && !cut) break;  // nothing more waits
                // Points into the one buffer that the next recvfrom overwrites, so the callback
                // must copy what it wants to keep.
                datagram.bytes = cut ? nullptr : buffer_.data();
                datagram.size = cut ? 0 : static_cast<std::size_t>(got);
                datagram.tooLarge = cut;
                // Address and port stay in network byte order, six bytes in all.
                std::memcpy(datagram.from, &from.sin_addr, 4);
                std::memcpy(datagram.from + 4, &from.sin_port, 2);
                datagram.tag = tags_[k];
                onDatagram_(datagram);
            }
        }
        // Runs after every wait, timeouts included, so it also serves as a regular tick when
        // nothing arrives.
        if (afterWait_) afterWait_();
        const std::uint64_t now = GetTickCount64();
        // About once a second, and once more as the thread ends.
        if (now - lastCpuMs_ >= 1000 || stopping_) {
            lastCpuMs_ = now;
            currentCpu_ = ThisThreadCpuSeconds();
        }
    }
    // Thread times start at zero for each new thread, so this one's total is kept for the sum to
    // carry on after a restart.
    endedCpu_ = endedCpu_ + currentCpu_;
    currentCpu_ = 0.0;
}

double UdpListener::ThreadCpuSeconds() const { return endedCpu_ + currentCpu_; }

bool UdpListener::AddressInUse(int errorCode) { return errorCode == WSAEADDRINUSE; }

int UdpListener::LocalAddresses(std::uint32_t* out, int most) {
    // The list must fit in this buffer; if it does not, the call fails and the result is 0
    // addresses.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    if (GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, nullptr,
                             adapters, &size) != NO_ERROR)
        return 0;
    int count = 0;
    for (IP_ADAPTER_ADDRESSES* a = adapters; a && count < most; a = a->Next)
        for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u && count < most; u = u->Next)
            if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET)
                out[count++] = ntohl(reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)->sin_addr.s_addr);
    return count;
}
