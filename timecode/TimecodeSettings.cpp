/*
 * Reads source texts and judges settings as a whole. TimecodeSettingsProblem runs
 * ReadTimecodeSource for the source, then checks the freewheel and the rate, stopping at the first
 * problem.
 */
#include "timecode/TimecodeSettings.h"

bool operator==(const TimecodeSettings& a, const TimecodeSettings& b) { return a.source == b.source && a.chase == b.chase; }

bool ReadTimecodeSource(const std::string& text, TimecodeSourceKind* kind, std::string* device, std::string* reason) {
    // Cleared up front, so a reused string never keeps an earlier device name, whatever the
    // outcome.
    device->clear();
    if (text.empty()) {
        *kind = TimecodeSourceKind::Off;
        return true;
    }
    if (text == "artnet") {
        *kind = TimecodeSourceKind::ArtNet;
        return true;
    }
    if (text == "ltc") {
        *kind = TimecodeSourceKind::Ltc;
        return true;
    }
    // The name has 1 to 255 characters, so "ltc:" alone is refused rather than read as the default
    // device.
    if (text.compare(0, 4, "ltc:") == 0 && text.size() > 4 && text.size() <= 4 + 255) {
        *kind = TimecodeSourceKind::Ltc;
        *device = text.substr(4);
        return true;
    }
    *reason = "\"" + text.substr(0, 64) + "\" is not a timecode source (artnet, ltc or ltc:DEVICE)";
    return false;
}

const char* TimecodeSettingsProblem(const TimecodeSettings& s, std::string* detail) {
    TimecodeSourceKind kind;
    std::string device;
    // The returned word names the setting at fault, while `detail` gets the sentence to show.
    if (!ReadTimecodeSource(s.source, &kind, &device, detail)) return "source";
    if (s.chase.freewheelFrames < TimecodeChase::kMinFreewheel || s.chase.freewheelFrames > TimecodeChase::kMaxFreewheel) {
        *detail = "the freewheel is 1 to 250 frames";
        return "freewheel";
    }
    TimecodeRate rate;
    // Zero skips the lookup, which would refuse it; the rate found is not used.
    if (s.chase.expectedRate != 0.0 && !RateOfFramesPerSecond(s.chase.expectedRate, &rate)) {
        *detail = "an expected rate is 24, 25, 29.97 or 30 (0 for none)";
        return "rate";
    }
    return nullptr;
}
