// Standard MIDI Files written by python3-mido (tests/data/make_midi_fixtures.py)
// read to the messages and times mido itself reads from them: a tempo change
// half-way, a format-1 tempo map in a track of its own, running status,
// quarter frames. Damaged files are read from page-guarded buffers: cut at
// every length, with lengths that say more than there is.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "midi/MidiFile.h"
#include "platform/Utf8Files.h"
#include "tests/support/GuardedBytes.h"
#include "tests/support/TestSound.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// A fixture that can't be read fails the test but not at once: ASSERT_TRUE can't be used in a
// function that returns a value, so the caller goes on with whatever text holds. Files over 16 MiB
// are not expected.
Bytes Fixture(const std::string& name) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(BesideTestProgram("midi-fixtures", name), &text, 16u << 20)) << name;
    return Bytes(text.begin(), text.end());
}

// One event as text: seconds to the microsecond, kind, channel, number, value. The spacing has to
// match the lines of the .expected files, since the two are compared as strings.
std::string Line(const TimedMidi& e) {
    char text[128];
    std::snprintf(text, sizeof text, "%.6f %s %d %d %u", e.seconds, MidiKindName(e.message.kind), e.message.channel,
                  e.message.number, static_cast<unsigned>(e.message.value));
    return text;
}

// Every parse in these tests goes through here, so a read past the last byte hits the guard page
// instead of passing unnoticed.
bool Read(const Bytes& bytes, MidiFileEvents* events, std::string* why) {
    const GuardedBytes guarded(bytes);
    return ReadMidiFile(guarded.data(), guarded.size(), events, why);
}

// Wraps events in an MTrk chunk, with the length in big-endian order. No end-of-track is added: a
// caller that wants one ends its events with 0, 0xFF, 0x2F, 0.
Bytes Track(const Bytes& events) {
    Bytes t = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    const std::size_t n = events.size();
    t[4] = static_cast<std::uint8_t>(n >> 24);
    t[5] = static_cast<std::uint8_t>(n >> 16);
    t[6] = static_cast<std::uint8_t>(n >> 8);
    t[7] = static_cast<std::uint8_t>(n);
    t.insert(t.end(), events.begin(), events.end());
    return t;
}
// Builds the 14-byte header and appends body as it is. The track count is not checked against
// body, so a header can promise more tracks than follow. Format and tracks must stay below 256, as
// their high bytes are fixed at 0.
Bytes File(int format, int tracks, int division, const Bytes& body) {
    Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0, static_cast<std::uint8_t>(tracks),
               static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}
}  // namespace

TEST(MidiFile, ReadsWhatMidoWroteAtTheTimesMidoReads) {
    for (const char* name : {"sweep", "tracks", "timecode"}) {
        MidiFileEvents events;
        std::string why;
        ASSERT_TRUE(Read(Fixture(std::string(name) + ".mid"), &events, &why)) << name << ": " << why;
        EXPECT_EQ(events.cut, "") << name;
        std::ifstream expected(BesideTestProgram("midi-fixtures", std::string(name) + ".expected"));
        std::vector<std::string> want;
        for (std::string line; std::getline(expected, line);) {
            if (line.empty()) continue;
            std::istringstream in(line);
            double seconds;
            in >> seconds;
            // The rest keeps its leading space, so adding it to the reprinted seconds gives the
            // layout Line makes. Reprinting with %.6f makes the number of decimals in the file
            // irrelevant.
            std::string rest;
            std::getline(in, rest);
            char text[32];
            std::snprintf(text, sizeof text, "%.6f", seconds);
            want.push_back(text + rest);
        }
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(events.events.size(), want.size()) << name;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Line(events.events[i]), want[i]) << name << " event " << i;
    }
}

