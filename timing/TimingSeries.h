// Timing figures as the Timings window shows them: the last value, and the
// average and peak over the last second, from a fixed ring of samples (no
// allocation however long Tavrin runs).
#pragma once

#include <cstddef>
#include <cstdint>

class TimingSeries {
public:
    static constexpr std::size_t kSamples = 2048;  // a second at up to 2,048 frames a second

    // A value in milliseconds measured at `nowSeconds`; counted when over `budgetMs`.
    void Add(double nowSeconds, float valueMs, float budgetMs);
    float Last() const { return last_; }
    // Over the samples of the second before `nowSeconds`; 0 without samples.
    float Average(double nowSeconds) const;
    float Peak(double nowSeconds) const;
    std::uint64_t OverBudget() const { return overBudget_; }
    bool Empty() const { return count_ == 0; }
    void Reset();

private:
    double when_[kSamples] = {};
    float value_[kSamples] = {};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    float last_ = 0.0f;
    std::uint64_t overBudget_ = 0;
};

// The last 240 frames' values, oldest first from `Offset()`, for Dear ImGui's plots.
class FrameHistory {
public:
    static constexpr int kFrames = 240;
    void Add(float value) {
        values_[next_] = value;
        next_ = (next_ + 1) % kFrames;
    }
    const float* Values() const { return values_; }
    int Offset() const { return next_; }

private:
    float values_[kFrames] = {};
    int next_ = 0;
};
