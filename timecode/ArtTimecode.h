// Art-Net's timecode packet (ArtTimeCode, OpCode 0x9700) read from the
// untrusted bytes of one datagram: the header, the protocol version and every
// field checked, and a packet that does not hold an existing label dropped
// with the reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "timecode/Timecode.h"

constexpr std::size_t kArtTimecodeSize = 19;

enum class ArtTimecodeVerdict {
    Timecode,     // `label` and `rate` are filled
    OtherPacket,  // Art-Net, but another OpCode: not timecode's business
    Dropped,      // meant as timecode but not one: `reason` says why
};

struct ArtTimecode {
    TimecodeLabel label;
    TimecodeRate rate = TimecodeRate::Ebu25;
    std::uint8_t stream = 0;  // 0 is the master stream
};

// `reason` is a static text, set only for Dropped.
ArtTimecodeVerdict ReadArtTimecode(const std::uint8_t* packet, std::size_t size, ArtTimecode* out, const char** reason);

// The 19 bytes of a packet for the label (what a test or the soak sends).
void WriteArtTimecode(const TimecodeLabel& label, TimecodeRate rate, std::uint8_t* packet);
