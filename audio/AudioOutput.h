// "Listen": the sound an audio input analyses, played through the default
// output device (WASAPI, shared mode) on a thread of its own. The frame hands
// over the samples it analysed; the thread resamples them to the device's
// rate and writes them to every channel, and plays silence when none came
// (a paused clock, a stalled frame). Nothing is allocated per frame, and the
// frame never waits for the device.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "audio/SampleRing.h"

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput() { Stop(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default output; false with `error` when there is none to open.
    bool Start(std::string* error);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // The samples to hear next, mono at `rate`: the frame's side.
    void Play(const float* samples, std::size_t count, int rate);
    // Why playing ended by itself, else empty.
    std::string Problem() const;
    // The device's rate, once started.
    int DeviceRate() const { return deviceRate_; }

private:
    void Run();
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> inputRate_{0};
    SampleRing ring_;
    int deviceRate_ = 0;
    mutable std::mutex lock_;
    std::condition_variable settled_signal_;
    bool settled_ = false;
    std::string error_, lost_;
};

// Linear resampling of a mono stream at `step` input samples per output
// sample, keeping its place between calls: what the output thread runs.
struct Resampler {
    double position = 0.0;  // into [previous, next): 0 to 1
    float previous = 0.0f, next = 0.0f;
    // Writes `count` output samples, pulling input through `pull` (false: no more, silence).
    template <typename Pull>
    void Run(double step, float* out, std::size_t count, Pull pull) {
        for (std::size_t i = 0; i < count; ++i) {
            while (position >= 1.0) {
                previous = next;
                if (!pull(&next)) next = 0.0f;
                position -= 1.0;
            }
            out[i] = previous + (next - previous) * static_cast<float>(position);
            position += step;
        }
    }
};
