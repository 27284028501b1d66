// The tempo waves count beats in: a BPM typed, tapped, sent by OSC or
// followed from the sound's estimate, and a beat phase tied to the block
// clock, so the same clock time always counts the same beats (a paused
// clock holds them, a scrub moves them, an offline render repeats them). A
// change of tempo keeps the beat count where it is at that moment.
#pragma once

class Tempo {
public:
    static constexpr double kSlowest = 20.0, kFastest = 400.0;  // BPM
    // Taps further apart than this start a new count.
    static constexpr double kTapGapSeconds = 2.0;
    static constexpr int kTapsKept = 8;

    double Bpm() const { return bpm_; }
    bool Following() const { return follow_; }
    // A BPM from kSlowest to kFastest, from clock time `time` on; false
    // (nothing changed) for one outside that.
    bool Set(double bpm, double time);
    void Follow(bool on) { follow_ = on; }
    // A tap at `now` (seconds of a steady clock, when the person tapped) and
    // clock time `time`: a beat falls there, and two taps or more set the BPM
    // from their mean interval.
    void Tap(double now, double time);
    int Taps() const { return tapCount_; }
    // Once a frame, following: takes the sound's estimate (0: none yet) and
    // puts a beat on an onset that falls within a quarter beat of one.
    void Follow(double estimateBpm, bool onset, double time);
    // Beats counted at clock time `time` (beat 0 at time 0 unless moved), and
    // where in its beat that is, 0 to 1.
    double Beats(double time) const;
    double Phase(double time) const;
    // Back to 120 BPM, beat 0 at time 0, not following.
    void Reset() { *this = Tempo(); }

private:
    double bpm_ = 120.0;
    bool follow_ = false;
    // Beats(t) = anchorBeats_ + (t − anchorTime_) × bpm_ / 60.
    double anchorTime_ = 0.0, anchorBeats_ = 0.0;
    double taps_[kTapsKept] = {};
    int tapCount_ = 0;
    void Reanchor(double time);
};
