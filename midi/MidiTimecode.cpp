/*
 * Turns timecode messages into labels, either at once from a full-frame message or by gathering
 * quarter-frame pieces over several calls; both ways go through LabelOf, which writes its output
 * only when the fields are in range.
 */
#include "midi/MidiTimecode.h"

namespace {
bool LabelOf(int hoursAndRate, int minutes, int seconds, int frames, MidiTimecode* out) {
    const int rate = (hoursAndRate >> 5) & 3;
    const int hours = hoursAndRate & 0x1F;
    const int framesPerSecond[] = {24, 25, 30, 30};
    if (hours > 23 || minutes > 59 || seconds > 59 || frames >= framesPerSecond[rate]) return false;
    out->hours = hours;
    out->minutes = minutes;
    out->seconds = seconds;
    out->frames = frames;
    out->rate = rate;
    return true;
}
}  // namespace

bool ReadFullFrame(const MidiMessage& m, MidiTimecode* out) {
    if (m.kind != MidiKind::TimecodeFull) return false;
    if (!LabelOf(m.number, static_cast<int>((m.value >> 12) & 0x3F), static_cast<int>((m.value >> 6) & 0x3F),
                 static_cast<int>(m.value & 0x3F), out))
        return false;
    out->forward = true;
    return true;
}

void QuarterFrames::Reset() {
    last_ = -1;
    run_ = 0;
    direction_ = 0;
}

bool QuarterFrames::Take(const MidiMessage& m, MidiTimecode* out) {
    if (m.kind != MidiKind::TimecodeQuarter || m.number > 7) return false;
    const int piece = m.number;
    // Wraps around the eight pieces: 7 to 0 gives 1 (forward), 0 to 7 gives 7 (backward). A repeat
    // or a gap gives neither, and the run starts over.
    const int step = last_ < 0 ? 0 : (piece - last_ + 8) % 8;
    const int direction = step == 1 ? +1 : step == 7 ? -1 : 0;
    // A single piece has no direction yet, so the second may set either.
    if (direction == 0 || (run_ > 1 && direction != direction_)) run_ = 0;
    direction_ = direction;
    pieces_[piece] = static_cast<int>(m.value & 0x0F);
    last_ = piece;
    ++run_;
    // A set is whole at its last piece: 7 going forward, 0 going back.
    const bool whole = run_ >= 8 && ((direction_ > 0 && piece == 7) || (direction_ < 0 && piece == 0));
    if (!whole) return false;
    const int* p = pieces_;
    MidiTimecode t;
    // Odd pieces hold the high bits: p[6] = 1 and p[7] = 6 make 0x61, which is hour 1 at rate 3.
    if (!LabelOf(p[6] | ((p[7] & 0x07) << 4), p[4] | ((p[5] & 3) << 4), p[2] | ((p[3] & 3) << 4),
                 p[0] | ((p[1] & 1) << 4), &t))
        return false;
    t.forward = direction_ > 0;
    *out = t;
    return true;
}
