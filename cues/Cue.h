// A cue: a look to recall. Values of chosen properties of chosen instances
// as text (as sessions keep them), an instance's layer by name, a fade time
// and its curve, and, when it has one, the block-clock time it fires at.
// Instances are named by serial while Tavrin runs; a session names them by
// their place among its instances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class CueCurve : std::uint8_t { Linear, Smooth };
// "linear" or "smooth".
const char* CueCurveName(CueCurve curve);
bool ReadCueCurve(const std::string& text, CueCurve* curve);

struct CueValue {
    std::uint64_t instance = 0;
    bool layer = false;    // the instance's layer, by name in `text`
    std::string property;  // the property's id (empty for a layer)
    std::string text;      // the value as a session keeps it
};
bool operator==(const CueValue& a, const CueValue& b);

struct Cue {
    std::string name;
    double fade = 0.0;  // seconds; 0 is a cut
    CueCurve curve = CueCurve::Linear;
    bool hasAt = false;
    double at = 0.0;  // block-clock seconds
    std::vector<CueValue> values;
};
bool operator==(const Cue& a, const Cue& b);

// How far a fade fired at `fired` has come at `now`, after its curve: 0 to 1.
// Linear is clamp((now − fired) / fade, 0, 1); smooth is 3x² − 2x³ of that.
double CueProgress(double now, double fired, double fade, CueCurve curve);
