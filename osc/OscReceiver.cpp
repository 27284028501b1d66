/*
 * Moves datagrams from a UDP socket to the frame. Run waits in select, drains the socket and
 * passes each datagram to Deliver, which checks it and appends it to the filling buffer;
 * TakeArrived hands that buffer over and turns the writer to the other. lock_ guards the buffer
 * position and the counters. Start and Stop change the thread and socket without a lock, so calls
 * to them must not overlap. Stop joins the thread before closing the socket, so Run never touches
 * a closed one.
 */
#include "osc/OscReceiver.h"

#include <cstdio>
#include <cstring>

#include <winsock2.h>
#include <windows.h>

#include "osc/OscPacket.h"

namespace {
constexpr DWORD kWaitMs = 100;  // how long the thread blocks before it looks at its stop flag
constexpr int kMostAtOnce = 256;

SOCKET AsSocket(std::uintptr_t s) { return static_cast<SOCKET>(s); }

double ThreadCpuNow() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) {
        // FILETIME counts in 100 ns steps, so 10,000,000 of them make one second.
        return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}
}  // namespace

void OscDropList::Add(const char* what, std::size_t whatLength, const char* reason) {
    // The notes form a ring: the fifth drop, with count at 4, lands in slot 0 over the oldest.
    OscDropNote& note = notes[count % kOscDropNotes];
    // A long text is cut to 95 bytes to leave room for the NUL; the source needs no NUL of its
    // own.
    const std::size_t n = whatLength < sizeof note.what - 1 ? whatLength : sizeof note.what - 1;
    std::memcpy(note.what, what, n);
    note.what[n] = '\0';
    // Only the pointer is kept, so the reason must outlive the list.
    note.reason = reason;
    ++count;
}

OscReceiver::~OscReceiver() {
    Stop();
    if (winsock_) WSACleanup();
}

bool OscReceiver::Start(int port, std::string* error) {
    // A restart must first join the old thread, since assigning over a running std::thread ends
    // the program. A refused port therefore also leaves the receiver stopped.
    Stop();
    if (port < 1 || port > 65535) {
        *error = "An OSC port is a number from 1 to 65535.";
        return false;
    }
    if (!winsock_) {
        WSADATA data;
        winsock_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        if (!winsock_) {
            *error = "Tavrin cannot use the network here (Winsock did not start).";
            return false;
        }
    }
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<u_short>(port));
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == SOCKET_ERROR) {
        // Read at once, because closesocket may replace the last error.
        const int code = WSAGetLastError();
        if (s != INVALID_SOCKET) closesocket(s);
        *error = "Tavrin cannot listen for OSC on UDP port " + std::to_string(port) +
                 (code == WSAEADDRINUSE ? ": another program holds it." : " (Winsock error " + std::to_string(code) + ").");
        return false;
    }
    // Without this, recvfrom would block once the queue is empty, and Run could not see its stop
    // flag.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    socket_ = static_cast<std::uintptr_t>(s);
    port_ = port;
    // Stop left the flag set, so it has to be cleared before the thread starts or Run would return
    // at once.
    stopping_ = false;
    thread_ = std::thread(&OscReceiver::Run, this);
    return true;
}

void OscReceiver::Stop() {
    stopping_ = true;
    // Run sees the flag once its select returns, so with no traffic this can wait about kWaitMs.
    if (thread_.joinable()) thread_.join();
    if (socket_) closesocket(AsSocket(socket_));
    socket_ = 0;
    port_ = 0;
}

void OscReceiver::Run() {
    std::uint64_t lastCpuMs = 0;
    while (!stopping_) {
        // select overwrites the set, so it is built anew on each turn.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(AsSocket(socket_), &readable);
        timeval wait = {0, static_cast<long>(kWaitMs * 1000)};
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == SOCKET_ERROR) Sleep(kWaitMs);  // never a busy loop, whatever Winsock says
        // Everything waiting, one datagram after another: a select per
        // datagram would cost a busy sender far more.
        for (int k = 0; ready > 0 && k < kMostAtOnce && !stopping_; ++k) {
            const int got = recvfrom(AsSocket(socket_), reinterpret_cast<char*>(packet_), sizeof packet_, 0, nullptr, nullptr);
            // The buffer holds the largest datagram UDP carries.
            if (got <= 0) break;  // nothing more waits (the socket does not block)
            Deliver(packet_, static_cast<std::size_t>(got));
        }
        const std::uint64_t now = GetTickCount64();
        if (now - lastCpuMs >= 1000) {
            lastCpuMs = now;
            cpuSeconds_ = ThreadCpuNow();
        }
    }
    cpuSeconds_ = ThreadCpuNow();
}

void OscReceiver::Deliver(const std::uint8_t* packet, std::size_t size) {
    const char* reason = nullptr;
    // Checked before taking the lock, so a long packet does not hold up the frame.
    const bool sound = CheckOscPacket(packet, size, &reason);  // a sound packet's size is a multiple of 4
    std::lock_guard<std::mutex> hold(lock_);
    if (!sound) {
        char what[48];
        const int n = std::snprintf(what, sizeof what, "a packet of %zu bytes", size);
        counters_.malformed.Add(what, n > 0 ? static_cast<std::size_t>(n) : 0, reason);
        return;
    }
    // A record is kept whole or not at all, and the newcomer is the one dropped. Packets of 1020
    // bytes take 1024 each, so 256 of them fill a buffer exactly and the next is counted as
    // overflow.
    if (filled_ + 4 + size > kBufferBytes) {
        ++counters_.overflow;
        return;
    }
    std::uint8_t* at = buffers_[filling_] + filled_;
    const auto length = static_cast<std::uint32_t>(size);
    std::memcpy(at, &length, 4);
    std::memcpy(at + 4, packet, size);
    filled_ += 4 + size;
    ++counters_.packets;
}

void OscReceiver::TakeArrived(const std::uint8_t** data, std::size_t* size) {
    std::lock_guard<std::mutex> hold(lock_);
    *data = buffers_[filling_];
    *size = filled_;
    // The buffer just handed out is not written again until the next call swaps it back, which is
    // why the caller can read it without the lock.
    filling_ = 1 - filling_;
    filled_ = 0;
}

OscReceiverCounters OscReceiver::Counters() {
    std::lock_guard<std::mutex> hold(lock_);
    return counters_;
}
