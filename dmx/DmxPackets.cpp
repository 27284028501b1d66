/*
 * Checks the bytes of one Art-Net or sACN datagram and describes its DMX frame without copying the
 * channels. Both readers test the size before they read the fields it covers, and they reset and
 * fill *frame after the last check, so other verdicts leave it as it was. The data pointer and the
 * sACN source name point into the caller's packet and last no longer than that buffer.
 * DmxSequenceLate keeps no state; the caller passes in the last number.
 */
#include "dmx/DmxPackets.h"

#include <cstring>

namespace {
std::uint16_t Big16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Big32(const std::uint8_t* p) {
    // Widened before the shift: a top byte of 0x80 or more would otherwise reach the sign bit of
    // int.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
// A PDU's flags and length: the flags must be 0x7 and the length must be what is left of the packet.
bool PduLength(const std::uint8_t* p, std::size_t left) {
    // A full sACN packet of 638 bytes has 622 left at offset 16, so the word there must be 0x726E.
    const std::uint16_t word = Big16(p);
    return (word >> 12) == 0x7 && (word & 0x0FFFu) == left;
}

constexpr std::size_t kArtDmxHeader = 18;
constexpr std::uint16_t kOpDmx = 0x5000;
constexpr std::size_t kSacnHeader = 126;
const std::uint8_t kAcnIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
}  // namespace

DmxPacketVerdict ReadArtDmx(const std::uint8_t* packet, std::size_t size, DmxPacketFrame* frame) {
    if (size < 10 || std::memcmp(packet, "Art-Net\0", 8) != 0) return DmxPacketVerdict::Malformed;
    const std::uint16_t opCode = static_cast<std::uint16_t>(packet[8] | packet[9] << 8);  // little-endian
    if (opCode != kOpDmx) return DmxPacketVerdict::OtherPacket;
    if (size < kArtDmxHeader || Big16(packet + 10) < 14) return DmxPacketVerdict::Malformed;
    const std::uint16_t length = Big16(packet + 16);
    // Art-Net asks for even lengths; odd ones are taken, as desks send them.
    if (length < 1 || length > kDmxSlots || kArtDmxHeader + length > size) return DmxPacketVerdict::Malformed;
    *frame = DmxPacketFrame();
    frame->sequence = packet[12];
    frame->numbered = packet[12] != 0;
    // Bytes 15 and 14 holding 0x01 and 0x02 make 0x0102, universe 258.
    frame->universe = static_cast<std::uint16_t>((packet[15] & 0x7F) << 8 | packet[14]);
    frame->slots = length;
    frame->data = packet + kArtDmxHeader;
    return DmxPacketVerdict::Frame;
}

DmxPacketVerdict ReadSacnData(const std::uint8_t* packet, std::size_t size, DmxPacketFrame* frame) {
    // Root layer.
    if (size < 38 || Big16(packet) != 0x0010 || Big16(packet + 2) != 0 ||
        std::memcmp(packet + 4, kAcnIdentifier, sizeof kAcnIdentifier) != 0 || !PduLength(packet + 16, size - 16))
        return DmxPacketVerdict::Malformed;
    if (Big32(packet + 18) != 0x00000004u) return DmxPacketVerdict::OtherPacket;  // an extended (sync, discovery) packet
    // Framing layer.
    if (size < kSacnHeader || !PduLength(packet + 38, size - 38) || Big32(packet + 40) != 0x00000002u)
        return DmxPacketVerdict::Malformed;
    const std::uint8_t priority = packet[108];
    const std::uint16_t universe = Big16(packet + 113);
    if (priority > 200 || universe < 1 || universe > 63999) return DmxPacketVerdict::Malformed;
    // DMP layer: one run of property values, the first the start code.
    if (!PduLength(packet + 115, size - 115) || packet[117] != 0x02 || packet[118] != 0xA1 || Big16(packet + 119) != 0 ||
        Big16(packet + 121) != 1)
        return DmxPacketVerdict::Malformed;
    const std::uint16_t count = Big16(packet + 123);
    // The count includes the start code: 513 means 512 slots and a packet of exactly 125 + 513 =
    // 638 bytes. A count of 1 would leave no slot.
    if (count < 2 || count > kDmxSlots + 1 || 125u + count != size) return DmxPacketVerdict::Malformed;
    if (packet[125] != 0) return DmxPacketVerdict::OtherPacket;  // not dimmer data (text, test packets, ...)
    *frame = DmxPacketFrame();
    std::memcpy(frame->source, packet + 22, sizeof frame->source);
    frame->sourceName = reinterpret_cast<const char*>(packet + 44);
    frame->priority = priority;
    frame->sequence = packet[111];
    frame->numbered = true;
    frame->streamTerminated = (packet[112] & 0x40) != 0;
    frame->universe = universe;
    frame->slots = static_cast<std::uint16_t>(count - 1);
    frame->data = packet + 126;
    return DmxPacketVerdict::Frame;
}

bool DmxSequenceLate(std::uint8_t last, std::uint8_t sequence) {
    // The signed byte carries the comparison over the wrap: 4 after 250 is +10 and new, 5 after 10
    // is -5 and late, 70 after 100 is -30 and taken as a restart. A repeated number gives 0 and is
    // late.
    const int behind = static_cast<std::int8_t>(static_cast<std::uint8_t>(sequence - last));
    return behind <= 0 && behind > -20;
}
