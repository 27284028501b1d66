/*
 * Reads one datagram into a checked label and rate, and writes such a packet from a label. Each
 * size check comes before the bytes it covers are read, and the caller's result is written only
 * after every check has passed.
 */
#include "timecode/ArtTimecode.h"

#include <cstring>

namespace {
constexpr std::uint16_t kOpTimeCode = 0x9700;
constexpr std::uint16_t kLowestVersion = 14;
}  // namespace

ArtTimecodeVerdict ReadArtTimecode(const std::uint8_t* p, std::size_t size, ArtTimecode* out, const char** reason) {
    // Ten bytes cover the signature, including its NUL, and the opcode.
    if (size < 10 || std::memcmp(p, "Art-Net\0", 8) != 0) {
        *reason = "not an Art-Net packet";
        return ArtTimecodeVerdict::Dropped;
    }
    const std::uint16_t opCode = static_cast<std::uint16_t>(p[8] | p[9] << 8);  // little-endian, as Art-Net sends it
    // Tested before the full length, so a short packet of another kind is not reported as dropped
    // timecode.
    if (opCode != kOpTimeCode) return ArtTimecodeVerdict::OtherPacket;
    if (size < kArtTimecodeSize) {
        *reason = "shorter than a timecode packet";
        return ArtTimecodeVerdict::Dropped;
    }
    // High byte first, unlike the opcode: bytes 0 and 14 make 14.
    if ((p[10] << 8 | p[11]) < kLowestVersion) {
        *reason = "an Art-Net protocol version below 14";
        return ArtTimecodeVerdict::Dropped;
    }
    // Bounds the byte before it is cast to TimecodeRate below.
    if (p[18] > 3) {
        *reason = "a timecode type other than 0 to 3";
        return ArtTimecodeVerdict::Dropped;
    }
    ArtTimecode t;
    t.stream = p[13];
    t.label.frames = p[14];
    t.label.seconds = p[15];
    t.label.minutes = p[16];
    t.label.hours = p[17];
    t.rate = static_cast<TimecodeRate>(p[18]);
    if (const char* problem = LabelProblem(t.label, t.rate)) {
        *reason = problem;
        return ArtTimecodeVerdict::Dropped;
    }
    *out = t;
    return ArtTimecodeVerdict::Timecode;
}

// The buffer must hold kArtTimecodeSize bytes. The label is not checked here, and clearing first
// leaves the stream at 0.
void WriteArtTimecode(const TimecodeLabel& label, TimecodeRate rate, std::uint8_t* p) {
    std::memset(p, 0, kArtTimecodeSize);
    std::memcpy(p, "Art-Net\0", 8);
    // Low byte first, so 0x9700 goes out as 00 97.
    p[8] = kOpTimeCode & 0xFF;
    p[9] = kOpTimeCode >> 8;
    p[11] = kLowestVersion;
    p[14] = static_cast<std::uint8_t>(label.frames);
    p[15] = static_cast<std::uint8_t>(label.seconds);
    p[16] = static_cast<std::uint8_t>(label.minutes);
    p[17] = static_cast<std::uint8_t>(label.hours);
    p[18] = static_cast<std::uint8_t>(rate);
}
