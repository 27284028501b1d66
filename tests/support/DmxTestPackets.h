// DMX datagrams built for tests, byte by byte as the protocols lay them out.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

using DmxTestBytes = std::vector<std::uint8_t>;

inline void PutBigEndian16(DmxTestBytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// An ArtDmx packet whose slot i holds i * 7 + 1.
inline DmxTestBytes ArtDmxPacket(unsigned portAddress, unsigned slots, std::uint8_t sequence = 1) {
    DmxTestBytes b(18 + slots);
    std::memcpy(b.data(), "Art-Net\0", 8);
    b[8] = 0x00;  // OpDmx, little-endian
    b[9] = 0x50;
    PutBigEndian16(b, 10, 14);
    b[12] = sequence;
    b[14] = static_cast<std::uint8_t>(portAddress & 0xFF);
    b[15] = static_cast<std::uint8_t>(portAddress >> 8);
    PutBigEndian16(b, 16, slots);
    for (unsigned i = 0; i < slots; ++i) b[18 + i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}
