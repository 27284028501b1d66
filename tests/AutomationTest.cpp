// Automation's waves as plain functions of the clock: each shape, rate (Hz or
// cycles per loop), phase, centre and depth gives the value expected at
// given times; and on property objects, only automations that are on write,
// into the values they name, without allocating once their targets are found.
#include <gtest/gtest.h>

#include <cmath>

#include "automation/InstanceAutomation.h"
#include "properties/ExposedProperty.h"
#include "tests/support/AllocationCounter.h"

namespace {
AutomationSettings Wave(AutomationShape shape, double rate, double phase = 0.0, double centre = 0.5, double depth = 1.0) {
    AutomationSettings s;
    s.on = true;
    s.shape = shape;
    s.rate = rate;
    s.phase = phase;
    s.centre = centre;
    s.depth = depth;
    return s;
}
AutomationClock At(double time, double loopStart = 0.0, double loopLength = 0.0) { return {time, loopStart, loopLength}; }
}  // namespace

TEST(Automation, EachShapeRatePhaseCentreAndDepthGivesTheExpectedValue) {
    using S = AutomationShape;
    struct Case {
        AutomationSettings s;
        AutomationClock clock;
        double lo, hi, expected;
    };
    AutomationSettings perLoop = Wave(S::Saw, 2.0);
    perLoop.rateIn = AutomationRateUnit::Loop;
    AutomationSettings perBeat = Wave(S::Saw, 1.0), perBar = Wave(S::Saw, 1.0);
    perBeat.rateIn = AutomationRateUnit::Beat;
    perBar.rateIn = AutomationRateUnit::Bar;
    const auto beats = [](double time, double count) {
        AutomationClock c = At(time);
        c.beats = count;
        return c;
    };
    const Case cases[] = {
        // Sine over 0..1 at 1 Hz: centre at 0, top at 1/4, centre at 1/2, bottom at 3/4.
        {Wave(S::Sine, 1.0), At(0.0), 0, 1, 0.5},
        {Wave(S::Sine, 1.0), At(0.25), 0, 1, 1.0},
        {Wave(S::Sine, 1.0), At(0.5), 0, 1, 0.5},
        {Wave(S::Sine, 1.0), At(0.75), 0, 1, 0.0},
        {Wave(S::Sine, 0.5), At(0.5), 0, 1, 1.0},                  // half the rate: the top at 1/2 s
        {Wave(S::Sine, 1.0, 0.25), At(0.0), 0, 1, 1.0},            // a quarter cycle of phase
        {Wave(S::Sine, 1.0, 0.0, 0.5, 0.5), At(0.25), 0, 1, 0.75},  // half the depth
        {Wave(S::Sine, 1.0), At(0.25), -10, 10, 10.0},              // over the property's range
        {Wave(S::Sine, 1.0, 0.0, 0.9, 1.0), At(0.25), 0, 1, 1.0},   // kept inside the range
        {Wave(S::Triangle, 1.0), At(0.125), 0, 1, 0.75},
        {Wave(S::Triangle, 1.0), At(0.5), 0, 1, 0.5},
        {Wave(S::Triangle, 1.0), At(0.875), 0, 1, 0.25},
        {Wave(S::Saw, 1.0), At(0.0), 0, 1, 0.0},
        {Wave(S::Saw, 1.0), At(0.75), 0, 1, 0.75},
        {Wave(S::Saw, 2.0), At(0.75), 0, 1, 0.5},
        {Wave(S::Square, 1.0), At(0.25), 0, 1, 1.0},
        {Wave(S::Square, 1.0), At(0.75), 0, 1, 0.0},
        {Wave(S::Square, 1.0, 0.0, 0.5, 0.2), At(0.75), 0, 1, 0.4},
        {Wave(S::Sine, -1.0), At(0.25), 0, 1, 0.0},  // a negative rate runs backwards
        // Two cycles per loop of 4 s starting at 10: the saw restarts every 2 s from the loop's start.
        {perLoop, At(10.0, 10.0, 4.0), 0, 1, 0.0},
        {perLoop, At(11.0, 10.0, 4.0), 0, 1, 0.5},
        {perLoop, At(13.0, 10.0, 4.0), 0, 1, 0.5},
        {perLoop, At(13.0), 0, 1, 0.0},  // no loop: the wave holds at its phase
        // Cycles per beat and per bar follow the beats counted, whatever the time.
        {perBeat, beats(99.0, 2.25), 0, 1, 0.25},
        {perBeat, beats(0.0, 7.5), 0, 1, 0.5},
        {perBar, beats(5.0, 2.0), 0, 1, 0.5},
        {perBar, beats(5.0, 7.0), 0, 1, 0.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AutomationValue(c.s, c.clock, c.lo, c.hi), c.expected, 1e-9)
            << AutomationShapeKey(c.s.shape) << " rate " << c.s.rate << " at " << c.clock.time;
}

TEST(Automation, SmoothRandomIsRepeatableContinuousAndSeeded) {
    AutomationSettings a = Wave(AutomationShape::SmoothRandom, 1.0);
    AutomationSettings b = a;
    b.seed = 2;
    double last = AutomationWave(a, At(0.0)), biggestStep = 0.0, low = 1.0, high = -1.0;
    int differ = 0;
    for (int k = 1; k <= 4000; ++k) {
        const double t = k * 0.001 * 5.0;  // 20 s in steps of 5 ms
        const double v = AutomationWave(a, At(t));
        EXPECT_EQ(v, AutomationWave(a, At(t)));  // the same time, the same value
        biggestStep = std::fmax(biggestStep, std::fabs(v - last));
        low = std::fmin(low, v);
        high = std::fmax(high, v);
        differ += v != AutomationWave(b, At(t));
        last = v;
    }
    EXPECT_LT(biggestStep, 0.05);  // no jumps at cycle boundaries
    EXPECT_GE(low, -1.0);
    EXPECT_LE(high, 1.0);
    EXPECT_GT(high - low, 0.5);  // it does wander
    EXPECT_GT(differ, 3900);     // another seed, another path
}

TEST(Automation, OnlyAutomationsThatAreOnWriteTheValuesTheyName) {
    VornalExposedPropertyFloat level, tint, off;
    level.id = "level";
    level.valueCount = 1;
    level.rangeMin = 0.0f;
    level.rangeMax = 10.0f;
    tint.id = "tint";
    tint.type = TypeCode(ExposedPropertyType::Colour);
    tint.valueCount = 4;
    for (float& v : tint.inlineValues) v = 0.25f;
    off.id = "off";
    off.valueCount = 1;
    off.inlineValues[0] = 7.0f;
    std::vector<VornalExposedProperty*> properties = {&level, &tint, &off};

    InstanceAutomation automation;
    automation.Set("level", Wave(AutomationShape::Square, 1.0));
    AutomationSettings green = Wave(AutomationShape::Saw, 1.0);
    green.component = 1;
    automation.Set("tint", green);
    AutomationSettings stopped = Wave(AutomationShape::Sine, 1.0);
    stopped.on = false;
    automation.Set("off", stopped);
    automation.Set("gone", Wave(AutomationShape::Sine, 1.0));  // a property this build does not have

    automation.Apply(properties, At(0.5));
    const long long before = ThisThreadAllocationCount();
    automation.Apply(properties, At(0.25));
    EXPECT_EQ(ThisThreadAllocationCount() - before, 0);
    EXPECT_FLOAT_EQ(level.inlineValues[0], 10.0f);
    EXPECT_FLOAT_EQ(tint.inlineValues[1], 0.25f);
    EXPECT_FLOAT_EQ(tint.inlineValues[0], 0.25f);  // the other values left alone
    EXPECT_FLOAT_EQ(tint.inlineValues[3], 0.25f);
    EXPECT_FLOAT_EQ(off.inlineValues[0], 7.0f);
    EXPECT_TRUE(automation.Automates(level));
    EXPECT_FALSE(automation.Automates(off));
}

TEST(Automation, TheSineIsTheLibrarysWithinABillionth) {
    const AutomationSettings s = Wave(AutomationShape::Sine, 1.0);
    for (int k = -2000; k <= 2000; ++k) {
        const double t = k * 0.0013;
        const double p = t - std::floor(t);
        EXPECT_NEAR(AutomationWave(s, At(t)), std::sin(2.0 * 3.14159265358979323846 * p), 1e-9) << t;
    }
}
