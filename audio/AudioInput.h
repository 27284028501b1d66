// Sound as an input of instances: a capture device (live, its samples since
// the last frame) or a sound file (WAV read by Tavrin, anything else decoded
// by Media Foundation) that plays with the block clock (a frame
// analyses exactly the samples of its interval [t − Δ, t), so pausing holds
// it, scrubbing moves it and an offline render hears each frame's samples),
// analysed once a frame for every instance's mappings. Without one nothing
// is opened. The capture thread only ever writes into a ring the frame reads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioAnalysis.h"
#include "audio/AudioCapture.h"
#include "audio/AudioInputSettings.h"
#include "audio/AudioOutput.h"
#include "audio/SampleRing.h"

class AudioInput {
public:
    // Most of a file that is read (about 45 minutes of 48 kHz stereo 16-bit).
    static constexpr std::uint64_t kMostFileBytes = 512ull << 20;
    // The longest interval a frame analyses: a jump further takes its last part.
    static constexpr double kMostFrameSeconds = 0.25;

    AudioInput();
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // Opens what `settings` names in place of what was open; false with
    // `error`, and then a file that would not open has left the sound as it
    // was (a device is let go before the next one opens).
    bool Open(const AudioInputSettings& settings);
    void Close();
    bool Active() const { return fileRate_ > 0 || capture_.Running(); }
    const AudioInputSettings& Settings() const { return settings_; }
    std::string error;  // why the last Open failed
    // "song.wav, 48000 Hz, 3:12" or "Microphone (USB), 48000 Hz".
    std::string Description() const;

    // Where low, mid and high meet; false (nothing changed) for edges that do not fit.
    bool SetBandEdges(double lowHz, double highHz);

    // "Listen": what is analysed is heard through the default output. Off
    // when made; an offline render's frames are never heard.
    bool SetListening(bool on);
    bool Listening() const { return output_.Running(); }

    // What has gone wrong since opening (the device went away, none of its
    // samples arrived for a while, the output was lost), else empty.
    std::string Problem() const;
    static constexpr double kQuietDeviceSeconds = 3.0;

    // The frame step: the samples of this frame, analysed, and heard when
    // `audible` and listening. Allocates nothing.
    const AudioFeatures& Analyse(double time, double delta, bool audible = true);
    const AudioFeatures& Features() const { return features_; }
    // How long the samples the last Analyse took last: how far smoothing moves (0 while paused).
    double FrameSeconds() const { return frameSeconds_; }
    double FileSeconds() const { return fileRate_ > 0 ? static_cast<double>(file_.size()) / fileRate_ : 0.0; }
    // Samples the frame could not take in time (live).
    std::uint64_t Dropped() const { return ring_.Dropped(); }

private:
    bool MixWav(const std::string& bytes, const std::string& path, std::vector<float>* mono, int* rate);
    static void TakeCaptured(void* self, const float* samples, std::size_t count, double rate, double endSeconds);
    AudioInputSettings settings_;
    std::vector<float> file_;  // the file as mono floats
    int fileRate_ = 0;
    AudioCapture capture_;
    SampleRing ring_;
    std::vector<float> frame_;  // this frame's samples, live
    AudioOutput output_;
    std::string outputError_;
    std::unique_ptr<AudioAnalyser> analyser_;
    AudioFeatures features_;
    double frameSeconds_ = 0.0;
    double lastSamplesAt_ = 0.0;  // SteadySeconds() of the last live samples; -1 once gone silent
};
