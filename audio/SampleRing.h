// Samples passed from one thread that writes them (the capture thread) to
// one that reads them (the frame), with no lock: neither ever waits for the
// other. When the reader falls a whole ring behind, what does not fit is
// dropped and counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class SampleRing {
public:
    explicit SampleRing(std::size_t capacity) : samples_(capacity) {}

    std::size_t Capacity() const { return samples_.size(); }
    // The writer's side.
    void Write(const float* samples, std::size_t count) {
        const std::uint64_t write = written_.load(std::memory_order_relaxed);
        const std::uint64_t read = read_.load(std::memory_order_acquire);
        const std::size_t room = samples_.size() - static_cast<std::size_t>(write - read);
        const std::size_t n = count < room ? count : room;
        for (std::size_t i = 0; i < n; ++i) samples_[static_cast<std::size_t>((write + i) % samples_.size())] = samples[i];
        if (n < count) dropped_.fetch_add(count - n, std::memory_order_relaxed);
        written_.store(write + n, std::memory_order_release);
    }
    // The reader's side: up to `most` of the samples written since the last
    // read, oldest first, into `out`; how many.
    std::size_t Read(float* out, std::size_t most) {
        const std::uint64_t read = read_.load(std::memory_order_relaxed);
        const std::uint64_t write = written_.load(std::memory_order_acquire);
        const std::size_t available = static_cast<std::size_t>(write - read);
        const std::size_t n = available < most ? available : most;
        for (std::size_t i = 0; i < n; ++i) out[i] = samples_[static_cast<std::size_t>((read + i) % samples_.size())];
        read_.store(read + n, std::memory_order_release);
        return n;
    }
    // The reader's side: how many samples wait.
    std::size_t Waiting() const {
        return static_cast<std::size_t>(written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed));
    }
    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::vector<float> samples_;
    std::atomic<std::uint64_t> written_{0}, read_{0}, dropped_{0};
};
