// Linear timecode (SMPTE 12M LTC) decoded from sound: biphase-mark bits
// found from the signal's zero crossings, whatever its level (a Schmitt
// trigger on a threshold that follows the signal's peak), the bit length
// followed as it drifts, and an 80-bit frame taken wherever its sync word
// stands, read forwards or backwards. Plain arithmetic on float samples:
// nothing is allocated after construction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "timecode/Timecode.h"

struct LtcFrame {
    TimecodeLabel label;
    TimecodeRate rate = TimecodeRate::Ebu25;
    bool backward = false;  // the frame was read from its end to its start
    // Where its last bit ended, in samples since the decoder began (fractional).
    double endSample = 0.0;
    // Its length in samples as read.
    double lengthSamples = 0.0;
};

class LtcDecoder {
public:
    static constexpr int kBits = 80;
    // Below this peak (about -54 dBFS) the line counts as silent.
    static constexpr float kQuietest = 0.002f;

    explicit LtcDecoder(double sampleRate);

    // Feeds samples; the frames that ended in them are written to `frames`
    // (at most `most`). Returns how many were written.
    int Feed(const float* samples, std::size_t count, LtcFrame* frames, int most);
    // Frames whose sync word was found but whose fields were not a label.
    std::uint64_t Rejected() const { return rejected_; }
    double SampleRate() const { return sampleRate_; }

private:
    void Edge(double at, LtcFrame* frames, int most, int* found);
    void Bit(int bit, double startsAt, double endsAt, LtcFrame* frames, int most, int* found);
    // The frame in the 80 bits held, read in the direction given.
    bool Decode(bool backward, double endsAt, LtcFrame* frame);

    double sampleRate_;
    double bitLength_;  // samples, followed as it drifts
    // The level follower and the trigger.
    double dc_ = 0.0, dcRate_;
    float peak_ = 0.0f, peakDecay_;
    int state_ = 0;  // +1 high, -1 low, 0 not yet known
    float last_ = 0.0f;
    double position_ = 0.0;  // samples fed so far
    double crossing_ = -1.0; // the newest zero crossing
    double lastEdge_ = -1.0;
    bool halfBit_ = false;   // the first half of a 1 was seen
    double halfStart_ = 0.0; // where that 1 began
    // The newest 80 bits in the order they came, and where each began.
    std::uint8_t bits_[kBits] = {};
    double starts_[kBits] = {};
    int head_ = 0;  // the oldest bit's place
    int count_ = 0;
    std::uint64_t rejected_ = 0;
};
