// A property swept by a wave that follows the transport's clock: the same
// time always gives the same value, so a paused transport holds it and an
// offline render reproduces it exactly.
#pragma once

#include <cstdint>
#include <string>

enum class AutomationShape : std::int32_t { Sine = 0, Triangle, Saw, Square, SmoothRandom, Count };
// The texts sessions keep and the window shows.
const char* AutomationShapeKey(AutomationShape shape);   // "sine", "triangle", "saw", "square", "random"
const char* AutomationShapeLabel(AutomationShape shape);  // "Sine", ..., "Smooth random"
bool AutomationShapeFromKey(const std::string& key, AutomationShape* shape);

// What a rate counts cycles in: a second, a pass of the transport's loop, a
// beat of the tempo, or a bar of four beats (the last two locked to the beat phase).
enum class AutomationRateUnit : std::int32_t { Hz = 0, Loop, Beat, Bar, Count };
const char* AutomationRateUnitKey(AutomationRateUnit unit);    // "hz", "loop", "beat", "bar"
const char* AutomationRateUnitLabel(AutomationRateUnit unit);  // "Hz", "cycles per loop", ...
bool AutomationRateUnitFromKey(const std::string& key, AutomationRateUnit* unit);

struct AutomationSettings {
    bool on = false;
    AutomationShape shape = AutomationShape::Sine;
    double rate = 0.25;  // cycles per `rateIn`
    AutomationRateUnit rateIn = AutomationRateUnit::Hz;
    double phase = 0.0;   // in cycles, 0 to 1
    double centre = 0.5;  // over the property's range: 0 its minimum, 1 its maximum
    double depth = 1.0;   // peak to peak, over the range: 1 sweeps all of it
    std::uint32_t seed = 1;
    // Which value of a property with several: -1 all of them.
    std::int32_t component = -1;
};
bool operator==(const AutomationSettings& a, const AutomationSettings& b);
inline bool operator!=(const AutomationSettings& a, const AutomationSettings& b) { return !(a == b); }

// The clock a wave follows: the transport's time, its loop (length 0 when it
// has none), and the beats the tempo has counted at that time.
struct AutomationClock {
    double time = 0.0;
    double loopStart = 0.0;
    double loopLength = 0.0;
    double beats = 0.0;
};

// The wave's value from -1 to 1 at the clock's time. Every shape starts its
// cycle at 0 going up, except the saw (from -1) and the square (at 1); the
// smooth random shape eases between a seeded value per cycle.
double AutomationWave(const AutomationSettings& settings, const AutomationClock& clock);
// Where that puts a value between `lo` and `hi`: the centre plus half the
// depth times the wave, kept inside the range.
double AutomationValue(const AutomationSettings& settings, const AutomationClock& clock, double lo, double hi);
