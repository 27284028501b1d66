// MIDI bytes read into messages, as devices and files send them: running
// status, real-time bytes inside other messages, SysEx skipped and cut, the
// note on that is a note off; 14-bit pairs in either order; MIDI timecode
// from quarter frames both ways and from a full frame. Damaged streams are
// read from page-guarded buffers, so a read past their end faults here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/ControllerPairs.h"
#include "midi/MidiReader.h"
#include "midi/MidiTimecode.h"
#include "tests/support/GuardedBytes.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes into a guarded buffer that lives for this call and collects the messages in the
// order the reader hands them out. Without a reader passed in, a fresh one is used, so no running
// status carries over from an earlier call; pass one in to go on with a stream cut in pieces.
std::vector<MidiMessage> ReadAll(const Bytes& bytes, MidiReader* reader = nullptr) {
    MidiReader own;
    MidiReader& r = reader ? *reader : own;
    std::vector<MidiMessage> got;
    const GuardedBytes guarded(bytes);
    r.Read(guarded.data(), guarded.size(), [&](const MidiMessage& m) { got.push_back(m); });
    return got;
}

// Channels count from 0 here, as in the low half of a status byte: 0xB3 is channel 3. The casts
// cut channel and number to 8 bits, while value stays wide enough for a packed full frame.
MidiMessage M(MidiKind kind, int channel, int number, unsigned value) {
    MidiMessage m;
    m.kind = kind;
    m.channel = static_cast<std::uint8_t>(channel);
    m.number = static_cast<std::uint8_t>(number);
    m.value = value;
    return m;
}
MidiMessage Cc(int channel, int controller, unsigned value) { return M(MidiKind::ControlChange, channel, controller, value); }
// Channel, number and value are all 0, which is what the reader must give for a clock, start,
// continue or stop.
MidiMessage Plain(MidiKind kind) { return M(kind, 0, 0, 0); }

std::string Describe(const std::vector<MidiMessage>& ms) {
    std::string out;
    for (const MidiMessage& m : ms)
        out += std::string(MidiKindName(m.kind)) + " ch" + std::to_string(m.channel) + " #" + std::to_string(m.number) +
               "=" + std::to_string(m.value) + "; ";
    return out;
}
}  // namespace

TEST(MidiReader, StreamsBecomeTheMessagesTheyHold) {
    // Values worked by hand: a pitch bend of 0x00, 0x40 is 0x40 << 7 = 8192, low half first. Song
    // position 0x10, 0x01 is (1 << 7) | 0x10 = 0x90. Quarter frame 0x35 is piece 3 holding 5. The
    // full frame's hour byte 0x21 is rate 1 above hour 1, and its last frame number, 24, is the
    // highest that 25 frames a second has.
    const struct {
        const char* what;
        Bytes bytes;
        // In the order in which they are completed, not begun: a clock that arrives inside a
        // control change comes out before it.
        std::vector<MidiMessage> messages;
    } cases[] = {
        {"a control change on channel 1", {0xB0, 7, 100}, {Cc(0, 7, 100)}},
        {"running status across three changes", {0xB3, 1, 10, 1, 11, 2, 12}, {Cc(3, 1, 10), Cc(3, 1, 11), Cc(3, 2, 12)}},
        {"a clock inside a control change", {0xB0, 0xF8, 7, 0xF8, 64}, {Plain(MidiKind::Clock), Plain(MidiKind::Clock), Cc(0, 7, 64)}},
        {"start, continue and stop between notes",
         {0x90, 60, 100, 0xFA, 0xFB, 0xFC, 61, 90},
         {M(MidiKind::NoteOn, 0, 60, 100), Plain(MidiKind::Start), Plain(MidiKind::Continue), Plain(MidiKind::Stop),
          M(MidiKind::NoteOn, 0, 61, 90)}},
        {"a note on with velocity 0 is a note off", {0x95, 60, 0}, {M(MidiKind::NoteOff, 5, 60, 0)}},
        {"a note off keeps its velocity", {0x80, 60, 64}, {M(MidiKind::NoteOff, 0, 60, 64)}},
        {"pitch bend's two halves", {0xE2, 0x00, 0x40, 0x7F, 0x7F}, {M(MidiKind::PitchBend, 2, 0, 8192), M(MidiKind::PitchBend, 2, 0, 16383)}},
        {"program change and channel pressure take one byte each",
         {0xC1, 5, 6, 0xD1, 70, 71},
         {M(MidiKind::ProgramChange, 1, 0, 5), M(MidiKind::ProgramChange, 1, 0, 6), M(MidiKind::ChannelPressure, 1, 0, 70),
          M(MidiKind::ChannelPressure, 1, 0, 71)}},
        {"key pressure", {0xAF, 60, 33}, {M(MidiKind::KeyPressure, 15, 60, 33)}},
        {"a SysEx is skipped, with a clock inside it",
         {0xB0, 7, 1, 0xF0, 0x43, 0x10, 0xF8, 0x4C, 0xF7, 0xB0, 7, 2},
         {Cc(0, 7, 1), Plain(MidiKind::Clock), Cc(0, 7, 2)}},
        {"a SysEx ends running status", {0xB0, 7, 1, 0xF0, 1, 2, 0xF7, 7, 3}, {Cc(0, 7, 1)}},
        {"a SysEx cut short by a status byte", {0xF0, 0x43, 0x10, 0x90, 60, 100}, {M(MidiKind::NoteOn, 0, 60, 100)}},
        {"a message cut short by another", {0xB0, 7, 0x90, 60, 1}, {M(MidiKind::NoteOn, 0, 60, 1)}},
        {"data bytes with no status are dropped", {7, 100, 0x7F, 0xB0, 7, 5}, {Cc(0, 7, 5)}},
        {"an end of SysEx with none begun", {0xF7, 0xB0, 7, 5}, {Cc(0, 7, 5)}},
        {"song position and select; system messages end running status",
         {0xB0, 7, 1, 0xF2, 0x10, 0x01, 0xF3, 4, 7, 9},
         {Cc(0, 7, 1), M(MidiKind::SongPosition, 0, 0, 0x90), M(MidiKind::SongSelect, 0, 0, 4)}},
        {"a quarter frame", {0xF1, 0x35}, {M(MidiKind::TimecodeQuarter, 0, 3, 5)}},
        {"undefined and ignored status bytes", {0xF4, 1, 0xF5, 0xF9, 0xFD, 0xFE, 0xFF, 0xF6, 0xB0, 7, 5}, {Cc(0, 7, 5)}},
        {"a full-frame timecode message, rate 25",
         {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20 | 1, 2, 3, 24, 0xF7},
         {M(MidiKind::TimecodeFull, 0, 0x21, (2u << 12) | (3u << 6) | 24u)}},
        {"a full frame naming no time is dropped", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 60, 0, 0, 0xF7}, {}},
        {"a long SysEx of the same start is no timecode",
         {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x01, 2, 3, 4, 5, 0xF7},
         {}},
    };
    for (const auto& c : cases) {
        const std::vector<MidiMessage> got = ReadAll(c.bytes);
        EXPECT_EQ(got, c.messages) << c.what << ": " << Describe(got);
    }
}

