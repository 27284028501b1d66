// MIDI timecode: the eight quarter-frame pieces a running machine sends put
// together into a label, in either direction (backwards when it rewinds),
// and the full-frame message a machine sends when it jumps.
#pragma once

#include "midi/MidiReader.h"

struct MidiTimecode {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    // As MIDI codes it, and as the chase's rates are numbered: 0 is 24
    // frames a second, 1 is 25, 2 is 29.97 drop-frame, 3 is 30.
    int rate = 3;
    // Running forward (pieces 0 to 7). The label is the one the pieces were
    // sent for: eight quarter frames span two frames, so a forward machine is
    // two frames on by the time the last piece arrives.
    bool forward = true;
};

// A full-frame message's time; false for any other message.
bool ReadFullFrame(const MidiMessage& message, MidiTimecode* out);

class QuarterFrames {
public:
    // Takes one message; true when it completed eight pieces in a row, one
    // way or the other, each field in its range (frames below the rate's).
    bool Take(const MidiMessage& message, MidiTimecode* out);
    void Reset();

private:
    int pieces_[8] = {};
    int last_ = -1;     // the piece before, -1 for none
    int run_ = 0;       // pieces in a row, each next to the one before
    int direction_ = 0; // +1 forward, -1 backward
};
