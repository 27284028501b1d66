// Receives OSC on one UDP port: a thread that blocks on the socket with a
// timeout, checks each datagram whole and keeps the sound ones, in order, in
// one of two fixed buffers. The frame swaps the buffers under a short lock
// and reads its side without one; nothing is allocated per packet or frame.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include "platform/UdpListener.h"

// The last few of something dropped, and why, as the OSC window lists them.
struct OscDropNote {
    char what[96] = {};           // an address, or "packet of N bytes"
    const char* reason = nullptr;  // a static text
};
constexpr int kOscDropNotes = 4;

struct OscDropList {
    std::uint64_t count = 0;
    OscDropNote notes[kOscDropNotes];  // notes[(count - 1) % 4] is the newest
    void Add(const char* what, std::size_t whatLength, const char* reason);
};

struct OscReceiverCounters {
    std::uint64_t packets = 0;   // sound packets kept for the frame
    std::uint64_t overflow = 0;  // sound packets that found both buffers full
    OscDropList malformed;
};

class OscReceiver {
public:
    // What arrives between two frames: far more than a desk sends.
    static constexpr std::size_t kBufferBytes = 256 * 1024;

    OscReceiver() = default;
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;
    ~OscReceiver();  // the thread stops first

    // Listens on every address at `port`; false with `error` when it cannot.
    bool Start(int port, std::string* error);
    void Stop();
    bool Listening() const { return port_ != 0; }
    int Port() const { return port_; }

    // Takes one datagram as if the socket had received it: what a test hands in without a network.
    void Deliver(const std::uint8_t* packet, std::size_t size);

    // The packets kept since the last call, each as a 4-byte size in host
    // order and its bytes (a multiple of 4). Valid until the next call.
    void TakeArrived(const std::uint8_t** data, std::size_t* size);
    OscReceiverCounters Counters();
    // CPU time the receiving thread has used, as it last measured (about once a second).
    double ThreadCpuSeconds() const { return listener_.ThreadCpuSeconds(); }

private:

    std::mutex lock_;
    int port_ = 0;
    OscReceiverCounters counters_;
    // The receiving side fills one buffer while the frame reads the other.
    std::uint8_t buffers_[2][kBufferBytes];
    int filling_ = 0;
    std::size_t filled_ = 0;
    // Its buffer holds the largest datagram UDP carries.
    UdpListener listener_{65536};
};
