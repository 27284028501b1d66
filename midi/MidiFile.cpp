/*
 * Reads a Standard MIDI File from memory in two passes. ReadMidiFile checks the header, then walks
 * the chunks and gives the track chunks to ReadTrack, which appends messages to one list and tempo
 * changes to another, stamped with absolute ticks and a number from one shared counter. The second
 * pass sorts both lists and walks them together to turn ticks into seconds. Damage after the
 * header is no failure: the reason goes to out->cut and the events gathered so far are still
 * returned.
 */
#include "midi/MidiFile.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kMostEvents = 1024u * 1024;  // a file of more is cut there
constexpr std::uint32_t kMicrosecondsPerQuarter = 500000;  // 120 BPM until a tempo says otherwise

// A read position over bytes it does not own. Copies move independently, which lets a track be
// read without moving the file's own position.
struct Cursor {
    const std::uint8_t* at;
    const std::uint8_t* end;
    std::size_t Left() const { return static_cast<std::size_t>(end - at); }
    bool Byte(std::uint8_t* b) {
        if (at >= end) return false;
        *b = *at++;
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool Quantity(std::uint32_t* value) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Byte(&b)) return false;
            // The high bit says another byte follows, and the first group is the most significant:
            // 0x81 0x48 gives (1 << 7) | 0x48 = 200. A fourth byte with its high bit still set
            // fails the read.
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                *value = v;
                return true;
            }
        }
        return false;
    }
    bool Skip(std::uint32_t n) {
        // Compared before the pointer moves, so a huge length cannot carry it past the end; on
        // false the position is unchanged.
        if (n > Left()) return false;
        at += n;
        return true;
    }
};

// Checks no bounds: callers make sure that n bytes are there, and n is at most 4.
std::uint32_t BigEndian(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

struct TickedEvent {
    std::uint64_t tick;
    std::uint32_t order;  // file order, for events at one tick
    MidiMessage message;
};
struct TempoChange {
    std::uint64_t tick;
    std::uint32_t order;
    std::uint32_t microsecondsPerQuarter;
};

// Reads one track's events; false with where it stopped when it is damaged.
bool ReadTrack(Cursor track, int number, std::uint32_t* order, std::vector<TickedEvent>* events,
               std::vector<TempoChange>* tempos, std::string* cut) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    MidiReader system;  // the system messages a track may hold as they are (a quarter frame, a clock)
    // Holds tick by reference, so the text names the tick reached. Events already pushed stay in
    // the list.
    const auto stop = [&](const char* what) {
        *cut = "track " + std::to_string(number) + " " + what + " after tick " + std::to_string(tick);
        return false;
    };
    while (track.Left() > 0) {
        if (events->size() >= kMostEvents) return stop("holds more events than Tavrin plays");
        std::uint32_t delta;
        if (!track.Quantity(&delta)) return stop("is cut inside a delta time");
        tick += delta;
        std::uint8_t status;
        if (!track.Byte(&status)) return stop("is cut before an event");
        if (status == 0xFF) {  // a meta event
            running = 0;
            std::uint8_t type;
            std::uint32_t length;
            if (!track.Byte(&type) || !track.Quantity(&length) || length > track.Left())
                return stop("is cut inside a meta event");
            if (type == 0x2F) return true;  // the end of the track
            // Microseconds a quarter note in three bytes: 07 A1 20 is 500000. The length test
            // keeps BigEndian inside the payload; a tempo event of another length is passed over.
            if (type == 0x51 && length == 3) tempos->push_back({tick, (*order)++, BigEndian(track.at, 3)});
            track.Skip(length);
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {  // SysEx, or an escape: its bytes as a device would send them
            running = 0;
            std::uint32_t length;
            if (!track.Quantity(&length) || length > track.Left()) return stop("is cut inside a SysEx");
            // Only the F7 form goes to the reader; an F0 payload is skipped. The reset keeps a
            // message left unfinished by an earlier event from joining up with these bytes.
            if (status == 0xF7) {
                system.Reset();
                system.Read(track.at, length, [&](const MidiMessage& m) { events->push_back({tick, (*order)++, m}); });
            }
            track.Skip(length);
            continue;
        }
        if (status >= 0xF1) {  // a system message written as it is sent
            running = 0;
            const std::size_t data = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
            if (data > track.Left()) return stop("is cut inside a system message");
            std::uint8_t message[3] = {status, 0, 0};
            for (std::size_t i = 0; i < data; ++i) message[1 + i] = track.at[i];
            track.Skip(static_cast<std::uint32_t>(data));
            system.Reset();
            system.Read(message, 1 + data, [&](const MidiMessage& m) { events->push_back({tick, (*order)++, m}); });
            continue;
        }
        std::uint8_t first;
        if (status & 0x80) {
            running = status;
            if (!track.Byte(&first)) return stop("is cut inside a channel message");
        } else {
            // Running status: in 90 3C 40, a delta, then 3E 40, the byte 3E is below 0x80, so it
            // is taken as the first data byte and 90 is used again.
            if (!running) return stop("has a data byte with no status");
            first = status;
            status = running;
        }
        std::uint8_t second = 0;
        if (ChannelDataBytes(status) == 2 && !track.Byte(&second)) return stop("is cut inside a channel message");
        // second is still 0 for the kinds with one data byte, so one test serves both lengths.
        if ((first | second) & 0x80) return stop("has a status byte where a data byte belongs");
        events->push_back({tick, (*order)++, ChannelMessage(status, first, second)});
    }
    return stop("ends without its end-of-track event");
}
}  // namespace

