/*
 * Works out for a frame the time to show, the delta to pass and where the clock goes next. Seek,
 * Step and a loop crossing do not move the clock themselves: they leave a target that the next
 * Frame call takes up. Frame remembers the clock it handed out, and a different one coming back
 * restarts the fixed-step count from there.
 */
#include "transport/Transport.h"

#include <algorithm>
#include <cmath>

bool operator==(const TransportSettings& a, const TransportSettings& b) {
    return a.fixedRate == b.fixedRate && a.speed == b.speed && a.loop == b.loop && a.loopIn == b.loopIn &&
           a.loopOut == b.loopOut;
}

namespace {
double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }
}  // namespace

void Transport::SetSettings(const TransportSettings& wanted) {
    TransportSettings s = wanted;
    // Non-finite values are replaced first, since std::clamp would let a NaN through.
    s.fixedRate = Finite(s.fixedRate, 0.0);
    s.fixedRate = s.fixedRate > 0.0 ? std::min(s.fixedRate, kMaxRate) : 0.0;
    s.speed = std::clamp(Finite(s.speed, 1.0), kMinSpeed, kMaxSpeed);
    s.loopIn = std::max(0.0, Finite(s.loopIn, 0.0));
    s.loopOut = std::max(0.0, Finite(s.loopOut, 0.0));
    settings_ = s;
    // Steps counted at the old rate must not be rescaled: 100 steps at 50 a second are 2 s, but at
    // 100 a second only 1 s.
    anchor_ = expected_;
    steps_ = 0;
}

double Transport::StepLength() const { return settings_.fixedRate > 0.0 ? 1.0 / settings_.fixedRate : kDefaultStep; }

void Transport::Step(int direction) {
    playing_ = false;
    const double step = direction < 0 ? -StepLength() : StepLength();
    const double from = Now();
    Seek(from + step);
    // A step back from near 0 stops at 0: then the delta is the distance.
    stepping_ = target_ == from + step;
    stepDelta_ = step;
}

void Transport::Seek(double time) {
    pending_ = true;
    stepping_ = false;
    target_ = std::max(0.0, Finite(time, 0.0));
}

ClockStep Transport::Frame(double clock, double measuredDelta) {
    ClockStep step;
    if (clock != expected_) {
        anchor_ = clock;
        steps_ = 0;
    }
    step.time = clock;
    const double rate = settings_.fixedRate;
    const double advance = rate > 0.0 ? settings_.speed / rate : measuredDelta * settings_.speed;
    if (pending_) {
        pending_ = false;
        step.time = target_;
        // The exact step length holds only if the clock stood still. With 1.00 shown and 1.02
        // expected, a 0.02 step lands on 1.04, and the delta is 0.04.
        step.delta = stepping_ && lastShown_ == expected_ ? stepDelta_ : target_ - lastShown_;
        stepping_ = false;
        wentBack_ = step.delta < 0.0;
        anchor_ = target_;
        steps_ = 0;
    } else {
        step.delta = playing_ ? advance : 0.0;
        if (playing_ && advance != 0.0) wentBack_ = advance < 0.0;
    }
    step.next = step.time;
    if (playing_) {
        // From anchor 0 at rate 50 and speed 2, the third frame gives 3 * 2 / 50 = 0.12.
        step.next = rate > 0.0 ? anchor_ + static_cast<double>(++steps_) * settings_.speed / rate : step.time + advance;
        if (LoopActive()) {
            const double length = settings_.loopOut - settings_.loopIn;
            // Crossing an end is a jump: the next frame passes it as its delta.
            if (settings_.speed > 0.0 && step.next >= settings_.loopOut)
                Seek(settings_.loopIn + std::fmod(step.next - settings_.loopOut, length));
            else if (settings_.speed < 0.0 && step.next < settings_.loopIn)
                Seek(settings_.loopOut - std::fmod(settings_.loopIn - step.next, length));
        } else if (step.next < 0.0) {
            // Played backwards to the start: it stops there.
            step.next = 0.0;
            playing_ = false;
        }
    }
    lastShown_ = step.time;
    expected_ = step.next;
    return step;
}
