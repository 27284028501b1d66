// Where a timecode source's thread leaves what it received and the frame loop
// takes the newest with one short lock: no allocation, no waiting. A source of
// any kind (Art-Net, LTC, later MIDI timecode) posts here and nothing else.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/SteadyClock.h"
#include "timecode/Timecode.h"

struct TimecodeReading {
    TimecodeLabel label;
    TimecodeRate rate = TimecodeRate::Ebu25;
    // SteadySeconds() at the moment the label's frame began, as near as the
    // source can tell (an LTC frame is decoded one frame after it began).
    double at = 0.0;
};

struct TimecodeLatest {
    std::uint64_t number = 0;  // readings taken so far; 0: none yet
    TimecodeReading reading;
    // Frames received in a row, each one frame from the one before (1: alone).
    int run = 0;
    // +1 while the labels count up, -1 while they count down (LTC played backwards).
    int direction = 1;
    std::uint64_t dropped = 0;
    const char* lastDropped = nullptr;  // a static text
    double perSecond = 0.0;             // readings a second, over the last second
};

class TimecodeMailbox {
public:
    // A reading further than this from the one before starts a new run.
    static constexpr double kRunGapFrames = 4.0;

    void Post(const TimecodeReading& reading);
    // A packet or frame that was meant as timecode but is not one.
    void Drop(const char* reason);
    TimecodeLatest Latest();
    // Forgets everything: a new source starts from nothing.
    void Clear();

private:
    std::mutex lock_;
    TimecodeLatest latest_;
    double rateSince_ = 0.0;
    std::uint64_t rateFrom_ = 0;
};