bool ReadMidiFile(const std::uint8_t* bytes, std::size_t size, MidiFileEvents* out, std::string* why) {
    *out = MidiFileEvents();
    Cursor file{bytes, bytes + size};
    // The size test comes first: it makes the header reads below valid and keeps size - 8 from
    // wrapping.
    if (size < 14 || BigEndian(bytes, 4) != 0x4D546864 /* MThd */ || BigEndian(bytes + 4, 4) < 6 ||
        BigEndian(bytes + 4, 4) > size - 8) {
        *why = "it is no MIDI file (no MThd header)";
        return false;
    }
    const std::uint32_t headerLength = BigEndian(bytes + 4, 4);
    const std::uint32_t format = BigEndian(bytes + 8, 2);
    const std::uint32_t tracks = BigEndian(bytes + 10, 2);
    const std::uint32_t division = BigEndian(bytes + 12, 2);
    if (format > 1) {
        *why = "it is a MIDI file of format " + std::to_string(format) + " (Tavrin plays formats 0 and 1)";
        return false;
    }
    // Ticks a quarter note, or (the top bit set) SMPTE frames a second and ticks a frame.
    const bool smpte = (division & 0x8000) != 0;
    // The high byte is the negated frame rate in two's complement: in division 0xE728, 0xE7 is 231
    // and 256 - 231 = 25 frames a second, with 0x28 = 40 ticks a frame.
    const int framesPerSecond = smpte ? 256 - static_cast<int>(division >> 8) : 0;
    const std::uint32_t ticks = smpte ? (division & 0xFF) : division;
    if (ticks == 0 || (smpte && framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 &&
                       framesPerSecond != 30)) {
        *why = "its header's division names no time";
        return false;
    }
    file.Skip(8 + headerLength);

    std::vector<TickedEvent> events;
    std::vector<TempoChange> tempos;
    std::uint32_t order = 0;
    for (std::uint32_t t = 0; t < tracks && out->cut.empty(); ++t) {
        // Chunks of other kinds are skipped, as the format asks.
        for (;;) {
            if (file.Left() < 8) {
                out->cut = "the file ends before track " + std::to_string(t + 1) + " of " + std::to_string(tracks);
                break;
            }
            const std::uint32_t kind = BigEndian(file.at, 4), length = BigEndian(file.at + 4, 4);
            file.Skip(8);
            if (length > file.Left()) {
                // What it holds up to the file's end is still read; the length is what is said.
                std::string unused;
                if (kind == 0x4D54726B) ReadTrack(Cursor{file.at, file.end}, static_cast<int>(t + 1), &order, &events, &tempos, &unused);
                out->cut = "track " + std::to_string(t + 1) + " says it holds more than the file does";
                break;
            }
            if (kind != 0x4D54726B /* MTrk */) {
                file.Skip(length);
                continue;
            }
            // ReadTrack moves only its own copy of the cursor; the file moves by the chunk's
            // stated length, however early the track ended. A damaged track fills out->cut, which
            // ends the outer loop.
            ReadTrack(Cursor{file.at, file.at + length}, static_cast<int>(t + 1), &order, &events, &tempos, &out->cut);
            file.Skip(length);
            break;
        }
    }

    // Ticks into seconds: through the tempo map, or at the SMPTE rate.
    const auto byTime = [](const auto& a, const auto& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; };
    // Each track counts from tick 0, so this sort is what merges them; at equal ticks the track
    // read first comes first.
    std::stable_sort(events.begin(), events.end(), byTime);
    std::stable_sort(tempos.begin(), tempos.end(), byTime);
    out->events.reserve(events.size());
    std::size_t nextTempo = 0;
    std::uint64_t tempoTick = 0;
    double tempoSeconds = 0.0;
    double secondsPerTick = smpte ? 1.0 / (framesPerSecond == 29 ? 29.97 * ticks : static_cast<double>(framesPerSecond) * ticks)
                                  : kMicrosecondsPerQuarter / 1e6 / ticks;
    for (const TickedEvent& e : events) {
        // Changes up to and including the event's tick are applied first: each adds the seconds
        // elapsed at the old rate and counts on from its own tick. At division 480, a change to
        // 250000 at tick 960 makes tempoSeconds 1.0, and an event at tick 1440 lands at 1.0 + 480
        // * 0.25 / 480 = 1.25 seconds. With an SMPTE division the rate is fixed and tempo changes
        // are ignored.
        while (!smpte && nextTempo < tempos.size() && tempos[nextTempo].tick <= e.tick) {
            const TempoChange& change = tempos[nextTempo++];
            tempoSeconds += static_cast<double>(change.tick - tempoTick) * secondsPerTick;
            tempoTick = change.tick;
            secondsPerTick = change.microsecondsPerQuarter / 1e6 / ticks;
        }
        out->events.push_back({tempoSeconds + static_cast<double>(e.tick - tempoTick) * secondsPerTick, e.message});
    }
    return true;
}
