#include "audio/AudioAnalysis.h"

#include <algorithm>
#include <cmath>

#include "kiss_fftr.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// Frames closer than this to the last onset are the same beat.
constexpr double kOnsetGapSeconds = 0.1;

int BinOf(double hz, int rate) {
    const int bin = static_cast<int>(std::lround(hz * AudioAnalyser::kWindow / rate));
    return std::clamp(bin, 1, AudioAnalyser::kWindow / 2 + 1);
}
}  // namespace

double AudioAnalyser::BandEdgeHz(int k) { return 20.0 * std::pow(1000.0, k / static_cast<double>(AudioFeatures::kBands)); }

AudioAnalyser::AudioAnalyser(int sampleRate, double lowEdgeHz, double highEdgeHz)
    : rate_(sampleRate > 0 ? sampleRate : 48000),
      ring_(kWindow, 0.0f),
      window_(kWindow),
      frame_(kWindow),
      spectrum_(kWindow + 2),
      magnitude_(kWindow / 2 + 1, 0.0f),
      lastMagnitude_(kWindow / 2 + 1, 0.0f),
      power_(kWindow / 2 + 2, 0.0) {
    fft_ = kiss_fftr_alloc(kWindow, 0, nullptr, nullptr);
    for (int n = 0; n < kWindow; ++n) window_[static_cast<std::size_t>(n)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * n / kWindow));
    SetBandEdges(lowEdgeHz, highEdgeHz);
    for (int k = 0; k <= AudioFeatures::kBands; ++k) bandBins_[k] = BinOf(BandEdgeHz(k), rate_);
}

AudioAnalyser::~AudioAnalyser() { kiss_fftr_free(fft_); }

void AudioAnalyser::SetBandEdges(double lowEdgeHz, double highEdgeHz) {
    lowBin_ = BinOf(lowEdgeHz, rate_);
    highBin_ = std::max(lowBin_, BinOf(highEdgeHz, rate_));
}

void AudioAnalyser::Reset() {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    std::fill(lastMagnitude_.begin(), lastMagnitude_.end(), 0.0f);
    ringAt_ = 0;
    samplesSeen_ = 0;
    fluxCount_ = fluxAt_ = 0;
    onsetCount_ = onsetAt_ = 0;
    lastOnset_ = -1.0;
    bpm_ = 0.0;
}

