// The audio analysis against figures that are not its own: sounds made by
// sox (tests/data/make_audio_fixtures.sh), read by Tavrin's WAV reader and
// analysed a frame at a time as at 60 frames a second, give the RMS and
// peak sox's `stats` reports (within 0.5 dB), their energy in the band and
// spectrum band of their frequency, onsets at the clicks (within a frame)
// and the clicks' tempo (within 1 BPM); and a frame allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/AudioAnalysis.h"
#include "audio/AudioMapping.h"
#include "properties/ExposedProperty.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSound.h"

namespace {
constexpr std::size_t kFrameSamples = 800;  // 48 kHz at 60 frames a second

struct SoxStats {
    double rmsDb = 0.0, peakDb = 0.0;
};

std::map<std::string, SoxStats> ReadSoxStats() {
    std::map<std::string, SoxStats> stats;
    std::ifstream in(BesideTestProgram("audio-fixtures", "stats.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, rms, peak;
        fields >> name >> rms >> peak;
        stats[name] = {std::strtod(rms.c_str(), nullptr), std::strtod(peak.c_str(), nullptr)};
    }
    return stats;
}

double Db(double level) { return 20.0 * std::log10(level); }

struct Analysed {
    std::vector<AudioFeatures> frames;
    double rms = 0.0;
    float peak = 0.0f;
};

Analysed Analyse(const std::string& name) {
    TestSound sound;
    Analysed run;
    if (!sound.Read(BesideTestProgram("audio-fixtures", name))) {
        ADD_FAILURE() << "cannot read " << name << " (made by make_audio_fixtures.sh)";
        return run;
    }
    AudioAnalyser analyser(sound.view.format.sampleRate);
    double squares = 0.0;
    for (std::size_t at = 0; at < sound.samples.size(); at += kFrameSamples) {
        const std::size_t n = std::min(kFrameSamples, sound.samples.size() - at);
        AudioFeatures f;
        analyser.Analyse(sound.samples.data() + at, n, &f);
        squares += static_cast<double>(f.rms) * f.rms * static_cast<double>(n);
        run.peak = std::max(run.peak, f.peak);
        run.frames.push_back(f);
    }
    run.rms = std::sqrt(squares / static_cast<double>(sound.samples.size()));
    return run;
}
}  // namespace

TEST(AudioAnalysis, LevelsAreTheOnesSoxMeasures) {
    const auto stats = ReadSoxStats();
    for (const char* name : {"sine-100.wav", "sine-1000.wav", "sine-8000.wav", "clicks-120.wav"}) {
        ASSERT_TRUE(stats.count(name)) << name << " is not in stats.txt";
        const Analysed run = Analyse(name);
        EXPECT_NEAR(Db(run.rms), stats.at(name).rmsDb, 0.5) << name;
        EXPECT_NEAR(Db(run.peak), stats.at(name).peakDb, 0.5) << name;
    }
    const Analysed silence = Analyse("silence.wav");
    for (const AudioFeatures& f : silence.frames) {
        EXPECT_EQ(f.rms, 0.0f);
        EXPECT_EQ(f.peak, 0.0f);
        EXPECT_EQ(f.low + f.mid + f.high, 0.0f);
        EXPECT_FALSE(f.onset);
    }
}

TEST(AudioAnalysis, ASineIsInItsBandAndItsSpectrumBand) {
    const struct {
        const char* name;
        double hz;
        int band;  // 0 low, 1 mid, 2 high
    } cases[] = {{"sine-100.wav", 100, 0}, {"sine-1000.wav", 1000, 1}, {"sine-8000.wav", 8000, 2}};
    for (const auto& c : cases) {
        const Analysed run = Analyse(c.name);
        ASSERT_GT(run.frames.size(), 10u);
        // Once 2,048 samples have come, the window is all sine.
        const AudioFeatures& f = run.frames[run.frames.size() / 2];
        const float bands[3] = {f.low, f.mid, f.high};
        // -6 dBFS: amplitude 0.5, RMS 0.354.
        EXPECT_NEAR(bands[c.band], 0.354f, 0.02f) << c.name;
        for (int b = 0; b < 3; ++b) {
            if (b == c.band) continue;
            EXPECT_LT(bands[b], 0.02f) << c.name << " in band " << b;
        }
        int loudest = 0;
        for (int k = 1; k < AudioFeatures::kBands; ++k)
            if (f.bands[k] > f.bands[loudest]) loudest = k;
        EXPECT_LE(AudioAnalyser::BandEdgeHz(loudest), c.hz) << c.name;
        EXPECT_GT(AudioAnalyser::BandEdgeHz(loudest + 1), c.hz) << c.name;
        EXPECT_FALSE(run.frames.back().onset) << c.name << ": a steady sine has no onset";
    }
}

TEST(AudioAnalysis, OnsetsComeAtTheClicksAndTheirTempoIsFound) {
    const Analysed run = Analyse("clicks-120.wav");
    std::vector<double> onsets;
    for (std::size_t i = 0; i < run.frames.size(); ++i)
        if (run.frames[i].onset) onsets.push_back(static_cast<double>(i) / 60.0);
    ASSERT_EQ(onsets.size(), 16u);
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        // The frame whose samples hold the click: it begins before the click and ends after.
        const double click = 0.3 + 0.5 * static_cast<double>(k);
        EXPECT_NEAR(onsets[k], click, 1.0 / 60.0 + 1e-9) << "click " << k;
    }
    EXPECT_NEAR(run.frames.back().bpm, 120.0, 1.0);
}

