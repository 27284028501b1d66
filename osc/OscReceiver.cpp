/*
 * Datagrams cross from the listener's callback to the frame through two buffers: Deliver appends
 * each sound packet to the one being filled, and TakeArrived hands that one out and turns the
 * filling to the other. One mutex guards the buffer index, the fill level and the counters. Stop
 * ends the listening but leaves kept packets and counters in place, so TakeArrived still returns
 * what came before it.
 */
#include "osc/OscReceiver.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

#include "osc/OscPacket.h"


void OscDropList::Add(const char* what, std::size_t whatLength, const char* reason) {
    // The count before this drop picks the slot: the fifth drop (count 4) goes to notes[0], over
    // the oldest.
    OscDropNote& note = notes[count % kOscDropNotes];
    const std::size_t n = whatLength < sizeof note.what - 1 ? whatLength : sizeof note.what - 1;
    std::memcpy(note.what, what, n);
    note.what[n] = '\0';
    note.reason = reason;
    ++count;
}

OscReceiver::~OscReceiver() { Stop(); }

bool OscReceiver::Start(int port, std::string* error) {
    // Starting again means restarting: a refused port or a failed Open leaves the receiver
    // stopped, with Port() at 0.
    Stop();
    if (port < 1 || port > 65535) {
        *error = "An OSC port is a number from 1 to 65535.";
        return false;
    }
    if (!listener_.NetworkReady()) {
        *error = "Tavrin cannot use the network here (Winsock did not start).";
        return false;
    }
    int code = 0;
    if (listener_.Open(0, static_cast<std::uint16_t>(port), false, 0, &code) < 0) {
        *error = "Tavrin cannot listen for OSC on UDP port " + std::to_string(port) +
                 (UdpListener::AddressInUse(code) ? ": another program holds it." : " (Winsock error " + std::to_string(code) + ").");
        return false;
    }
    port_ = port;
    listener_.Start([this](const UdpDatagram& d) { if (!d.tooLarge) Deliver(d.bytes, d.size); });
    return true;
}

void OscReceiver::Stop() {
    listener_.Stop();
    port_ = 0;
}


void OscReceiver::Deliver(const std::uint8_t* packet, std::size_t size) {
    const char* reason = nullptr;
    // Checked before the lock is taken, so the frame never waits for a packet to be parsed.
    const bool sound = CheckOscPacket(packet, size, &reason);  // a sound packet's size is a multiple of 4
    std::lock_guard<std::mutex> hold(lock_);
    if (!sound) {
        char what[48];
        const int n = std::snprintf(what, sizeof what, "a packet of %zu bytes", size);
        counters_.malformed.Add(what, n > 0 ? static_cast<std::size_t>(n) : 0, reason);
        return;
    }
    // The 4 bytes are the size in front of each packet. With 262000 of the 262144 bytes filled, a
    // packet of 140 bytes just fits and one of 144 is dropped whole.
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
    // From here new packets overwrite the buffer handed out by the call before this one, which is
    // why its data ends with this call.
    filling_ = 1 - filling_;
    filled_ = 0;
}

OscReceiverCounters OscReceiver::Counters() {
    std::lock_guard<std::mutex> hold(lock_);
    return counters_;
}
