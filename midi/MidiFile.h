// Standard MIDI Files (format 0 and 1) as the events they hold, each at its
// time in seconds from the file's start: the tempo map (every tempo change,
// in whichever track) and SMPTE divisions applied, running status within a
// track, SysEx and meta events skipped by their lengths. A file is untrusted:
// every length is checked against what is left; a file cut or damaged after
// its header plays to its last whole event and says where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/MidiReader.h"

struct TimedMidi {
    double seconds = 0.0;
    MidiMessage message;
};

struct MidiFileEvents {
    std::vector<TimedMidi> events;  // in time order; at one time, in file order
    // "" when every track was read whole, else where the reading stopped.
    std::string cut;
};

// False with why when the bytes are no MIDI file Tavrin can play (no header,
// format 2, a division of 0); true otherwise, with what could be read.
bool ReadMidiFile(const std::uint8_t* bytes, std::size_t size, MidiFileEvents* out, std::string* why);