TEST(MidiReader, AMessageSplitAcrossReadsIsReadWhole) {
    // Gives four messages: the control change, the clock from inside the SysEx, the note on, and a
    // note off from 61, 0 under running status, since its velocity is 0.
    const Bytes stream = {0xB0, 7, 100, 8, 0xF0, 1, 0xF8, 2, 0xF7, 0x90, 60, 100, 61, 0};
    const std::vector<MidiMessage> whole = ReadAll(stream);
    ASSERT_EQ(whole.size(), 4u) << Describe(whole);  // the lone 8 is cut short by the SysEx
    // Thirteen cuts, none leaving an empty half. Both halves go through one reader, which must
    // carry its state over: a cut after 2 bytes leaves 0xB0, 7 waiting for 100, and one after 6
    // falls inside the SysEx.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        MidiReader reader;
        std::vector<MidiMessage> got = ReadAll(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)), &reader);
        const std::vector<MidiMessage> rest = ReadAll(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end()), &reader);
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, whole) << "cut after byte " << cut;
    }
    // Every prefix of a damaged stream reads without a fault (each from a page-guarded buffer).
    const Bytes damaged = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0xB0, 7, 0xF1, 0xE0, 1, 0xF2, 5};
    // Size 0 reads an empty buffer and the last size takes the whole stream, which ends in a song
    // position lacking its second byte.
    for (std::size_t size = 0; size <= damaged.size(); ++size)
        ReadAll(Bytes(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(size)));
}

TEST(ControllerPairs, TheTwoHalvesMakeOneValueInEitherOrder) {
    ControllerPairs pairs;
    std::uint8_t controller = 0;
    std::uint16_t value = 0;
    // One half alone already returns true; a caller does not have to wait for the second.
    ASSERT_TRUE(pairs.Take(Cc(0, 7, 0x40), &controller, &value));
    ASSERT_TRUE(pairs.Take(Cc(0, 39, 0x01), &controller, &value));
    // The pair goes by its upper controller, though the message just taken was number 39, which is
    // 7 + 32.
    EXPECT_EQ(controller, 7);
    EXPECT_EQ(value, (0x40 << 7) | 0x01);
    // Lower half first, then the upper: the same value.
    ControllerPairs other;
    // A fresh object, so no upper half is remembered from the checks above.
    ASSERT_TRUE(other.Take(Cc(0, 39, 0x01), &controller, &value));
    ASSERT_TRUE(other.Take(Cc(0, 7, 0x40), &controller, &value));
    EXPECT_EQ(value, (0x40 << 7) | 0x01);
    // The ends of the range, and channels kept apart.
    ASSERT_TRUE(pairs.Take(Cc(3, 7, 0x7F), &controller, &value));
    ASSERT_TRUE(pairs.Take(Cc(3, 39, 0x7F), &controller, &value));
    EXPECT_EQ(value, 16383);
    // Channel 0 still holds its upper half 0x40, and the new lower half 0 replaces the 1, giving
    // 8192. Had channel 3's 0x7F got in, this would be 16256.
    ASSERT_TRUE(pairs.Take(Cc(0, 39, 0x00), &controller, &value));
    EXPECT_EQ(value, 0x40 << 7) << "channel 1's pair is its own";
    EXPECT_FALSE(pairs.Take(Cc(0, 64, 127), &controller, &value)) << "controllers from 64 have no pair";
    // The number 7 would have a pair, but a note on is not a control change, so the kind must be
    // looked at first.
    EXPECT_FALSE(pairs.Take(M(MidiKind::NoteOn, 0, 7, 1), &controller, &value));
}

