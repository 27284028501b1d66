// Art-Net and sACN (E1.31) DMX packets, read from the untrusted bytes of one
// UDP datagram: every length and field is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kDmxSlots = 512;
constexpr std::uint16_t kArtNetPort = 6454;
constexpr std::uint16_t kSacnPort = 5568;

enum class DmxPacketVerdict {
    Frame,         // a DMX frame: `frame` is filled
    OtherPacket,   // well formed, but not DMX data (another OpCode, a non-zero start code, an sACN sync)
    Malformed,     // too short, a wrong identifier, a length past the packet, no slots, ...
};

struct DmxPacketFrame {
    std::uint16_t universe = 0;  // Art-Net: the 15-bit port-address; sACN: 1 to 63999
    std::uint16_t slots = 0;     // 1 to 512
    const std::uint8_t* data = nullptr;  // into the packet: `slots` bytes
    std::uint8_t sequence = 0;
    bool numbered = false;       // sACN always; Art-Net unless its sequence is 0
    std::uint8_t priority = 100; // sACN 0 to 200; Art-Net has none and counts as 100
    bool streamTerminated = false;  // sACN: the source says it stops sending
    std::uint8_t source[16] = {};   // sACN: the sender's CID
    const char* sourceName = nullptr;  // sACN: its 64-byte name field, NUL-terminated only if the sender did
};

DmxPacketVerdict ReadArtDmx(const std::uint8_t* packet, std::size_t size, DmxPacketFrame* frame);
DmxPacketVerdict ReadSacnData(const std::uint8_t* packet, std::size_t size, DmxPacketFrame* frame);

// Whether a packet numbered `sequence` arrives late after `last` (E1.31's
// rule, used for both: up to 20 behind counts as late, further back is a
// sender that started again). An Art-Net sequence of 0 means the sender does
// not number its packets: the caller does not ask then.
bool DmxSequenceLate(std::uint8_t last, std::uint8_t sequence);
