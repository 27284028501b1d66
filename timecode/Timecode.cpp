/*
 * Converts between labels, running frame counts and seconds, with the frame count as the common
 * ground: LabelSeconds goes through FrameCount, and LabelOfCount undoes FrameCount. Drop-frame is
 * worked out on a nominal 30-a-second count, from which the skipped numbers are subtracted one way
 * and added back the other. The functions share no state. FrameCount takes a label as it stands,
 * so one from outside goes through LabelProblem first if it must exist at the rate.
 */
#include "timecode/Timecode.h"

#include <cstdio>

bool operator==(const TimecodeLabel& a, const TimecodeLabel& b) {
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames;
}

int LabelFramesPerSecond(TimecodeRate rate) {
    switch (rate) {
        case TimecodeRate::Film24: return 24;
        case TimecodeRate::Ebu25: return 25;
        default: return 30;
    }
}

double FramesPerSecond(TimecodeRate rate) { return rate == TimecodeRate::DropFrame ? 30000.0 / 1001.0 : LabelFramesPerSecond(rate); }

double FrameSeconds(TimecodeRate rate) { return rate == TimecodeRate::DropFrame ? 1001.0 / 30000.0 : 1.0 / LabelFramesPerSecond(rate); }

const char* TimecodeRateName(TimecodeRate rate) {
    switch (rate) {
        case TimecodeRate::Film24: return "24";
        case TimecodeRate::Ebu25: return "25";
        case TimecodeRate::DropFrame: return "29.97 DF";
        default: return "30";
    }
}

bool RateOfFramesPerSecond(double fps, TimecodeRate* rate) {
    // Exact comparison: 29.97 has to be given as that literal, and 30000.0 / 1001.0 is refused. On
    // false `*rate` is left untouched.
    if (fps == 24.0) *rate = TimecodeRate::Film24;
    else if (fps == 25.0) *rate = TimecodeRate::Ebu25;
    else if (fps == 29.97) *rate = TimecodeRate::DropFrame;
    else if (fps == 30.0) *rate = TimecodeRate::Smpte30;
    else return false;
    return true;
}

namespace {
// Drop-frame skips two numbers a minute, but not in minutes 0, 10, 20, ...
constexpr std::int64_t kDropFrameMinute = 60 * 30 - 2;
// The tenth minute keeps its two numbers: 10 * 1798 + 2 = 17982 frames.
constexpr std::int64_t kDropFrameTenMinutes = 10 * kDropFrameMinute + 2;
}  // namespace

const char* LabelProblem(const TimecodeLabel& l, TimecodeRate rate) {
    if (l.hours < 0 || l.hours > 23) return "hours past 23";
    if (l.minutes < 0 || l.minutes > 59) return "minutes past 59";
    if (l.seconds < 0 || l.seconds > 59) return "seconds past 59";
    if (l.frames < 0 || l.frames >= LabelFramesPerSecond(rate)) return "frames past the rate's last";
    // 00:01:00:00 and 00:01:00:01 are refused, while 00:10:00:00 exists.
    if (rate == TimecodeRate::DropFrame && l.seconds == 0 && l.frames < 2 && l.minutes % 10 != 0)
        return "a drop-frame number that is skipped";
    return nullptr;
}

std::int64_t FrameCount(const TimecodeLabel& l, TimecodeRate rate) {
    const std::int64_t fps = LabelFramesPerSecond(rate);
    const std::int64_t nominal = ((static_cast<std::int64_t>(l.hours) * 60 + l.minutes) * 60 + l.seconds) * fps + l.frames;
    if (rate != TimecodeRate::DropFrame) return nominal;
    const std::int64_t minutes = static_cast<std::int64_t>(l.hours) * 60 + l.minutes;
    // Two numbers for each minute begun, less the tenth ones. 00:01:00:02 is nominally 1802 and
    // counts as 1800; 01:00:00:00 loses 2 * (60 - 6) = 108 and counts as 107892.
    return nominal - 2 * (minutes - minutes / 10);
}

std::int64_t FramesPerDay(TimecodeRate rate) {
    return rate == TimecodeRate::DropFrame ? 144 * kDropFrameTenMinutes : 86400LL * LabelFramesPerSecond(rate);
}

TimecodeLabel LabelOfCount(std::int64_t count, TimecodeRate rate) {
    const std::int64_t day = FramesPerDay(rate);
    count %= day;
    // The remainder keeps the sign of a negative count, so -1 becomes the day's last frame,
    // 23:59:59:29 at 30.
    if (count < 0) count += day;
    const std::int64_t fps = LabelFramesPerSecond(rate);
    if (rate == TimecodeRate::DropFrame) {
        // Back to the nominal count by adding the numbers skipped before this frame.
        const std::int64_t tens = count / kDropFrameTenMinutes;
        const std::int64_t rest = count % kDropFrameTenMinutes;
        // Each full ten minutes skipped 18 numbers. Within the ten, the first minute has 1800
        // frames and the others 1798, hence the shift by 2: rest 1799 adds nothing (00:00:59:29),
        // rest 1800 adds 2 and gives 00:01:00:02.
        const std::int64_t skipped = 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / kDropFrameMinute));
        count += skipped;
    }
    TimecodeLabel l;
    l.frames = static_cast<int>(count % fps);
    count /= fps;
    l.seconds = static_cast<int>(count % 60);
    count /= 60;
    l.minutes = static_cast<int>(count % 60);
    l.hours = static_cast<int>(count / 60);
    return l;
}

double LabelSeconds(const TimecodeLabel& label, TimecodeRate rate) {
    return static_cast<double>(FrameCount(label, rate)) * FrameSeconds(rate);
}

void FormatTimecode(const TimecodeLabel& l, TimecodeRate rate, char* out, std::size_t size) {
    std::snprintf(out, size, "%02d:%02d:%02d%c%02d", l.hours, l.minutes, l.seconds,
                  rate == TimecodeRate::DropFrame ? ';' : ':', l.frames);
}

namespace {
// One or two digits; `*text` moves past them.
bool Field(const char** text, int most, int* value) {
    const char* p = *text;
    if (*p < '0' || *p > '9') return false;
    int v = *p++ - '0';
    // A third digit is left unread, so the caller's check for a separator or the end fails on it.
    if (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    if (v > most) return false;
    *value = v;
    *text = p;
    return true;
}
}  // namespace

bool ParseTimecode(const char* text, TimecodeLabel* label) {
    if (!text) return false;
    TimecodeLabel l;
    const char* p = text;
    // Field has to succeed before `p` is read and moved past the colon. The fields gather in a
    // local label, so `*label` changes only when the whole text fits.
    if (!Field(&p, 23, &l.hours) || *p++ != ':') return false;
    if (!Field(&p, 59, &l.minutes) || *p++ != ':') return false;
    if (!Field(&p, 59, &l.seconds) || (*p != ':' && *p != ';')) return false;
    ++p;
    // 29 is the highest frame number at any of the rates, and text left after it makes the whole
    // string fail.
    if (!Field(&p, 29, &l.frames) || *p != '\0') return false;
    *label = l;
    return true;
}
