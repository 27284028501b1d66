// MIDI bytes as a device hands them, and as a Standard MIDI File. Read whole
// and read in two parts (split where the first byte says), the messages are
// the same, every field is in its range, and the timecode put together from
// them names a time; a file's events come in time order, at finite times.
#include <cmath>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <vector>

#include "midi/ControllerPairs.h"
#include "midi/MidiFile.h"
#include "midi/MidiReader.h"
#include "midi/MidiTimecode.h"

namespace {
void Check(const MidiMessage& m) {
    if (m.channel > 15 || m.number > 127) std::abort();
    const std::uint32_t most = m.kind == MidiKind::PitchBend || m.kind == MidiKind::SongPosition ? 16383
                               : m.kind == MidiKind::TimecodeFull                             ? (59u << 12) | (59u << 6) | 29u
                               : m.kind == MidiKind::TimecodeQuarter                          ? 15
                                                                                               : 127;
    if (m.value > most) std::abort();
}
void CheckTime(const MidiTimecode& t) {
    if (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.frames > 29 || t.rate < 0 || t.rate > 3) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<MidiMessage> whole, parts;
    MidiReader reader;
    reader.Read(data, size, [&](const MidiMessage& m) { whole.push_back(m); });
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    MidiReader split;
    split.Read(data, cut, [&](const MidiMessage& m) { parts.push_back(m); });
    split.Read(data + cut, size - cut, [&](const MidiMessage& m) { parts.push_back(m); });
    if (!(whole == parts)) std::abort();
    QuarterFrames quarters;
    ControllerPairs pairs;
    for (const MidiMessage& m : whole) {
        Check(m);
        MidiTimecode t;
        if (quarters.Take(m, &t)) CheckTime(t);
        if (ReadFullFrame(m, &t)) CheckTime(t);
        std::uint8_t controller = 0;
        std::uint16_t value = 0;
        if (pairs.Take(m, &controller, &value) && (controller > 31 || value > 16383)) std::abort();
    }
    MidiFileEvents file;
    std::string why;
    if (ReadMidiFile(data, size, &file, &why)) {
        double last = 0.0;
        for (const TimedMidi& e : file.events) {
            Check(e.message);
            if (!(e.seconds >= last) || !std::isfinite(e.seconds)) std::abort();
            last = e.seconds;
        }
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
