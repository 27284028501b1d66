// A DMX channel that fires cues, as a desk's playback picks them: when the
// channel's value changes to n, cue n fires (0 fires nothing). The channel is
// read at the start of each frame from the universe's newest frame; a cue it
// picks is posted as a command, as every trigger's is.
#pragma once

#include <cstdint>

#include "dmx/DmxPackets.h"
#include "dmx/DmxUniverseId.h"

class CommandQueue;
class DmxInput;

struct CueTriggerSettings {
    bool on = false;
    DmxUniverseId universe;
    int channel = 1;  // 1 to 512
};

class CueDmxTrigger {
public:
    const CueTriggerSettings& Settings() const { return settings_; }
    void Set(const CueTriggerSettings& settings);
    // Allocates nothing unless the value changed to a cue's number.
    void Check(DmxInput& dmx, CommandQueue& commands);
    int LastValue() const { return last_; }

private:
    CueTriggerSettings settings_;
    std::uint64_t frameNumber_ = 0;
    int last_ = -1;  // -1: no frame seen since it was set
    std::uint8_t values_[kDmxSlots] = {};
};