void AudioAnalyser::Analyse(const float* samples, std::size_t count, AudioFeatures* out) {
    // The level of what is new, and where in it the loudest rise comes: an onset's time.
    double squares = 0.0;
    float peak = 0.0f;
    std::size_t firstLoud = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        squares += static_cast<double>(v) * v;
        const float a = std::fabs(v);
        if (a > peak) peak = a;
        ring_[ringAt_] = v;
        ringAt_ = (ringAt_ + 1) % ring_.size();
    }
    for (std::size_t i = 0; i < count; ++i)
        if (std::fabs(samples[i]) >= 0.5f * peak) {
            firstLoud = i;
            break;
        }
    const std::uint64_t firstSample = samplesSeen_;
    samplesSeen_ += count;
    out->rms = count ? static_cast<float>(std::sqrt(squares / static_cast<double>(count))) : 0.0f;
    out->peak = peak;

    // The ring from its oldest sample on, in two runs: no division per sample.
    const std::size_t older = ring_.size() - ringAt_;
    for (std::size_t n = 0; n < older; ++n) frame_[n] = ring_[ringAt_ + n] * window_[n];
    for (std::size_t n = older; n < ring_.size(); ++n) frame_[n] = ring_[n - older] * window_[n];
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(spectrum_.data());
    kiss_fftr(fft_, frame_.data(), bins);
    // A sine of amplitude A puts A²N²·3/32 into its lobe (Hann: Σw² = 3N/8);
    // 16/(3N²) of a band's energy is then the RMS it holds, squared. Each
    // bin's power once, summed as it goes, makes every band one subtraction.
    const double scale = 16.0 / (3.0 * kWindow * static_cast<double>(kWindow));
    const int top = kWindow / 2 + 1;
    // Three passes the compiler can keep apart: powers, magnitudes (sqrt of a
    // power that is never negative), and the running sum in double.
    float* magnitude = magnitude_.data();
    for (int k = 0; k < top; ++k) magnitude[k] = bins[k].r * bins[k].r + bins[k].i * bins[k].i;
    double running = 0.0;
    power_[0] = power_[1] = 0.0;  // the DC bin is no band's
    for (int k = 1; k < top; ++k) {
        running += magnitude[k];
        power_[static_cast<std::size_t>(k) + 1] = running;
    }
    for (int k = 0; k < top; ++k) magnitude[k] = std::sqrt(magnitude[k]);
    const auto bandRms = [&](int from, int to) {
        const double energy = to > from ? power_[static_cast<std::size_t>(to)] - power_[static_cast<std::size_t>(from)] : 0.0;
        return static_cast<float>(std::sqrt(std::max(0.0, energy) * scale));
    };
    out->low = bandRms(1, lowBin_);
    out->mid = bandRms(lowBin_, highBin_);
    out->high = bandRms(highBin_, top);
    for (int k = 0; k < AudioFeatures::kBands; ++k) out->bands[k] = bandRms(bandBins_[k], std::max(bandBins_[k], bandBins_[k + 1]));

    // Onsets: the spectrum's rise since the last frame (spectral flux) well
    // above its recent run, and loud enough to be more than noise.
    // Four sums side by side: a float sum in one line waits on every add before it.
    const float* last = lastMagnitude_.data();
    float rises[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int k = 1;
    for (; k + 4 <= top; k += 4)
        for (int j = 0; j < 4; ++j) rises[j] += std::max(magnitude[k + j] - last[k + j], 0.0f);
    for (; k < top; ++k) rises[0] += std::max(magnitude[k] - last[k], 0.0f);
    double flux = static_cast<double>(rises[0]) + rises[1] + rises[2] + rises[3];
    std::swap(magnitude_, lastMagnitude_);
    flux *= 4.0 / kWindow;  // on a full-scale amplitude's scale
    double mean = 0.0, spread = 0.0;
    for (int k = 0; k < fluxCount_; ++k) mean += flux_[k];
    if (fluxCount_) mean /= fluxCount_;
    for (int k = 0; k < fluxCount_; ++k) spread += (flux_[k] - mean) * (flux_[k] - mean);
    if (fluxCount_) spread = std::sqrt(spread / fluxCount_);
    flux_[fluxAt_] = static_cast<float>(flux);
    fluxAt_ = (fluxAt_ + 1) % kFluxHistory;
    fluxCount_ = std::min(fluxCount_ + 1, kFluxHistory);
    const double when = static_cast<double>(firstSample + firstLoud) / rate_;
    out->onset = count > 0 && flux > 0.01 && flux > mean + 2.0 * spread + 0.005 &&
                 (lastOnset_ < 0.0 || when - lastOnset_ >= kOnsetGapSeconds);
    if (out->onset) {
        lastOnset_ = when;
        out->onsetTime = when;
        onsets_[onsetAt_] = when;
        onsetAt_ = (onsetAt_ + 1) % kOnsetHistory;
        onsetCount_ = std::min(onsetCount_ + 1, kOnsetHistory);
        bpm_ = EstimateBpm();  // the votes change only with an onset
    }
    out->bpm = bpm_;
}

// Every pair of recent onsets votes for the tempo its interval is (folded by
// octaves into 60–180 BPM), in half-BPM bins with their neighbours; a pair
// further apart votes less (its interval holds several beats, and folding it
// names half the tempo as often as the tempo). The winner is refined to the
// mean of the votes near it.
double AudioAnalyser::EstimateBpm() const {
    if (onsetCount_ < 4) return 0.0;
    constexpr int kBins = static_cast<int>((kHighestBpm - kLowestBpm) * 2) + 1;
    double votes[kBins] = {};
    const auto fold = [](double bpm) {
        while (bpm < kLowestBpm) bpm *= 2.0;
        while (bpm >= kHighestBpm) bpm /= 2.0;
        return bpm;
    };
    const auto each = [&](auto&& take) {
        for (int a = 0; a < onsetCount_; ++a)
            for (int b = a + 1; b < onsetCount_; ++b) {
                const double interval = std::fabs(onsets_[b] - onsets_[a]);
                if (interval < 0.25 || interval > 4.0) continue;
                take(fold(60.0 / interval), 1.0 / interval);
            }
    };
    each([&](double bpm, double weight) {
        const int bin = static_cast<int>(std::lround((bpm - kLowestBpm) * 2));
        for (int d = -1; d <= 1; ++d)
            if (bin + d >= 0 && bin + d < kBins) votes[bin + d] += d == 0 ? weight : 0.5 * weight;
    });
    const int best = static_cast<int>(std::max_element(votes, votes + kBins) - votes);
    if (votes[best] < 2.0) return 0.0;
    const double centre = kLowestBpm + best / 2.0;
    double sum = 0.0;
    int n = 0;
    each([&](double bpm, double) {
        if (std::fabs(bpm - centre) <= 1.0) {
            sum += bpm;
            ++n;
        }
    });
    return n ? sum / n : centre;
}
