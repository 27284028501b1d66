#include "automation/Automation.h"

#include <cmath>
#include <iterator>

namespace {
constexpr double kPi = 3.14159265358979323846;

struct ShapeNames {
    const char* key;
    const char* label;
};
constexpr ShapeNames kShapes[] = {
    {"sine", "Sine"}, {"triangle", "Triangle"}, {"saw", "Saw"}, {"square", "Square"}, {"random", "Smooth random"}};

// sin(2π·p) for p in [0, 1): a polynomial on a quarter wave, within 1e-9 of
// the library's sine and several times faster (the frame computes a wave for
// every automated property).
double SineOfCycle(double p) {
    // Fold onto [0, 0.25]: the sine's quarter-wave symmetries.
    double sign = 1.0;
    if (p >= 0.5) {
        p -= 0.5;
        sign = -1.0;
    }
    if (p > 0.25) p = 0.5 - p;
    const double x = 2.0 * kPi * p;  // 0 to pi/2
    const double x2 = x * x;
    // Taylor terms to x^17: the first left out is below 4e-11 on [0, pi/2].
    double s = 1.0 / 355687428096000.0;               // 1/17!
    s = s * x2 - 1.0 / 1307674368000.0;               // 1/15!
    s = s * x2 + 1.0 / 6227020800.0;                  // 1/13!
    s = s * x2 - 1.0 / 39916800.0;                    // 1/11!
    s = s * x2 + 1.0 / 362880.0;                      // 1/9!
    s = s * x2 - 1.0 / 5040.0;                        // 1/7!
    s = s * x2 + 1.0 / 120.0;                         // 1/5!
    s = s * x2 - 1.0 / 6.0;                           // 1/3!
    s = s * x2 + 1.0;
    return sign * x * s;
}

// floor() for |x| below 2^52, without a library call.
double WholeCycles(double x) {
    const double w = static_cast<double>(static_cast<std::int64_t>(x));
    return w > x ? w - 1.0 : w;
}

// A repeatable value from -1 to 1 for cycle `k` of a seed (a 64-bit mix:
// neighbouring cycles and seeds share nothing).
double RandomAt(std::int64_t k, std::uint32_t seed) {
    std::uint64_t x = static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(seed) << 32 | seed);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1.0;
}
}  // namespace

const char* AutomationShapeKey(AutomationShape shape) {
    const int i = static_cast<int>(shape);
    return i >= 0 && i < static_cast<int>(AutomationShape::Count) ? kShapes[i].key : "sine";
}

const char* AutomationShapeLabel(AutomationShape shape) {
    const int i = static_cast<int>(shape);
    return i >= 0 && i < static_cast<int>(AutomationShape::Count) ? kShapes[i].label : "Sine";
}

bool AutomationShapeFromKey(const std::string& key, AutomationShape* shape) {
    for (int i = 0; i < static_cast<int>(AutomationShape::Count); ++i)
        if (key == kShapes[i].key) {
            *shape = static_cast<AutomationShape>(i);
            return true;
        }
    return false;
}

namespace {
constexpr ShapeNames kRateUnits[] = {
    {"hz", "Hz"}, {"loop", "cycles per loop"}, {"beat", "cycles per beat"}, {"bar", "cycles per bar (4 beats)"}};
}  // namespace

const char* AutomationRateUnitKey(AutomationRateUnit unit) {
    const auto i = static_cast<std::size_t>(unit);
    return i < std::size(kRateUnits) ? kRateUnits[i].key : kRateUnits[0].key;
}

const char* AutomationRateUnitLabel(AutomationRateUnit unit) {
    const auto i = static_cast<std::size_t>(unit);
    return i < std::size(kRateUnits) ? kRateUnits[i].label : kRateUnits[0].label;
}

bool AutomationRateUnitFromKey(const std::string& key, AutomationRateUnit* unit) {
    for (std::size_t i = 0; i < std::size(kRateUnits); ++i)
        if (key == kRateUnits[i].key) {
            *unit = static_cast<AutomationRateUnit>(i);
            return true;
        }
    return false;
}

bool operator==(const AutomationSettings& a, const AutomationSettings& b) {
    return a.on == b.on && a.shape == b.shape && a.rate == b.rate && a.rateIn == b.rateIn && a.phase == b.phase &&
           a.centre == b.centre && a.depth == b.depth && a.seed == b.seed && a.component == b.component;
}

double AutomationWave(const AutomationSettings& s, const AutomationClock& clock) {
    double cycles = 0.0;
    switch (s.rateIn) {
        case AutomationRateUnit::Loop:
            if (clock.loopLength > 0.0) cycles = s.rate * (clock.time - clock.loopStart) / clock.loopLength;
            break;
        case AutomationRateUnit::Beat: cycles = s.rate * clock.beats; break;
        case AutomationRateUnit::Bar: cycles = s.rate * clock.beats / 4.0; break;
        default: cycles = s.rate * clock.time; break;
    }
    cycles += s.phase;
    // A clock or rate far out of reach of a cycle count holds the wave at its start.
    if (!std::isfinite(cycles) || std::fabs(cycles) > 1e15) cycles = 0.0;
    const double whole = WholeCycles(cycles);
    const double p = cycles - whole;  // 0 to 1 within the cycle
    switch (s.shape) {
        case AutomationShape::Triangle: return p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0;
        case AutomationShape::Saw: return 2.0 * p - 1.0;
        case AutomationShape::Square: return p < 0.5 ? 1.0 : -1.0;
        case AutomationShape::SmoothRandom: {
            const auto k = static_cast<std::int64_t>(whole);
            const double eased = p * p * (3.0 - 2.0 * p);
            const double a = RandomAt(k, s.seed), b = RandomAt(k + 1, s.seed);
            return a + (b - a) * eased;
        }
        default: return SineOfCycle(p);
    }
}

double AutomationValue(const AutomationSettings& s, const AutomationClock& clock, double lo, double hi) {
    double at = s.centre + 0.5 * s.depth * AutomationWave(s, clock);
    if (!(at > 0.0)) at = 0.0;  // NaN too
    if (at > 1.0) at = 1.0;
    return lo + (hi - lo) * at;
}
