#include "midi/ControllerPairs.h"

bool ControllerPairs::Take(const MidiMessage& m, std::uint8_t* controller, std::uint16_t* value) {
    if (m.kind != MidiKind::ControlChange || m.number >= 64 || m.channel > 15) return false;
    const int pair = m.number & 31;
    (m.number < 32 ? upper_ : lower_)[m.channel][pair] = static_cast<std::uint8_t>(m.value & 0x7F);
    *controller = static_cast<std::uint8_t>(pair);
    *value = static_cast<std::uint16_t>((upper_[m.channel][pair] << 7) | lower_[m.channel][pair]);
    return true;
}
