/*
 * Checks the path of DMX data from raw Art-Net and sACN packets to property values. Packets are
 * built byte by byte, valid or with one thing changed, and go through the readers, whose frames
 * are then offered to a merge that decides which sender holds a universe. The merge takes its time
 * as an argument, so timeouts are tested without waiting. The last test runs the whole path,
 * packet to property, and counts allocations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dmx/DmxPackets.h"
#include "dmx/DmxUniverseMerge.h"
#include "dmx/DmxMapping.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DmxTestPackets.h"
#include "tests/support/GuardedBytes.h"

namespace {
using Bytes = DmxTestBytes;

void Put16(Bytes& b, std::size_t at, unsigned v) { PutBigEndian16(b, at, v); }

// Sequence 1 is the default so that packets count as numbered; the merge test passes 0 for a
// sender that does not number its packets.
Bytes ArtDmx(unsigned portAddress, unsigned slots, std::uint8_t sequence = 1) {
    return ArtDmxPacket(portAddress, slots, sequence);
}

// Lays out a whole sACN data packet: 126 bytes of headers, then the slots. The three lengths and
// the value count are worked out from the packet's size, so a test can break one of them and leave
// the rest right.
Bytes Sacn(unsigned universe, unsigned slots, std::uint8_t priority = 100, std::uint8_t sequence = 1) {
    Bytes b(126 + slots);
    Put16(b, 0, 0x0010);
    // The identifier is nine characters padded with zeros to twelve bytes, hence memcpy with a
    // fixed size: a string copy would stop at the first zero.
    std::memcpy(b.data() + 4, "ASC-E1.17\0\0\0", 12);
    // The upper four bits are flags (0x7), the lower twelve the length from this field to the
    // packet's end. With 2 slots that is 128 - 16 = 112, written as 0x7070. The fields at 38 and
    // 115 count in the same way from their own positions.
    Put16(b, 16, 0x7000 | (b.size() - 16));
    b[21] = 0x04;
    for (int i = 0; i < 16; ++i) b[22 + i] = static_cast<std::uint8_t>(0xC0 + i);
    Put16(b, 38, 0x7000 | (b.size() - 38));
    b[43] = 0x02;
    std::memcpy(b.data() + 44, "test desk", 9);
    b[108] = priority;
    b[111] = sequence;
    Put16(b, 113, universe);
    Put16(b, 115, 0x7000 | (b.size() - 115));
    b[117] = 0x02;
    b[118] = 0xA1;
    Put16(b, 121, 1);
    // One more than the slots, because the start code at 125 counts as a value.
    Put16(b, 123, slots + 1);
    // A pattern with a different value in neighbouring slots, wrapping at 256, so a reader that is
    // off by one byte is noticed. ExpectCases works out the same formula.
    for (unsigned i = 0; i < slots; ++i) b[126 + i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

// `universe` and `slots` are compared only when the verdict is Frame; the refused cases put 0
// there.
struct PacketCase {
    std::string what;
    Bytes packet;
    DmxPacketVerdict verdict;
    unsigned universe, slots;
};

// Takes the packet by value, so the change is made to a copy and the result can stand directly in
// a table of cases.
template <typename Change>
Bytes Changed(Bytes b, Change change) {
    change(b);
    return b;
}

// `header` is the offset of the first slot, 18 for Art-Net and 126 for sACN. Both readers share
// one signature, so one loop serves both tables.
void ExpectCases(const std::vector<PacketCase>& cases,
                 DmxPacketVerdict (*read)(const std::uint8_t*, std::size_t, DmxPacketFrame*), std::size_t header) {
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.what);
        DmxPacketFrame frame;
        // From memory that ends with the packet: a read past it faults.
        const GuardedBytes packet(c.packet);
        ASSERT_EQ(read(packet.data(), packet.size(), &frame), c.verdict);
        if (c.verdict != DmxPacketVerdict::Frame) continue;
        EXPECT_EQ(frame.universe, c.universe);
        ASSERT_EQ(frame.slots, c.slots);
        // The values are the packet's own bytes, the last one included.
        EXPECT_EQ(frame.data[0], 1);
        // With 37 slots the last value is 36 × 7 + 1 = 253; longer packets wrap, as the cast does
        // here.
        EXPECT_EQ(frame.data[c.slots - 1], static_cast<std::uint8_t>((c.slots - 1) * 7 + 1));
        // The frame points into the packet and holds no copy, so it must not be used after the
        // packet's bytes are gone.
        EXPECT_EQ(frame.data, packet.data() + header);
    }
}
}  // namespace

// The length of 513 comes with an extra byte, so the packet really is that long and only the limit
// of 512 can refuse it. Bytes after the stated length are ignored, but a length past the end is
// refused. Byte 9 is the high byte of the OpCode, which Art-Net sends low byte first.
TEST(DmxPackets, ArtDmxTakesEveryLengthAndRefusesWhatDoesNotAddUp) {
    ExpectCases(
        {
            {"2 slots", ArtDmx(1, 2), DmxPacketVerdict::Frame, 1, 2},
            {"an odd length", ArtDmx(1, 37), DmxPacketVerdict::Frame, 1, 37},
            {"a whole universe", ArtDmx(1, 512), DmxPacketVerdict::Frame, 1, 512},
            {"net, sub-net and universe", ArtDmx(0x7FFF, 24), DmxPacketVerdict::Frame, 0x7FFF, 24},
            {"trailing bytes after the slots", Changed(ArtDmx(3, 10), [](Bytes& b) { b.push_back(9); }),
             DmxPacketVerdict::Frame, 3, 10},
            {"a short header", Changed(ArtDmx(1, 2), [](Bytes& b) { b.resize(12); }), DmxPacketVerdict::Malformed, 0, 0},
            {"nothing at all", Bytes(), DmxPacketVerdict::Malformed, 0, 0},
            {"a wrong ID", Changed(ArtDmx(1, 8), [](Bytes& b) { b[3] = 'x'; }), DmxPacketVerdict::Malformed, 0, 0},
            {"a length past the packet", Changed(ArtDmx(1, 8), [](Bytes& b) { Put16(b, 16, 9); }),
             DmxPacketVerdict::Malformed, 0, 0},
            {"a length past 512", Changed(ArtDmx(1, 512), [](Bytes& b) { Put16(b, 16, 513); b.push_back(0); }),
             DmxPacketVerdict::Malformed, 0, 0},
            {"zero slots", ArtDmx(1, 0), DmxPacketVerdict::Malformed, 0, 0},
            {"an old protocol version", Changed(ArtDmx(1, 8), [](Bytes& b) { Put16(b, 10, 13); }),
             DmxPacketVerdict::Malformed, 0, 0},
            {"ArtPoll, another OpCode", Changed(ArtDmx(1, 8), [](Bytes& b) { b[9] = 0x20; }),
             DmxPacketVerdict::OtherPacket, 0, 0},
        },
        &ReadArtDmx, 18);
}

// The wrong lengths miss by one: size - 15 where size - 16 is right, and a count of 10 where 8
// slots and the start code make 9. Another root vector or start code is a well-formed packet of
// another kind, so it gives OtherPacket, not Malformed.
TEST(DmxPackets, SacnTakesEveryLengthAndRefusesWhatDoesNotAddUp) {
    ExpectCases(
        {
            {"2 slots", Sacn(1, 2), DmxPacketVerdict::Frame, 1, 2},
            {"an odd length", Sacn(7, 101), DmxPacketVerdict::Frame, 7, 101},
            {"a whole universe", Sacn(63999, 512), DmxPacketVerdict::Frame, 63999, 512},
            {"a short header", Changed(Sacn(1, 2), [](Bytes& b) { b.resize(100); }), DmxPacketVerdict::Malformed, 0, 0},
            {"a wrong ACN identifier", Changed(Sacn(1, 8), [](Bytes& b) { b[6] = 'X'; }), DmxPacketVerdict::Malformed, 0, 0},
            {"a root length past the packet", Changed(Sacn(1, 8), [](Bytes& b) { Put16(b, 16, 0x7000 | (b.size() - 15)); }),
             DmxPacketVerdict::Malformed, 0, 0},
            {"a value count past the packet", Changed(Sacn(1, 8), [](Bytes& b) { Put16(b, 123, 10); }),
             DmxPacketVerdict::Malformed, 0, 0},
            {"a truncated packet", Changed(Sacn(1, 8), [](Bytes& b) { b.pop_back(); }), DmxPacketVerdict::Malformed, 0, 0},
            {"zero slots", Sacn(1, 0), DmxPacketVerdict::Malformed, 0, 0},
            {"universe 0", Sacn(0, 8), DmxPacketVerdict::Malformed, 0, 0},
            {"a priority above 200", Sacn(1, 8, 201), DmxPacketVerdict::Malformed, 0, 0},
            {"a wrong framing vector", Changed(Sacn(1, 8), [](Bytes& b) { b[43] = 0x03; }), DmxPacketVerdict::Malformed, 0, 0},
            {"a sync packet (another root vector)", Changed(Sacn(1, 8), [](Bytes& b) { b[21] = 0x08; }),
             DmxPacketVerdict::OtherPacket, 0, 0},
            {"a non-zero start code", Changed(Sacn(1, 8), [](Bytes& b) { b[125] = 0xDD; }), DmxPacketVerdict::OtherPacket, 0, 0},
        },
        &ReadSacnData, 126);
    DmxPacketFrame frame;
    // Bit 0x40 of the options byte says that the stream ends. The reader still gives a frame and
    // only marks it; acting on it is left to the merge.
    const Bytes last = Changed(Sacn(2, 4, 150, 9), [](Bytes& b) { b[112] = 0x40; });
    ASSERT_EQ(ReadSacnData(last.data(), last.size(), &frame), DmxPacketVerdict::Frame);
    EXPECT_EQ(frame.priority, 150);
    EXPECT_EQ(frame.sequence, 9);
    EXPECT_TRUE(frame.streamTerminated);
    EXPECT_EQ(frame.source[15], 0xCF);
}

TEST(DmxPackets, LatePacketsAreThoseUpToTwentyBehind) {
    // The distance is last - sequence modulo 256, and 0 to 19 is late: 30 then 11 is 19 behind and
    // late, 30 then 10 is 20 behind and taken as a restart. 255 then 0 is the normal wrap, while 0
    // then 250 is 6 behind.
    struct {
        int last, sequence;
        bool late;
    } cases[] = {{10, 11, false}, {10, 10, true}, {10, 9, true}, {30, 11, true}, {30, 10, false},
                 {255, 0, false}, {0, 250, true}, {5, 200, false}};
    for (const auto& c : cases)
        EXPECT_EQ(DmxSequenceLate(static_cast<std::uint8_t>(c.last), static_cast<std::uint8_t>(c.sequence)), c.late)
            << c.last << " then " << c.sequence;
}

namespace {
struct Sender {
    std::uint8_t id[16] = {};
    explicit Sender(std::uint8_t n) { id[0] = n; }
};

// Sends a real packet through the reader, then offers the frame under the sender's own id instead
// of the one in the packet, so one builder can play several desks. All four slots carry `value`,
// which makes the holder visible in values[0].
DmxOffer Offer(DmxUniverseMerge& merge, const Sender& from, std::uint8_t priority, std::uint8_t sequence,
               std::uint8_t value, std::uint64_t nowMs, bool terminate = false) {
    Bytes packet = Sacn(1, 4, priority, sequence);
    for (int i = 0; i < 4; ++i) packet[126 + i] = value;
    if (terminate) packet[112] = 0x40;
    DmxPacketFrame frame;
    EXPECT_EQ(ReadSacnData(packet.data(), packet.size(), &frame), DmxPacketVerdict::Frame);
    return merge.Offer(frame, from.id, "desk", nowMs);
}
}  // namespace

TEST(DmxUniverseMerge, TheHighestPrioritySourceHoldsTheUniverseUntilItStopsOrFallsSilent) {
    DmxUniverseMerge merge;
    const Sender a(1), b(2);
    EXPECT_EQ(Offer(merge, a, 100, 1, 10, 0), DmxOffer::Taken);
    EXPECT_EQ(merge.values[0], 10);
    EXPECT_EQ(merge.values[4], 0);  // past the frame's slots
    EXPECT_EQ(Offer(merge, b, 150, 1, 20, 10), DmxOffer::Taken);
    EXPECT_EQ(merge.values[0], 20);
    EXPECT_EQ(Offer(merge, a, 100, 2, 11, 20), DmxOffer::LowerPriority);
    EXPECT_EQ(merge.values[0], 20);
    // The same sequence number as b's last packet is a distance of 0, therefore late, and its
    // value 21 must not appear.
    EXPECT_EQ(Offer(merge, b, 150, 1, 21, 30), DmxOffer::Late);
    EXPECT_EQ(merge.values[0], 20);
    // Ending the stream frees the universe at once: a is taken 10 ms later, long before any
    // timeout, in spite of its lower priority.
    EXPECT_EQ(Offer(merge, b, 150, 2, 22, 40, true), DmxOffer::Stopped);
    EXPECT_EQ(Offer(merge, a, 100, 3, 12, 50), DmxOffer::Taken);
    EXPECT_EQ(merge.values[0], 12);
    // A source silent for longer than the timeout no longer holds its priority.
    EXPECT_EQ(Offer(merge, b, 150, 3, 23, 60), DmxOffer::Taken);
    // One millisecond past the timeout, counted from b's last packet at 60.
    EXPECT_EQ(Offer(merge, a, 100, 4, 13, 60 + DmxUniverseMerge::kSourceTimeoutMs + 1), DmxOffer::Taken);
    EXPECT_EQ(merge.values[0], 13);
    // Five taken: at 0, 10, 50 and 60 ms and the one after the timeout. The packet that ended b's
    // stream is not among them.
    EXPECT_EQ(merge.taken, 5u);
    EXPECT_EQ(merge.lowerPriority, 1u);
    EXPECT_EQ(merge.late, 1u);
}

TEST(DmxUniverseMerge, UnnumberedArtNetIsNeverLateAndSourcesAreBounded) {
    DmxUniverseMerge merge;
    const Bytes packet = ArtDmx(1, 8, 0);
    DmxPacketFrame frame;
    ASSERT_EQ(ReadArtDmx(packet.data(), packet.size(), &frame), DmxPacketVerdict::Frame);
    const Sender a(1);
    EXPECT_EQ(merge.Offer(frame, a.id, "10.0.0.1", 0), DmxOffer::Taken);
    EXPECT_EQ(merge.Offer(frame, a.id, "10.0.0.1", 1), DmxOffer::Taken);
    // Adds kMaxSources - 1 senders to the first one, which fills the table exactly. All come
    // within 3 ms, so none has timed out to make room for sender 99.
    for (int k = 2; k < 2 + DmxUniverseMerge::kMaxSources - 1; ++k)
        EXPECT_EQ(merge.Offer(frame, Sender(static_cast<std::uint8_t>(k)).id, "more", 2), DmxOffer::Taken);
    EXPECT_EQ(merge.Offer(frame, Sender(99).id, "one too many", 3), DmxOffer::TooManySources);
}

TEST(DmxUniverseMerge, APacketAndAFrameAllocateNothing) {
    const Bytes packet = Sacn(1, 512, 100, 1);
    DmxUniverseMerge merge;
    const Sender source(1);
    VornalExposedPropertyFloat colour;
    colour.type = TypeCode(ExposedPropertyType::Colour);
    colour.valueCount = 4;
    colour.dmxOffset = 0;
    VornalExposedPropertyInt list;
    list.type = TypeCode(ExposedPropertyType::Enum);
    list.enums = {"a", "b", "c"};
    list.dmxOffset = 4;
    list.dmx16Bit = 1;
    // Counted only after the packet, the merge and the enum's list of names exist, since building
    // those may allocate. From here to the last check nothing may.
    const long long before = AllocationCount();
    for (int k = 0; k < 100; ++k) {
        DmxPacketFrame frame;
        ASSERT_EQ(ReadSacnData(packet.data(), packet.size(), &frame), DmxPacketVerdict::Frame);
        merge.Offer(frame, source.id, "desk", static_cast<std::uint64_t>(k));
        DriveFromDmx(colour, merge.values, 1);
        DriveFromDmx(list, merge.values, 1);
    }
    EXPECT_EQ(AllocationCount(), before);
}
