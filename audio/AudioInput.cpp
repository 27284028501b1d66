#include "audio/AudioInput.h"

#include <cmath>
#include <cstdio>

#include "audio/DecodedAudio.h"
#include "audio/WavFile.h"
#include "platform/SteadyClock.h"
#include "platform/Utf8Files.h"

namespace {
// Three seconds at 48 kHz: a frame that stalls that long loses the oldest.
constexpr std::size_t kRingSamples = 1u << 17;

// Tavrin's own reader takes what says it is WAV, by its name or its first
// bytes, so a damaged one is told as such, not as something Windows cannot decode.
bool IsWav(const std::string& path, const std::string& bytes) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".wav" || (bytes.size() >= 4 && (bytes.compare(0, 4, "RIFF") == 0 || bytes.compare(0, 4, "RF64") == 0));
}
}  // namespace

AudioInput::AudioInput() : ring_(kRingSamples), frame_(kRingSamples) {}

AudioInput::~AudioInput() { Close(); }

void AudioInput::Close() {
    capture_.Stop();
    file_.clear();
    file_.shrink_to_fit();
    fileRate_ = 0;
    analyser_.reset();
    features_ = AudioFeatures();
    settings_ = AudioInputSettings();
}

bool AudioInput::MixWav(const std::string& bytes, const std::string& path, std::vector<float>* mono, int* rate) {
    WavView view;
    if (const char* why = ReadWav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &view)) {
        error = path + " is not a WAV file Tavrin reads: " + why;
        return false;
    }
    if (view.format.sampleRate < 8000 || view.format.sampleRate > 384000) {
        error = path + " has a sample rate of " + std::to_string(view.format.sampleRate) + " Hz: Tavrin takes 8,000 to 384,000";
        return false;
    }
    // Every channel, mixed to one: what the analysis hears.
    mono->assign(view.frames, 0.0f);
    std::vector<float> channel(view.frames);
    for (int c = 0; c < view.format.channels; ++c) {
        ChannelToFloat(view.data, view.frames, view.format, c, channel.data());
        for (std::size_t i = 0; i < view.frames; ++i) (*mono)[i] += channel[i] / static_cast<float>(view.format.channels);
    }
    *rate = view.format.sampleRate;
    return true;
}

bool AudioInput::Open(const AudioInputSettings& settings) {
    if (!BandEdgesFit(settings.lowEdgeHz, settings.highEdgeHz)) {
        error = "the band edges must rise from 20 Hz to 20,000 Hz";
        return false;
    }
    if (settings.live) {
        // One device at a time: the one before is let go before the new one opens.
        Close();
        if (!capture_.Start(settings.device, &AudioInput::TakeCaptured, this, &error)) return false;
        // What the ring holds from before is the last device's.
        ring_.Read(frame_.data(), frame_.size());
        analyser_ = std::make_unique<AudioAnalyser>(capture_.SampleRate());
        lastSamplesAt_ = SteadySeconds();
    } else if (!settings.file.empty()) {
        // Read whole before anything is let go: a file that will not open leaves the sound as it was.
        std::string bytes;
        if (!ReadWholeFile(settings.file, &bytes, kMostFileBytes)) {
            error = "cannot read " + settings.file + " (missing, unreadable, or over 512 MB)";
            return false;
        }
        std::vector<float> mono;
        int rate = 0;
        if (IsWav(settings.file, bytes)) {
            if (!MixWav(bytes, settings.file, &mono, &rate)) return false;
        } else {
            bytes.clear();
            bytes.shrink_to_fit();
            std::string why;
            if (!DecodeAudioFile(settings.file, kMostFileBytes / sizeof(float), &mono, &rate, &why)) {
                error = settings.file + " is not a sound file Tavrin reads: " + why;
                return false;
            }
        }
        Close();
        file_.swap(mono);
        fileRate_ = rate;
        analyser_ = std::make_unique<AudioAnalyser>(fileRate_);
    } else {
        Close();
        error.clear();
        return true;
    }
    analyser_->SetBandEdges(settings.lowEdgeHz, settings.highEdgeHz);
    settings_ = settings;
    error.clear();
    return true;
}

