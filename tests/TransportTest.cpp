// The transport's arithmetic: what each frame shows and passes, and where the
// clock goes next, for every control.
#include <gtest/gtest.h>

#include <vector>

#include "transport/Transport.h"

namespace {
// Runs `n` frames the way the host does: show, then move the clock on.
std::vector<ClockStep> Frames(Transport& transport, double* clock, int n, double measured = 0.02) {
    std::vector<ClockStep> steps;
    for (int i = 0; i < n; ++i) {
        // The clock is carried through the pointer, so a later call with the same clock goes on
        // where this one stopped. After n frames it holds the time of the frame that has not been
        // shown yet.
        steps.push_back(transport.Frame(*clock, measured));
        *clock = steps.back().next;
    }
    return steps;
}

// Settings other than these two keep their defaults.
TransportSettings Fixed(double rate, double speed = 1.0) {
    TransportSettings s;
    s.fixedRate = rate;
    s.speed = speed;
    return s;
}
}  // namespace

TEST(Transport, UntouchedItRunsOnTheMeasuredFrameDuration) {
    Transport transport;
    double clock = 0.0;
    const std::vector<ClockStep> steps = Frames(transport, &clock, 3, 0.025);
    EXPECT_EQ(steps[0].time, 0.0);
    EXPECT_EQ(steps[0].delta, 0.025);
    EXPECT_EQ(steps[1].time, 0.025);
    EXPECT_EQ(steps[2].time, 0.05);
    EXPECT_FALSE(transport.WentBack());
}

TEST(Transport, PausedEveryFrameShowsOneTimeWithDeltaZero) {
    Transport transport;
    double clock = 0.0;
    Frames(transport, &clock, 2, 0.02);
    transport.Pause();
    for (const ClockStep& step : Frames(transport, &clock, 5, 0.02)) {
        // Two frames of 0.02 s showed 0.0 and 0.02 and left the clock at 0.04. Pausing holds that
        // next time, not the one last shown.
        EXPECT_EQ(step.time, 0.04);
        EXPECT_EQ(step.delta, 0.0);
    }
    transport.Play();
    EXPECT_EQ(Frames(transport, &clock, 1, 0.02)[0].delta, 0.02);
}

TEST(Transport, FixedStepFramesAreExactlyFrameOverRate) {
    for (const double rate : {24.0, 25.0, 30.0, 60.0, 120.0, 29.97}) {
        Transport transport;
        transport.SetSettings(Fixed(rate));
        double clock = 0.0;
        // The measured rate does not matter; frame k is k / rate to the last bit.
        const std::vector<ClockStep> steps = Frames(transport, &clock, 1000, 0.123);
        // The comparison is exact, so a clock that added up rounded steps of 1 / rate would fail
        // here as the errors gathered over a thousand frames.
        for (int k = 0; k < 1000; ++k) ASSERT_EQ(steps[static_cast<std::size_t>(k)].time, k / rate) << rate << " " << k;
        EXPECT_EQ(steps[5].delta, 1.0 / rate);
    }
}

TEST(Transport, StepsMoveByOneFrameAndPassTheStep) {
    struct Case {
        double rate;
        double step;
    } cases[] = {{0.0, 1.0 / 60.0}, {25.0, 1.0 / 25.0}, {24.0, 1.0 / 24.0}};
    for (const Case& c : cases) {
        Transport transport;
        transport.SetSettings(Fixed(c.rate));
        double clock = 0.0;
        Frames(transport, &clock, 1);
        transport.Pause();
        // At rate 25 the first frame shows 0 and this one, paused, 0.04. The step forward then
        // shows 0.08 with delta 0.04, and the step back 0.04 with delta -0.04.
        const double before = Frames(transport, &clock, 1)[0].time;
        transport.Step(+1);
        ClockStep step = Frames(transport, &clock, 1)[0];
        EXPECT_DOUBLE_EQ(step.time, before + c.step);
        EXPECT_EQ(step.delta, c.step) << "exactly the step, not a difference of two times";
        EXPECT_EQ(Frames(transport, &clock, 1)[0].delta, 0.0) << "a step leaves the transport paused";
        transport.Step(-1);
        step = Frames(transport, &clock, 1)[0];
        EXPECT_DOUBLE_EQ(step.time, before);
        EXPECT_EQ(step.delta, -c.step);
        EXPECT_TRUE(transport.WentBack());
    }
}

