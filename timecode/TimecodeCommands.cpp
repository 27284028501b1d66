#include "timecode/TimecodeCommands.h"

#include <cmath>

HostCommand TimecodeCommand(const TimecodeSettings& s) {
    HostCommand c;
    c.kind = CommandKind::SetTimecode;
    c.text = s.source;
    char offset[16];
    FormatTimecode(s.chase.offset, TimecodeRate::Smpte30, offset, sizeof offset);
    c.id = offset;
    c.numbers[0] = s.chase.freewheelFrames;
    c.numbers[1] = s.chase.expectedRate;
    return c;
}

bool SettingsOfTimecodeCommand(const HostCommand& c, TimecodeSettings* settings, std::string* reason) {
    TimecodeSettings s;
    s.source = c.text;
    if (!c.id.empty() && !ParseTimecode(c.id.c_str(), &s.chase.offset)) {
        *reason = "\"" + c.id.substr(0, 32) + "\" is not an offset (HH:MM:SS:FF)";
        return false;
    }
    const double freewheel = c.numbers[0];
    if (!(freewheel >= TimecodeChase::kMinFreewheel && freewheel <= TimecodeChase::kMaxFreewheel) ||
        freewheel != std::floor(freewheel)) {
        *reason = "the freewheel is a whole number of frames from 1 to 250";
        return false;
    }
    s.chase.freewheelFrames = static_cast<int>(freewheel);
    s.chase.expectedRate = c.numbers[1];
    std::string detail;
    if (TimecodeSettingsProblem(s, &detail)) {
        *reason = detail;
        return false;
    }
    *settings = s;
    return true;
}
