// Sound from a capture device through Windows' own capture API (WASAPI,
// shared mode): the device chosen by its name, the default one when none is
// named, and one channel of what it captures handed to a reader as floats on
// the capture thread, with the time its last sample was taken. The reader's
// buffer is made when the device opens; nothing is allocated per packet.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The names of the capture devices (their friendly names, UTF-8), the
// default first; empty with `error` when the system cannot list them.
std::vector<std::string> CaptureDeviceNames(std::string* error);

// Which of `names` a wanted name picks: the one that is equal to it ignoring
// case, else the only one that contains it; -1 when none or several do.
int PickCaptureDevice(const std::vector<std::string>& names, const std::string& wanted);

class AudioCapture {
public:
    // `endSeconds` is SteadySeconds() at the end of the samples.
    using Reader = void (*)(void* context, const float* samples, std::size_t count, double sampleRate, double endSeconds);

    AudioCapture() = default;
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    ~AudioCapture() { Stop(); }

    // Opens the device named (empty: the default) and starts capturing its
    // first channel. False with `error` when it cannot: no such device, or
    // one the system will not open.
    bool Start(const std::string& deviceName, Reader reader, void* context, std::string* error);
    // The reader is not called after Stop returns.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // The device's name and its rate, once started.
    const std::string& DeviceName() const { return opened_; }
    int SampleRate() const { return sampleRate_; }
    // Packets the device marked as discontinuous (samples lost under load).
    std::uint64_t Glitches() const { return glitches_; }
    // Why capturing ended by itself (the device went away), else empty.
    std::string Problem() const;
    // SteadySeconds() when the device last handed over samples (or opened).
    double LastPacketSeconds() const { return static_cast<double>(lastPacketMs_.load()) / 1000.0; }

    // How long the thread sleeps between looks at the device.
    static constexpr unsigned kPollMs = 5;

private:
    void Run(std::string wanted);

    Reader reader_ = nullptr;
    void* context_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> glitches_{0};
    std::atomic<std::int64_t> lastPacketMs_{0};
    // Start waits for the thread to open the device.
    mutable std::mutex lock_;
    std::string lost_;
    std::condition_variable opened_signal_;
    bool settled_ = false;
    std::string error_;
    std::string opened_;
    int sampleRate_ = 0;
    std::vector<float> samples_;
};