TEST(Transport, JumpsPassTheDistanceAndNeverGoBelowZero) {
    Transport transport;
    double clock = 0.0;
    Frames(transport, &clock, 10, 0.1);  // shows 0.9 last
    transport.Rewind();
    ClockStep step = Frames(transport, &clock, 1, 0.1)[0];
    EXPECT_EQ(step.time, 0.0);
    // The delta is counted from the time last shown, 0.9, not from the clock, which already stood
    // at 1.0. Adding up 0.1 rounds, so the comparison allows for it.
    EXPECT_NEAR(step.delta, -0.9, 1e-12);
    EXPECT_TRUE(transport.WentBack());
    EXPECT_NEAR(Frames(transport, &clock, 1, 0.1)[0].time, 0.1, 1e-12) << "playing goes on from the jump";
    transport.Seek(-5.0);
    EXPECT_EQ(Frames(transport, &clock, 1, 0.1)[0].time, 0.0);
    transport.Seek(7.5);
    step = Frames(transport, &clock, 1, 0.1)[0];
    EXPECT_EQ(step.time, 7.5);
    // The last frame showed 0, so this jump goes forward and clears what the rewind had set.
    EXPECT_FALSE(transport.WentBack());
}

TEST(Transport, SpeedScalesTheStepAndBackwardsStopsAtZero) {
    Transport transport;
    transport.SetSettings(Fixed(10.0, -2.0));
    // The seek wins over the clock value of 0.0 handed in below, so the first frame shows 1.0.
    transport.Seek(1.0);
    double clock = 0.0;
    const std::vector<ClockStep> steps = Frames(transport, &clock, 8);
    EXPECT_EQ(steps[1].time, 0.8);
    EXPECT_EQ(steps[1].delta, -0.2);
    EXPECT_TRUE(transport.WentBack());
    // Each step is 1/10 s times -2, so the frames show 1.0, 0.8, 0.6, 0.4, 0.2 and 0. The last two
    // of the eight stay at 0, since reaching it stops playback.
    EXPECT_EQ(steps.back().time, 0.0);
    EXPECT_FALSE(transport.Playing());
    TransportSettings wild = Fixed(1e9, 100.0);
    transport.SetSettings(wild);
    // Settings out of range are brought to the limits when set, so reading them back gives the
    // limits.
    EXPECT_EQ(transport.Settings().speed, Transport::kMaxSpeed);
    EXPECT_EQ(transport.Settings().fixedRate, Transport::kMaxRate);
}

TEST(Transport, LoopWrapsAtTheOutPointBothWays) {
    Transport transport;
    // Steps of 1/8 s keep every time exact.
    TransportSettings s = Fixed(8.0);
    s.loop = true;
    s.loopIn = 1.0;
    s.loopOut = 1.5;
    transport.SetSettings(s);
    transport.Seek(1.25);
    double clock = 0.0;
    // The frames show 1.25, 1.375, 1.0, 1.125 and 1.25. The in point belongs to the loop and the
    // out point does not.
    std::vector<ClockStep> steps = Frames(transport, &clock, 5);
    EXPECT_EQ(steps[1].time, 1.375);
    EXPECT_EQ(steps[2].time, 1.0) << "1.5 is the out point: the frame after 1.375 shows the in point";
    EXPECT_EQ(steps[2].delta, -0.375);
    EXPECT_EQ(steps[4].time, 1.25);

    s.speed = -1.0;
    transport.SetSettings(s);
    steps = Frames(transport, &clock, 4);  // 1.375, 1.25, 1.125, 1.0
    EXPECT_EQ(steps[3].time, 1.0);
    // One more step back from 1.0 would be 0.875, before the in point, so the clock wraps to 1.5 -
    // 0.125.
    steps = Frames(transport, &clock, 1);
    EXPECT_EQ(steps[0].time, 1.375) << "backwards, the frame after the in point shows the out point less a step";
}
