#include "timecode/LtcDecoder.h"

#include <cmath>

namespace {
// Bits 64 to 79 of every frame, in the order they are sent forwards.
constexpr std::uint8_t kSync[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
// Where the bit length starts before the first bits are read: 25 frames a
// second; 24 to 30 all fall within its long-and-short margins.
constexpr double kStartBitsPerSecond = 25.0 * LtcDecoder::kBits;
// How far a new interval moves the bit length.
constexpr double kFollow = 0.15;
}  // namespace

LtcDecoder::LtcDecoder(double sampleRate)
    : sampleRate_(sampleRate > 0.0 ? sampleRate : 48000.0),
      bitLength_(sampleRate_ / kStartBitsPerSecond),
      dcRate_(1.0 / (0.05 * sampleRate_)),
      peakDecay_(static_cast<float>(std::exp(std::log(0.5) / (0.02 * sampleRate_)))) {}

int LtcDecoder::Feed(const float* samples, std::size_t count, LtcFrame* frames, int most) {
    int found = 0;
    for (std::size_t i = 0; i < count; ++i, position_ += 1.0) {
        float x = samples[i];
        if (!std::isfinite(x)) x = 0.0f;
        dc_ += (x - dc_) * dcRate_;
        x -= static_cast<float>(dc_);
        const float magnitude = std::fabs(x);
        peak_ = magnitude > peak_ ? magnitude : peak_ * peakDecay_;
        if ((last_ < 0.0f) != (x < 0.0f) && last_ != x)
            crossing_ = position_ - 1.0 + static_cast<double>(last_ / (last_ - x));
        last_ = x;
        if (peak_ < kQuietest) {
            state_ = 0;
            continue;
        }
        const float threshold = 0.3f * peak_;
        const int now = x > threshold ? 1 : x < -threshold ? -1 : state_;
        if (now != state_) {
            if (state_ != 0 && crossing_ >= 0.0) Edge(crossing_, frames, most, &found);
            state_ = now;
        }
    }
    return found;
}

void LtcDecoder::Edge(double at, LtcFrame* frames, int most, int* found) {
    const double from = lastEdge_;
    lastEdge_ = at;
    if (from < 0.0) return;
    const double interval = at - from;
    if (interval > 1.6 * bitLength_ || interval < 0.25 * bitLength_) {
        // A drop-out or noise: the bits start again.
        halfBit_ = false;
        count_ = 0;
        return;
    }
    if (interval > 0.75 * bitLength_) {
        // A 0; after the first half of a 1 the bits so far cannot be trusted.
        if (halfBit_) count_ = 0;
        halfBit_ = false;
        bitLength_ += kFollow * (interval - bitLength_);
        Bit(0, from, at, frames, most, found);
        return;
    }
    if (!halfBit_) {
        halfBit_ = true;
        halfStart_ = from;
        return;
    }
    halfBit_ = false;
    bitLength_ += kFollow * ((at - halfStart_) - bitLength_);
    Bit(1, halfStart_, at, frames, most, found);
}

void LtcDecoder::Bit(int bit, double startsAt, double endsAt, LtcFrame* frames, int most, int* found) {
    // The ring holds the newest 80 bits; head_ is the oldest once it is full.
    const int place = (head_ + count_) % kBits;
    bits_[place] = static_cast<std::uint8_t>(bit);
    starts_[place] = startsAt;
    if (count_ < kBits) ++count_;
    else head_ = (head_ + 1) % kBits;
    if (count_ < kBits) return;
    auto at = [this](int i) { return bits_[(head_ + i) % kBits]; };
    bool forward = true, backward = true;
    for (int i = 0; i < 16 && (forward || backward); ++i) {
        forward = forward && at(kBits - 16 + i) == kSync[i];
        backward = backward && at(i) == kSync[15 - i];
    }
    if (!forward && !backward) return;
    LtcFrame frame;
    if (!Decode(backward && !forward, endsAt, &frame)) {
        ++rejected_;
        return;
    }
    if (*found < most) frames[(*found)++] = frame;
    // A frame's bits are not reused for the next.
    count_ = 0;
    head_ = 0;
}

bool LtcDecoder::Decode(bool backward, double endsAt, LtcFrame* frame) {
    // Bit k of the frame as SMPTE numbers them (0 first when read forwards).
    auto bit = [&](int k) -> int { return bits_[(head_ + (backward ? kBits - 1 - k : k)) % kBits]; };
    auto field = [&](int first, int width) {
        int v = 0;
        for (int i = 0; i < width; ++i) v |= bit(first + i) << i;
        return v;
    };
    const int frameUnits = field(0, 4), frameTens = field(8, 2);
    const int secondUnits = field(16, 4), secondTens = field(24, 3);
    const int minuteUnits = field(32, 4), minuteTens = field(40, 3);
    const int hourUnits = field(48, 4), hourTens = field(56, 2);
    if (frameUnits > 9 || secondUnits > 9 || minuteUnits > 9 || hourUnits > 9) return false;
    TimecodeLabel l;
    l.frames = frameTens * 10 + frameUnits;
    l.seconds = secondTens * 10 + secondUnits;
    l.minutes = minuteTens * 10 + minuteUnits;
    l.hours = hourTens * 10 + hourUnits;
    const double length = endsAt - starts_[head_];
    // The rate: drop-frame says so in bit 10; the others by the frame's length,
    // never fewer frames a second than the label's frame number allows.
    TimecodeRate rate;
    if (bit(10)) {
        rate = TimecodeRate::DropFrame;
    } else {
        const double fps = length > 0.0 ? sampleRate_ / length : 25.0;
        rate = fps < 24.5 ? TimecodeRate::Film24 : fps < 27.5 ? TimecodeRate::Ebu25 : TimecodeRate::Smpte30;
        if (rate == TimecodeRate::Film24 && l.frames >= 24) rate = TimecodeRate::Ebu25;
        if (rate == TimecodeRate::Ebu25 && l.frames >= 25) rate = TimecodeRate::Smpte30;
    }
    if (LabelProblem(l, rate)) return false;
    frame->label = l;
    frame->rate = rate;
    frame->backward = backward;
    frame->endSample = endsAt;
    frame->lengthSamples = length;
    return true;
}
