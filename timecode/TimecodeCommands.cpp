/*
 * Carries the settings to a SetTimecode command and back, with the offset as text. The way back
 * checks everything on a local copy, so the caller's settings change only on success.
 */
#include "timecode/TimecodeCommands.h"

#include <cmath>

HostCommand TimecodeCommand(const TimecodeSettings& s) {
    char offset[16];
    // The offset has no rate of its own; naming the 30 rate just gives it ':' before the frames.
    FormatTimecode(s.chase.offset, TimecodeRate::Smpte30, offset, sizeof offset);
    return Cmd::SetTimecode{s.source, offset, static_cast<double>(s.chase.freewheelFrames), s.chase.expectedRate};
}

bool SettingsOfTimecodeCommand(const Cmd::SetTimecode& c, TimecodeSettings* settings, std::string* reason) {
    TimecodeSettings s;
    s.source = c.source;
    if (!c.offset.empty() && !ParseTimecode(c.offset.c_str(), &s.chase.offset)) {
        *reason = "\"" + c.offset.substr(0, 32) + "\" is not an offset (HH:MM:SS:FF)";
        return false;
    }
    const double freewheel = c.freewheel;
    // Written as a negated range so that NaN fails too, before the cast to int below.
    if (!(freewheel >= TimecodeChase::kMinFreewheel && freewheel <= TimecodeChase::kMaxFreewheel) ||
        freewheel != std::floor(freewheel)) {
        *reason = "the freewheel is a whole number of frames from 1 to 250";
        return false;
    }
    s.chase.freewheelFrames = static_cast<int>(freewheel);
    s.chase.expectedRate = c.rate;
    std::string detail;
    // The source text and the expected rate are judged here.
    if (TimecodeSettingsProblem(s, &detail)) {
        *reason = detail;
        return false;
    }
    *settings = s;
    return true;
}
