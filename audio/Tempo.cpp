/*
 * Counts beats along a straight line through an anchor, a clock time paired with its beat count.
 * Set re-anchors at the current count before it changes the slope, while Tap and an onset in
 * Follow move the anchor onto a whole beat.
 */
#include "audio/Tempo.h"

#include <cmath>

double Tempo::Beats(double time) const { return anchorBeats_ + (time - anchorTime_) * bpm_ / 60.0; }

double Tempo::Phase(double time) const {
    const double beats = Beats(time);
    // Floor keeps the phase from 0 to 1 for negative counts too: -0.25 gives 0.75.
    return beats - std::floor(beats);
}

void Tempo::Reanchor(double time) {
    // Must come first, as Beats still needs the old anchor time.
    anchorBeats_ = Beats(time);
    anchorTime_ = time;
}

bool Tempo::Set(double bpm, double time) {
    // Written as a negation so that a NaN is refused too.
    if (!(bpm >= kSlowest && bpm <= kFastest)) return false;
    Reanchor(time);
    bpm_ = bpm;
    return true;
}

void Tempo::Tap(double now, double time) {
    if (tapCount_ > 0 && !(now - taps_[tapCount_ - 1] > 0.0 && now - taps_[tapCount_ - 1] <= kTapGapSeconds))
        tapCount_ = 0;
    if (tapCount_ == kTapsKept) {
        for (int i = 1; i < kTapsKept; ++i) taps_[i - 1] = taps_[i];
        --tapCount_;
    }
    taps_[tapCount_++] = now;
    if (tapCount_ >= 2) {
        // Three taps at 0, 0.5 and 1 s hold two intervals: 60 × 2 / 1 = 120 BPM.
        const double bpm = 60.0 * (tapCount_ - 1) / (now - taps_[0]);
        if (bpm >= kSlowest && bpm <= kFastest) bpm_ = bpm;
    }
    // The tap is on a beat: the nearest one moves to it.
    anchorBeats_ = std::round(Beats(time));
    anchorTime_ = time;
}

void Tempo::Follow(double estimateBpm, bool onset, double time) {
    if (!follow_) return;
    // The estimate moves in half-BPM steps; a smaller change is its noise.
    if (estimateBpm >= kSlowest && estimateBpm <= kFastest && std::fabs(estimateBpm - bpm_) >= 0.5) Set(estimateBpm, time);
    if (!onset) return;
    const double beats = Beats(time), nearest = std::round(beats);
    // An onset at beat 7.8 pulls the count to 8; one at 7.6 is ignored.
    if (std::fabs(beats - nearest) <= 0.25) {
        anchorBeats_ = nearest;
        anchorTime_ = time;
    }
}