TEST(AudioAnalysis, AFrameAllocatesNothing) {
    AudioAnalyser analyser(48000);
    std::vector<float> samples(kFrameSamples);
    AudioFeatures f;
    for (int frame = 0; frame < 3; ++frame) analyser.Analyse(samples.data(), samples.size(), &f);
    const long long before = ThisThreadAllocationCount();
    for (int frame = 0; frame < 120; ++frame) {
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = (frame % 30 == 0 && i < 100) ? 0.8f : 0.0f;  // a click every half second
        analyser.Analyse(samples.data(), samples.size(), &f);
    }
    EXPECT_EQ(ThisThreadAllocationCount(), before);
}

TEST(AudioMapping, SourcesSmoothingAndRangesMakeTheValue) {
    const struct {
        const char* name;
        bool ok;
    } names[] = {{"level", true}, {"peak", true}, {"low", true}, {"mid", true}, {"high", true}, {"band0", true},
                 {"band15", true}, {"onset", true}, {"band16", false}, {"band01", false}, {"band", false}, {"Level", false}};
    for (const auto& n : names) {
        AudioSourceId source;
        EXPECT_EQ(ParseAudioSource(n.name, &source), n.ok) << n.name;
        if (n.ok) {
            EXPECT_EQ(AudioSourceName(source), n.name);
        }
    }
    // A time constant: after one of them 63.2 % of the way; none jumps; attack up, release down.
    EXPECT_NEAR(SmoothAudio(0.0, 1.0, 0.5, 0.5, 2.0), 1.0 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(SmoothAudio(1.0, 0.0, 2.0, 0.5, 2.0), std::exp(-1.0), 1e-12);
    EXPECT_EQ(SmoothAudio(0.2, 0.9, 1.0 / 60, 0.0, 0.0), 0.9);
    EXPECT_EQ(AudioMappedValue(2.0, 6.0, 2.0, 0.25), 4.0);
    EXPECT_EQ(AudioMappedValue(2.0, 6.0, 2.0, 0.9), 6.0);  // clamped at the top of its part of the range
    EXPECT_EQ(AudioMappedValue(6.0, 2.0, 1.0, 0.25), 5.0);  // a part given high to low runs down

    VornalExposedPropertyFloat speed;
    speed.id = "speed";
    speed.valueCount = 1;
    speed.rangeMin = 0.0f;
    speed.rangeMax = 10.0f;
    VornalExposedPropertyFloat tint;
    tint.id = "tint";
    tint.type = TypeCode(ExposedPropertyType::Colour);
    tint.valueCount = 4;
    VornalExposedPropertyInt mode;
    mode.id = "mode";
    mode.type = TypeCode(ExposedPropertyType::Enum);
    mode.enums = {"a", "b"};
    std::vector<VornalExposedProperty*> properties{&speed, &tint, &mode};
    EXPECT_FALSE(CanDriveByAudio(mode));

    InstanceAudio audio;
    AudioMappingSettings level;  // the whole range, no smoothing
    audio.Set("speed", level);
    AudioMappingSettings onset;
    onset.source.kind = AudioSourceId::Kind::Onset;
    onset.wholeRange = false;
    onset.low = 0.2;
    onset.high = 0.8;
    onset.component = 2;
    audio.Set("tint", onset);
    audio.Set("mode", level);  // a list: never written
    AudioFeatures f;
    f.rms = 0.354f;
    f.onset = true;
    audio.Apply(properties, f, 1.0 / 60);
    EXPECT_NEAR(speed.Values()[0], 3.54f, 1e-5f);
    EXPECT_EQ(tint.Values()[2], 0.8f);
    EXPECT_EQ(tint.Values()[0], 0.0f);
    EXPECT_EQ(mode.value, 0);
    const long long before = ThisThreadAllocationCount();
    f.onset = false;
    for (int frame = 0; frame < 60; ++frame) audio.Apply(properties, f, 1.0 / 60);
    EXPECT_EQ(ThisThreadAllocationCount(), before);
    EXPECT_NEAR(tint.Values()[2], 0.2f, 1e-6f);
}
