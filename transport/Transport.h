// The author's control over the block clock: play and pause, steps, jumps,
// speed, loop points and a fixed step. Plain arithmetic with no window or
// device, so every rule can be checked by a test.
//
// Untouched (playing, speed 1, no fixed step, no loop), a frame shows the
// clock and passes the frame's measured duration, and the clock then moves
// on by that duration: the clock as it always ran.
#pragma once

#include <cstdint>

struct TransportSettings {
    double fixedRate = 0.0;  // frames a second; 0: the measured frame rate drives the clock
    double speed = 1.0;      // -4 to 4
    bool loop = false;       // between loopIn and loopOut, when loopOut > loopIn
    double loopIn = 0.0;
    double loopOut = 0.0;
};

bool operator==(const TransportSettings& a, const TransportSettings& b);
inline bool operator!=(const TransportSettings& a, const TransportSettings& b) { return !(a == b); }

// What one frame hands every instance (MorvaneSetTime), and where the clock
// stands for the next frame.
struct ClockStep {
    double time = 0.0;
    double delta = 0.0;
    double next = 0.0;
};

class Transport {
public:
    static constexpr double kMinSpeed = -4.0;
    static constexpr double kMaxSpeed = 4.0;
    static constexpr double kMaxRate = 1000.0;
    static constexpr double kDefaultStep = 1.0 / 60.0;

    // The frame's step, from the clock as the host holds it. A clock changed
    // from outside since the last frame is taken as it is.
    ClockStep Frame(double clock, double measuredDelta);

    bool Playing() const { return playing_; }
    void Play() { playing_ = true; }
    void Pause() { playing_ = false; }
    void TogglePlay() { playing_ = !playing_; }
    // One frame of the fixed rate (1/60 s without one) forward or back; pauses.
    void Step(int direction);
    // The next frame shows `time` (never below 0) and passes the jump as its delta.
    void Seek(double time);
    void Rewind() { Seek(0.0); }

    const TransportSettings& Settings() const { return settings_; }
    // Out-of-range values are brought into range; the fixed step counts anew from the current time.
    void SetSettings(const TransportSettings& settings);
    double StepLength() const;
    // The time the next frame shows.
    double Now() const { return pending_ ? target_ : expected_; }
    // Whether the clock last went back: blocks that keep state cannot follow.
    bool WentBack() const { return wentBack_; }

private:
    TransportSettings settings_;
    bool playing_ = true;
    bool pending_ = false;  // a jump waits for the next frame
    double target_ = 0.0;
    // A step passes its length as the delta exactly, not a difference of two times.
    bool stepping_ = false;
    double stepDelta_ = 0.0;
    double lastShown_ = 0.0;
    double expected_ = 0.0;  // the clock as the last frame left it
    // A fixed step counts frames from an anchor, so frame n is anchor + n / rate
    // exactly instead of a sum that drifts.
    double anchor_ = 0.0;
    std::int64_t steps_ = 0;
    bool wentBack_ = false;
    bool LoopActive() const { return settings_.loop && settings_.loopOut > settings_.loopIn; }
};
