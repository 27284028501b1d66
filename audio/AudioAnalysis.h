// What a frame's sound is: the level of the samples since the last frame,
// three bands and a 16-band spectrum from an FFT of the last 2,048 samples
// (Hann window), an onset flag and a tempo estimate. Plain arithmetic on
// mono floats; everything it needs is made when it is made, so analysing a
// frame allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct kiss_fftr_state;

struct AudioFeatures {
    static constexpr int kBands = 16;
    // Of the samples since the last frame, 0 to 1 of full scale.
    float rms = 0.0f;
    float peak = 0.0f;
    // RMS of the content in each band, on the same scale: a sine of RMS r in
    // a band reads r there.
    float low = 0.0f, mid = 0.0f, high = 0.0f;
    float bands[kBands] = {};  // logarithmically spaced from 20 Hz to 20 kHz
    bool onset = false;        // a beat began in this frame's samples
    double onsetTime = 0.0;    // when, in seconds of the sound since it began
    double bpm = 0.0;          // the tempo the onsets keep, 0 until there is one
};

class AudioAnalyser {
public:
    static constexpr int kWindow = 2048;
    static constexpr double kLowestBpm = 60.0, kHighestBpm = 180.0;

    explicit AudioAnalyser(int sampleRate, double lowEdgeHz = 250.0, double highEdgeHz = 4000.0);
    ~AudioAnalyser();
    AudioAnalyser(const AudioAnalyser&) = delete;
    AudioAnalyser& operator=(const AudioAnalyser&) = delete;

    int SampleRate() const { return rate_; }
    // The edges between low and mid, and mid and high.
    void SetBandEdges(double lowEdgeHz, double highEdgeHz);
    // The samples since the last call (any count, 0 too) into `out`.
    void Analyse(const float* samples, std::size_t count, AudioFeatures* out);
    // Back to silence and no history (a jump in a file).
    void Reset();

    // Where band k of the 16 begins, in Hz (k = 16: where the last ends).
    static double BandEdgeHz(int k);

private:
    int rate_;
    kiss_fftr_state* fft_ = nullptr;
    std::vector<float> ring_;       // the last kWindow samples
    std::size_t ringAt_ = 0;        // where the next sample goes
    std::vector<float> window_;     // Hann
    std::vector<float> frame_;      // the windowed samples, in order
    std::vector<float> spectrum_;   // the FFT's output, as kiss_fft_cpx pairs
    std::vector<float> magnitude_, lastMagnitude_;
    std::vector<double> power_;     // each bin's power summed from the first: power_[k] holds bins below k
    int lowBin_ = 0, highBin_ = 0;  // the first bin of mid, and of high
    int bandBins_[AudioFeatures::kBands + 1] = {};
    std::uint64_t samplesSeen_ = 0;
    // Onsets: the spectral flux of recent frames, and when the last onset was.
    static constexpr int kFluxHistory = 43;
    float flux_[kFluxHistory] = {};
    int fluxCount_ = 0, fluxAt_ = 0;
    double lastOnset_ = -1.0;
    // The tempo: when the recent onsets were.
    static constexpr int kOnsetHistory = 32;
    double onsets_[kOnsetHistory] = {};
    int onsetCount_ = 0, onsetAt_ = 0;
    double bpm_ = 0.0;
    double EstimateBpm() const;
};