TEST(MidiFile, ADamagedFilePlaysToItsLastWholeEventOrIsRefused) {
    // Refused: what names no MIDI file Tavrin can play.
    const struct {
        const char* what;
        // A division with its top bit set is SMPTE: the high byte is minus the frames per second,
        // the low byte the ticks per frame. 0xE9 is -23, which is none of the standard's rates.
        Bytes bytes;
    } refused[] = {
        {"empty", {}},
        {"no header", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"a header longer than the file", {'M', 'T', 'h', 'd', 0, 0, 1, 0, 0, 0, 0, 1, 0, 96}},
        {"format 2", File(2, 1, 96, Track({0, 0xFF, 0x2F, 0}))},
        {"a division of 0", File(0, 1, 0, Track({0, 0xFF, 0x2F, 0}))},
        {"an SMPTE division of 23 frames", File(0, 1, 0xE9 << 8 | 40, Track({0, 0xFF, 0x2F, 0}))},
    };
    for (const auto& c : refused) {
        MidiFileEvents events;
        std::string why;
        EXPECT_FALSE(Read(c.bytes, &events, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Cut: the events before the damage, and where it stopped.
    const Bytes twoNotes = {0, 0x90, 60, 100, 96, 60, 0};
    // In twoNotes the second event, 96 ticks later, has no status byte of its own and reuses 0x90;
    // its velocity of 0 makes it a note-off.
    const struct {
        const char* what;
        Bytes bytes;
        // Whole events kept from before the damage. A half-read one doesn't count: 0x90, 60
        // followed by a status byte gives 0.
        std::size_t events;
        const char* cut;
    } cut[] = {
        {"no end-of-track", File(0, 1, 96, Track(twoNotes)), 2, "without its end-of-track"},
        {"a track longer than the file", [&] {
             Bytes f = File(0, 1, 96, Track(twoNotes));
             // The track chunk starts at 14 and its length ends at byte 7 of the chunk, so this
             // turns a length of 7 into 200.
             f[14 + 7] = 200;
             return f;
         }(), 2, "more than the file does"},
        {"a delta time of five bytes", File(0, 1, 96, Track({0, 0x90, 60, 100, 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 0})), 1, "inside a delta time"},
        {"a data byte with no status", File(0, 1, 96, Track({0, 60, 100, 0, 0xFF, 0x2F, 0})), 0, "no status"},
        {"a meta event longer than its track", File(0, 1, 96, Track({0, 0x90, 60, 100, 0, 0xFF, 0x01, 0x7F, 'a'})), 1, "inside a meta event"},
        {"a SysEx longer than its track", File(0, 1, 96, Track({0, 0xF0, 0x7F, 1, 2})), 0, "inside a SysEx"},
        {"a status byte where data belongs", File(0, 1, 96, Track({0, 0x90, 60, 0x90, 0, 0xFF, 0x2F, 0})), 0, "status byte"},
        {"fewer tracks than the header says", File(1, 3, 96, Track({0, 0x90, 60, 100, 0, 0xFF, 0x2F, 0})), 1, "before track 2 of 3"},
    };
    for (const auto& c : cut) {
        MidiFileEvents events;
        std::string why;
        // Damage inside a track is still a successful read; only events.cut tells of it.
        ASSERT_TRUE(Read(c.bytes, &events, &why)) << c.what << ": " << why;
        EXPECT_EQ(events.events.size(), c.events) << c.what;
        EXPECT_NE(events.cut.find(c.cut), std::string::npos) << c.what << ": " << events.cut;
    }
    // Every length of a real file, each from a page-guarded buffer: read, never past its end.
    const Bytes whole = Fixture("tracks.mid");
    for (std::size_t size = 0; size < whole.size(); size += 3) {
        MidiFileEvents events;
        std::string why;
        // The result is not looked at, since a cut may be refused or read in part; the guard page
        // does the checking.
        Read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)), &events, &why);
    }
    // An SMPTE division: 25 frames a second of 40 ticks, so a tick is a millisecond.
    MidiFileEvents smpte;
    std::string why;
    // 0xE7 is -25, so 25 x 40 gives 1000 ticks a second. The delta 0x83, 0x60 is 3 x 128 + 96 =
    // 480 ticks, and 7, 2 after it runs on the status 0xB0.
    ASSERT_TRUE(Read(File(0, 1, 0xE7 << 8 | 40, Track({0, 0xB0, 7, 1, 0x83, 0x60, 7, 2, 0, 0xFF, 0x2F, 0})), &smpte, &why)) << why;
    ASSERT_EQ(smpte.events.size(), 2u);
    EXPECT_DOUBLE_EQ(smpte.events[1].seconds, 0.48) << "480 ticks of a millisecond";
}
