// 14-bit controllers: controller n (0 to 31) carries the upper seven bits and
// controller n + 32 the lower seven. A surface may send either first, and
// may send only the upper half when its fader moves coarsely: the value is
// always the two halves last received, put together.
#pragma once

#include <cstdint>

#include "midi/MidiReader.h"

class ControllerPairs {
public:
    // For a control change of either half: true, with the pair's controller
    // (0 to 31) and its value 0 to 16383. False for any other message.
    bool Take(const MidiMessage& message, std::uint8_t* controller, std::uint16_t* value);

private:
    std::uint8_t upper_[16][32] = {};
    std::uint8_t lower_[16][32] = {};
};
