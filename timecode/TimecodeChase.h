// The block clock following received timecode: plain arithmetic on the
// newest reading and the time now, so every rule is a test away.
//
// Received time is the label's time minus the offset (never below 0). The
// first reading sets the clock; between readings the clock runs on at real
// time (backwards while the labels count down), pulled a little towards the
// received time each frame so two clocks a hair apart never drift into a
// jump. Off by more than a frame, the next frame shows the received time and
// passes the difference as its delta, as the transport's jumps do. Two
// readings in a row lock it; when readings stop it runs on for the freewheel
// time and then holds until they come back.
#pragma once

#include "timecode/TimecodeMailbox.h"
#include "transport/Transport.h"

struct TimecodeChaseSettings {
    TimecodeLabel offset;
    int freewheelFrames = 10;  // 1 to 250
    // The rate the show runs at (24, 25, 29.97, 30), or 0 for none: a received rate that differs is said.
    double expectedRate = 0.0;
};
bool operator==(const TimecodeChaseSettings& a, const TimecodeChaseSettings& b);

enum class ChaseState { Waiting, Unlocked, Locked, Freewheel, Lost };
// "waiting", "unlocked", "locked", "freewheel", "lost".
const char* ChaseStateName(ChaseState state);

class TimecodeChase {
public:
    static constexpr int kMinFreewheel = 1;
    static constexpr int kMaxFreewheel = 250;
    // How much of the distance to the received time a frame makes up.
    static constexpr double kPull = 0.1;

    void SetSettings(const TimecodeChaseSettings& settings);
    const TimecodeChaseSettings& Settings() const { return settings_; }
    // Waiting again, as if nothing had been received.
    void Restart();

    // The frame's step: `clock` is where the host's clock stands, `now` is SteadySeconds().
    ClockStep Frame(double clock, double now, const TimecodeLatest& latest);

    ChaseState State() const { return state_; }
    // The received time the last frame aimed at (before the pull), in the block clock's seconds.
    double Target() const { return target_; }
    // Whether a rate is expected and the one received differs.
    bool RateDiffers(TimecodeRate received) const;
    // The received label's time minus the offset, in seconds (never below 0).
    double ReceivedSeconds(const TimecodeReading& reading) const;

private:
    TimecodeChaseSettings settings_;
    ChaseState state_ = ChaseState::Waiting;
    std::uint64_t seen_ = 0;  // the reading number the last frame used
    double lastNow_ = 0.0;
    bool ran_ = false;  // a frame has run since the last restart
    double target_ = 0.0;
};
