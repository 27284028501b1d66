// SMPTE timecode as a label (hours, minutes, seconds, frames) at one of the
// four rates Art-Net and LTC carry, and the arithmetic between labels, frame
// counts and seconds. 29.97 is always drop-frame here: its labels skip frames
// 0 and 1 at the start of every minute but each tenth, so a label's frame
// count is not hours·3600·30 + ..., and its real time is count × 1001/30000.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TimecodeRate : std::uint8_t {
    Film24 = 0,    // 24 frames a second
    Ebu25 = 1,     // 25
    DropFrame = 2, // 29.97, drop-frame
    Smpte30 = 3,   // 30
};

struct TimecodeLabel {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
};
bool operator==(const TimecodeLabel& a, const TimecodeLabel& b);
inline bool operator!=(const TimecodeLabel& a, const TimecodeLabel& b) { return !(a == b); }

// The frame numbers a second's labels run through: 24, 25, 30 and 30.
int LabelFramesPerSecond(TimecodeRate rate);
// Real frames a second: 24, 25, 30000/1001 and 30.
double FramesPerSecond(TimecodeRate rate);
double FrameSeconds(TimecodeRate rate);
// "24", "25", "29.97 DF", "30".
const char* TimecodeRateName(TimecodeRate rate);
// The rate with that many frames a second (24, 25, 29.97, 30); false for any other.
bool RateOfFramesPerSecond(double fps, TimecodeRate* rate);

// Null when the label exists at the rate, else why not: a field out of range,
// or a drop-frame number that is skipped.
const char* LabelProblem(const TimecodeLabel& label, TimecodeRate rate);
// Frames from 00:00:00:00 to an existing label.
std::int64_t FrameCount(const TimecodeLabel& label, TimecodeRate rate);
// The label of a frame count (wrapping at 24 hours).
TimecodeLabel LabelOfCount(std::int64_t count, TimecodeRate rate);
// A day of frames at the rate.
std::int64_t FramesPerDay(TimecodeRate rate);
// Seconds from 00:00:00:00 to the label.
double LabelSeconds(const TimecodeLabel& label, TimecodeRate rate);

// "HH:MM:SS:FF", with ';' before the frames for drop-frame; `out` holds 12 bytes.
void FormatTimecode(const TimecodeLabel& label, TimecodeRate rate, char* out, std::size_t size);
// Reads "HH:MM:SS:FF" (';' or ':' before the frames; hours 0-23, minutes and
// seconds 0-59, frames 0-29, each one or two digits); false for anything
// else. Whether the frames exist at a rate is LabelProblem's business.
bool ParseTimecode(const char* text, TimecodeLabel* label);
