// What chase is set to: the source ("artnet", "ltc" for the default capture
// device, "ltc:NAME"; empty: off) and the chase's offset, freewheel and
// expected rate. The command line, sessions and the Transport window all
// speak these texts.
#pragma once

#include <string>

#include "timecode/TimecodeChase.h"

struct TimecodeSettings {
    std::string source;
    TimecodeChaseSettings chase;
};
bool operator==(const TimecodeSettings& a, const TimecodeSettings& b);
inline bool operator!=(const TimecodeSettings& a, const TimecodeSettings& b) { return !(a == b); }

enum class TimecodeSourceKind { Off, ArtNet, Ltc };

// The kind a source text names and, for LTC, the device (empty: the
// default). False with `reason` for a text that names none.
bool ReadTimecodeSource(const std::string& text, TimecodeSourceKind* kind, std::string* device, std::string* reason);

// Null when the settings can be used, else why not (the freewheel from 1 to
// 250 frames, a rate of 0, 24, 25, 29.97 or 30, the source as above).
const char* TimecodeSettingsProblem(const TimecodeSettings& settings, std::string* detail);
