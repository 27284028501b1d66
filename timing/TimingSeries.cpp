/*
 * Keeps timing samples in a ring that overwrites its oldest entry, and answers averages and peaks
 * by walking back from the newest.
 */
#include "timing/TimingSeries.h"

void TimingSeries::Add(double nowSeconds, float valueMs, float budgetMs) {
    when_[next_] = nowSeconds;
    value_[next_] = valueMs;
    next_ = (next_ + 1) % kSamples;
    if (count_ < kSamples) ++count_;
    last_ = valueMs;
    if (valueMs > budgetMs) ++overBudget_;
}

float TimingSeries::Average(double nowSeconds) const {
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // Newest first: with next_ at 0, i = 0 gives slot 2047.
        const std::size_t at = (next_ + kSamples - 1 - i) % kSamples;
        // Stopping at the first old sample relies on Add being called with times that never
        // decrease.
        if (when_[at] < nowSeconds - 1.0) break;
        sum += value_[at];
        ++n;
    }
    return n ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

float TimingSeries::Peak(double nowSeconds) const {
    float peak = 0.0f;
    for (std::size_t i = 0; i < count_; ++i) {
        const std::size_t at = (next_ + kSamples - 1 - i) % kSamples;
        if (when_[at] < nowSeconds - 1.0) break;
        if (value_[at] > peak) peak = value_[at];
    }
    return peak;
}

// Old samples stay in the arrays, but a zero count_ hides them.
void TimingSeries::Reset() {
    next_ = 0;
    count_ = 0;
    last_ = 0.0f;
    overBudget_ = 0;
}
