/*
 * Compares cues exactly, field by field, translates curve names, and works out a fade's progress
 * from the times given, keeping no state between calls.
 */
#include "cues/Cue.h"

#include <algorithm>
#include <cmath>

const char* CueCurveName(CueCurve curve) { return curve == CueCurve::Smooth ? "smooth" : "linear"; }

bool ReadCueCurve(const std::string& text, CueCurve* curve) {
    if (text == "linear") *curve = CueCurve::Linear;
    else if (text == "smooth") *curve = CueCurve::Smooth;
    else return false;
    return true;
}

bool operator==(const CueValue& a, const CueValue& b) {
    return a.instance == b.instance && a.layer == b.layer && a.property == b.property && a.text == b.text;
}

bool operator==(const Cue& a, const Cue& b) {
    return a.name == b.name && a.fade == b.fade && a.curve == b.curve && a.hasAt == b.hasAt && a.at == b.at &&
           a.values == b.values;
}

double CueProgress(double now, double fired, double fade, CueCurve curve) {
    // Negated so that a NaN fade also cuts, and zero never divides.
    if (!(fade > 0.0)) return now >= fired ? 1.0 : 0.0;
    const double x = std::clamp((now - fired) / fade, 0.0, 1.0);
    // A quarter of the way in, smooth gives 0.0625 * 2.5 = 0.15625.
    return curve == CueCurve::Smooth ? x * x * (3.0 - 2.0 * x) : x;
}