namespace {
// The eight quarter frames of a label, piece 0 first.
std::vector<MidiMessage> QuarterFramesOf(int h, int m, int s, int f, int rate) {
    // Each number is sent low nibble first. The last nibble shares its bits: bit 0 is the hour's
    // 16 and the rate sits above it. For hour 23 at rate 3 the two hour nibbles are 7 and 1 | (3
    // << 1) = 7.
    const int nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | (rate << 1)};
    std::vector<MidiMessage> out;
    for (int piece = 0; piece < 8; ++piece) out.push_back(M(MidiKind::TimecodeQuarter, 0, piece, static_cast<unsigned>(nibbles[piece])));
    return out;
}
}  // namespace

TEST(MidiTimecode, QuarterFramesMakeALabelGoingEitherWay) {
    QuarterFrames assembler;
    MidiTimecode t;
    int whole = 0;
    // From piece 3 on: no label until a set of eight in a row has passed.
    std::vector<MidiMessage> pieces = QuarterFramesOf(1, 2, 3, 4, 1);
    // Two frames later than the first label, because eight quarter frames take two frames to pass.
    const std::vector<MidiMessage> next = QuarterFramesOf(1, 2, 3, 6, 1);
    for (std::size_t i = 3; i < 8; ++i) whole += assembler.Take(pieces[i], &t);
    EXPECT_EQ(whole, 0);
    // Pieces 3 to 7 and then 0 to 2 are eight without a gap, but they mix two labels. A sum of 2
    // here would mean that such a mix was given out as well.
    for (const MidiMessage& m : next) whole += assembler.Take(m, &t);
    ASSERT_EQ(whole, 1);
    EXPECT_EQ(t.hours, 1);
    EXPECT_EQ(t.minutes, 2);
    EXPECT_EQ(t.seconds, 3);
    // The label comes out as its pieces spell it, with nothing added for the time they took to
    // arrive.
    EXPECT_EQ(t.frames, 6);
    EXPECT_EQ(t.rate, 1);
    EXPECT_TRUE(t.forward);

    // Rewinding: piece 7 first, down to 0.
    QuarterFrames back;
    std::vector<MidiMessage> reversed = QuarterFramesOf(23, 59, 58, 29, 3);
    whole = 0;
    // t still says forward from the checks above, so this set has to write the direction anew.
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) whole += back.Take(*it, &t);
    ASSERT_EQ(whole, 1);
    EXPECT_FALSE(t.forward);
    EXPECT_EQ(t.hours, 23);
    EXPECT_EQ(t.frames, 29);
    EXPECT_EQ(t.rate, 3);

    // A piece missed breaks the set; frames past the rate's name no label.
    QuarterFrames gap;
    pieces = QuarterFramesOf(0, 0, 1, 2, 0);
    // Piece 3 is now followed by 5.
    pieces.erase(pieces.begin() + 4);
    whole = 0;
    for (const MidiMessage& m : pieces) whole += gap.Take(m, &t);
    EXPECT_EQ(whole, 0);
    QuarterFrames late;
    whole = 0;
    for (const MidiMessage& m : QuarterFramesOf(0, 0, 1, 24, 0)) whole += late.Take(m, &t);
    EXPECT_EQ(whole, 0) << "frame 24 does not exist at 24 frames a second";

    // A full frame says where a machine jumped.
    MidiTimecode full;
    // The number holds the rate above a five-bit hour: 0x40 | 10 is rate 2, hour 10. The value
    // holds minutes from bit 12, seconds from bit 6 and frames in the low six bits.
    ASSERT_TRUE(ReadFullFrame(M(MidiKind::TimecodeFull, 0, 0x40 | 10, (20u << 12) | (30u << 6) | 15u), &full));
    EXPECT_EQ(full.rate, 2);
    EXPECT_EQ(full.hours, 10);
    EXPECT_EQ(full.minutes, 20);
    EXPECT_EQ(full.seconds, 30);
    EXPECT_EQ(full.frames, 15);
}
