/*
 * Turns the newest reading and the time now into one clock step per call of Frame. The reading is
 * carried forward to now to give a target, the clock is run on by the time since the last call,
 * and the gap between the two decides between a jump and a gentle pull. What lasts between calls
 * is the state, the last reading number used and the time of the last call; Restart resets these
 * so that the next reading counts as the first.
 */
#include "timecode/TimecodeChase.h"

#include <algorithm>
#include <cmath>

bool operator==(const TimecodeChaseSettings& a, const TimecodeChaseSettings& b) {
    return a.offset == b.offset && a.freewheelFrames == b.freewheelFrames && a.expectedRate == b.expectedRate;
}

const char* ChaseStateName(ChaseState state) {
    switch (state) {
        case ChaseState::Waiting: return "waiting";
        case ChaseState::Unlocked: return "unlocked";
        case ChaseState::Locked: return "locked";
        case ChaseState::Freewheel: return "freewheel";
        default: return "lost";
    }
}

void TimecodeChase::SetSettings(const TimecodeChaseSettings& settings) {
    settings_ = settings;
    settings_.freewheelFrames = std::clamp(settings.freewheelFrames, kMinFreewheel, kMaxFreewheel);
}

void TimecodeChase::Restart() {
    state_ = ChaseState::Waiting;
    seen_ = 0;
    ran_ = false;
}

bool TimecodeChase::RateDiffers(TimecodeRate received) const {
    // The margin lets 30000/1001 (29.97003) match an expected 29.97, yet still tells 30 from it,
    // 0.03 away.
    return settings_.expectedRate > 0.0 && std::fabs(FramesPerSecond(received) - settings_.expectedRate) > 0.01;
}

double TimecodeChase::ReceivedSeconds(const TimecodeReading& r) const {
    // The offset's frames count at the received rate; a label the rate skips counts as the next one.
    TimecodeLabel offset = settings_.offset;
    // An offset may hold frame numbers up to 29; at 24 a second, 29 is lowered to 23.
    offset.frames = std::min(offset.frames, LabelFramesPerSecond(r.rate) - 1);
    const std::int64_t frames = FrameCount(r.label, r.rate) - FrameCount(offset, r.rate);
    return frames > 0 ? static_cast<double>(frames) * FrameSeconds(r.rate) : 0.0;
}

ClockStep TimecodeChase::Frame(double clock, double now, const TimecodeLatest& latest) {
    // No time has passed on the first call after a restart, nor if `now` steps back.
    const double elapsed = ran_ ? std::max(0.0, now - lastNow_) : 0.0;
    ran_ = true;
    lastNow_ = now;
    const ClockStep hold{clock, 0.0, clock};
    if (latest.number == 0) {
        state_ = ChaseState::Waiting;
        return hold;
    }
    const TimecodeReading& r = latest.reading;
    const double frame = FrameSeconds(r.rate);
    const double since = std::max(0.0, now - r.at);
    const bool fresh = latest.number != seen_;
    const bool first = seen_ == 0;
    seen_ = latest.number;
    // Only a reading already used can run out, so a late new one still gets its step. With 10
    // frames at 25 a second, the clock holds once the reading is more than 0.4 s old.
    if (!fresh && since > settings_.freewheelFrames * frame) {
        state_ = ChaseState::Lost;
        return hold;
    }
    // Taken before the state is overwritten below: the first reading after a loss makes the clock
    // jump, however small the gap.
    const bool wasLost = state_ == ChaseState::Lost;
    if (since > 2.0 * frame) state_ = ChaseState::Freewheel;
    else state_ = latest.run >= 2 ? ChaseState::Locked : ChaseState::Unlocked;
    // A lone reading says nothing of direction, so it is taken as counting up.
    const double direction = latest.run >= 2 ? latest.direction : 1.0;
    target_ = std::max(0.0, ReceivedSeconds(r) + direction * since);
    const double runOn = clock + direction * elapsed;
    const double off = target_ - runOn;
    ClockStep step;
    if (first || wasLost || std::fabs(off) > frame) {
        step.time = target_;
    } else {
        // Never more than half a frame's run, so a clock running on keeps its direction.
        const double most = 0.5 * elapsed;
        // With a gap of 0.02 s the pull is 0.002 s. When no time has passed the limit is 0 and the
        // clock stays put.
        step.time = runOn + std::clamp(off * kPull, -most, most);
    }
    // Labels counting down would otherwise run the clock below zero.
    step.time = std::max(0.0, step.time);
    step.delta = step.time - clock;
    step.next = step.time;
    return step;
}
