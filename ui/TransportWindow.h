// View > "Transport" (F5): play, pause, step, rewind, the time, a scrub
// slider, speed, loop points and the fixed step; and the keys that drive the
// same transport while no widget wants the keyboard.
#pragma once

#include <vector>

#include "ui/TimecodeSection.h"

class BlockInstance;
class CommandQueue;
class TimecodeInput;
class Transport;

class TransportWindow {
public:
    // `shownTime` is the time the last frame showed. What the window changes
    // it posts as commands; the clock takes them at the next frame's start.
    // While the clock chases timecode, play, steps, the time and the scrub are greyed.
    void Draw(bool* open, const Transport& transport, double shownTime, const std::vector<BlockInstance*>& instances,
              const TimecodeInput& timecode, CommandQueue& commands);
    // Space, `.`, `,` and Home, taken only when Dear ImGui does not want the
    // keyboard and the clock does not chase timecode.
    static void TakeKeys(const Transport& transport, bool chasing, CommandQueue& commands);

private:
    double typedTime_ = 0.0;
    bool editingTime_ = false;
    int rateChoice_ = -1;  // the fixed-step combo's entry; -1 until first drawn
    TimecodeSection timecode_;
};

// The scrub slider's end: the longest block duration a loaded block reports, else 60 s.
double ScrubRangeEnd(const std::vector<BlockInstance*>& instances);