bool AudioInput::SetBandEdges(double lowHz, double highHz) {
    if (!BandEdgesFit(lowHz, highHz)) return false;
    settings_.lowEdgeHz = lowHz;
    settings_.highEdgeHz = highHz;
    if (analyser_) analyser_->SetBandEdges(lowHz, highHz);
    return true;
}

bool AudioInput::SetListening(bool on) {
    outputError_.clear();
    if (!on) {
        output_.Stop();
        return true;
    }
    if (output_.Running()) return true;
    return output_.Start(&outputError_);
}

std::string AudioInput::Problem() const {
    std::string problem = capture_.Problem();
    if (problem.empty() && capture_.Running() && SteadySeconds() - capture_.LastPacketSeconds() > kQuietDeviceSeconds)
        problem = "no samples have come from \"" + capture_.DeviceName() + "\" for over 3 s";
    const std::string listen = !outputError_.empty() ? outputError_ : output_.Problem();
    if (!listen.empty()) problem += (problem.empty() ? "" : "; ") + listen;
    return problem;
}

void AudioInput::TakeCaptured(void* self, const float* samples, std::size_t count, double, double) {
    static_cast<AudioInput*>(self)->ring_.Write(samples, count);
}

std::string AudioInput::Description() const {
    char text[64];
    if (fileRate_ > 0) {
        const int seconds = static_cast<int>(FileSeconds());
        std::snprintf(text, sizeof text, ", %d Hz, %d:%02d", fileRate_, seconds / 60, seconds % 60);
        const std::size_t slash = settings_.file.find_last_of("\\/");
        return settings_.file.substr(slash == std::string::npos ? 0 : slash + 1) + text;
    }
    if (capture_.Running()) {
        std::snprintf(text, sizeof text, ", %d Hz", capture_.SampleRate());
        return capture_.DeviceName() + text;
    }
    return std::string();
}

const AudioFeatures& AudioInput::Analyse(double time, double delta, bool audible) {
    if (!analyser_) return features_;
    if (fileRate_ > 0) {
        // The frame's interval, whichever way the clock went; a jump's last part.
        double from = delta >= 0.0 ? time - delta : time, to = delta >= 0.0 ? time : time - delta;
        if (to - from > kMostFrameSeconds) from = to - kMostFrameSeconds;
        // The nearest sample: a frame's time k / fps lands on the grid give or take a rounding.
        const auto sampleAt = [&](double t) {
            const double s = std::floor(t * fileRate_ + 0.5);
            return s <= 0.0 ? std::size_t{0} : s >= static_cast<double>(file_.size()) ? file_.size() : static_cast<std::size_t>(s);
        };
        const std::size_t first = sampleAt(from), last = sampleAt(to);
        // Paused: no new samples, and what the sound was stays.
        if (last > first || delta != 0.0) analyser_->Analyse(file_.data() + first, last - first, &features_);
        else features_.onset = false;  // a beat is in one frame, not in every paused one
        frameSeconds_ = static_cast<double>(last - first) / fileRate_;
        // What is heard plays forward: a clock running backwards is silent.
        if (audible && delta > 0.0) output_.Play(file_.data() + first, last - first, fileRate_);
    } else {
        // The device hands samples over every few milliseconds: a frame that
        // came between two packets has none, and the sound is what it was.
        // A device that went quiet for longer than a frame ever waits is silent, not held.
        const std::size_t n = ring_.Read(frame_.data(), frame_.size());
        const double now = SteadySeconds();
        if (n > 0) {
            analyser_->Analyse(frame_.data(), n, &features_);
            lastSamplesAt_ = now;
        } else if (now - lastSamplesAt_ > kMostFrameSeconds && lastSamplesAt_ >= 0.0) {
            analyser_->Reset();
            features_ = AudioFeatures();
            lastSamplesAt_ = -1.0;  // silent until samples come again
        } else {
            features_.onset = false;
        }
        frameSeconds_ = static_cast<double>(n) / capture_.SampleRate();
        if (audible) output_.Play(frame_.data(), n, capture_.SampleRate());
    }
    return features_;
}
