// The tempo waves count beats in: beats are a function of the clock time (the
// same time, the same beats, going back too); a new BPM keeps the count where
// it is; taps set the BPM from their mean interval and put a beat on the tap;
// following a click track made by sox finds its tempo and puts beats on its clicks.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/AudioAnalysis.h"
#include "audio/Tempo.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSound.h"

namespace {
double BeatDistance(const Tempo& tempo, double time) {
    const double phase = tempo.Phase(time);
    return std::fmin(phase, 1.0 - phase);
}
}  // namespace

TEST(Tempo, BeatsFollowTheClockAndAChangeKeepsTheCount) {
    Tempo tempo;
    EXPECT_EQ(tempo.Bpm(), 120.0);
    EXPECT_DOUBLE_EQ(tempo.Beats(1.5), 3.0);
    EXPECT_DOUBLE_EQ(tempo.Beats(-0.5), -1.0);  // a clock before 0 counts back
    EXPECT_DOUBLE_EQ(tempo.Phase(0.25), 0.5);
    ASSERT_TRUE(tempo.Set(60.0, 2.0));  // at time 2, beat 4
    EXPECT_DOUBLE_EQ(tempo.Beats(2.0), 4.0);
    EXPECT_DOUBLE_EQ(tempo.Beats(3.0), 5.0);
    EXPECT_DOUBLE_EQ(tempo.Beats(3.0), 5.0);  // the same time, the same beats
    EXPECT_DOUBLE_EQ(tempo.Beats(1.0), 3.0);  // and back
    for (double bad : {19.9, 400.1, std::nan("")}) EXPECT_FALSE(tempo.Set(bad, 3.0)) << bad;
    EXPECT_EQ(tempo.Bpm(), 60.0);
}

TEST(Tempo, TapsSetTheBpmAndPutABeatOnTheTap) {
    Tempo tempo;
    // Four taps 0.4 s apart: 150 BPM, and a beat on the last one (clock time 10.1).
    for (int k = 0; k < 4; ++k) tempo.Tap(100.0 + 0.4 * k, 9.0 + 0.4 * k - 0.1);
    EXPECT_NEAR(tempo.Bpm(), 150.0, 1e-9);
    EXPECT_NEAR(BeatDistance(tempo, 10.1), 0.0, 1e-9);
    EXPECT_NEAR(BeatDistance(tempo, 10.5), 0.0, 1e-9);
    // A pause longer than the gap starts a new count: one tap moves the beat, not the BPM.
    tempo.Tap(105.0, 20.05);
    EXPECT_EQ(tempo.Taps(), 1);
    EXPECT_NEAR(tempo.Bpm(), 150.0, 1e-9);
    EXPECT_NEAR(BeatDistance(tempo, 20.05), 0.0, 1e-9);
    // More taps than are kept: the mean interval of the last ones.
    for (int k = 1; k <= 12; ++k) tempo.Tap(105.0 + 0.5 * k, 21.0);
    EXPECT_EQ(tempo.Taps(), Tempo::kTapsKept);
    EXPECT_NEAR(tempo.Bpm(), 120.0, 1e-9);
}

TEST(Tempo, FollowingAClickTrackFindsItsTempoAndItsBeats) {
    TestSound sound;
    ASSERT_TRUE(sound.Read(BesideTestProgram("audio-fixtures", "clicks-120.wav"))) << "made by make_audio_fixtures.sh";
    AudioAnalyser analyser(sound.view.format.sampleRate);
    Tempo tempo;
    ASSERT_TRUE(tempo.Set(97.0, 0.0));
    tempo.Follow(true);
    constexpr std::size_t kFrame = 800;  // 60 frames a second
    for (std::size_t at = 0; at + kFrame <= sound.samples.size(); at += kFrame) {
        AudioFeatures f;
        analyser.Analyse(sound.samples.data() + at, kFrame, &f);
        // The frame at clock time t heard [t - 1/60, t).
        tempo.Follow(f.bpm, f.onset, static_cast<double>(at + kFrame) / 48000.0);
    }
    EXPECT_NEAR(tempo.Bpm(), 120.0, 1.0);
    // The last clicks fall on beats, to within the frame that heard them (a thirtieth of a beat).
    for (int k = 12; k < 16; ++k) EXPECT_LT(BeatDistance(tempo, 0.3 + 0.5 * k), 1.0 / 30.0 + 0.01) << "click " << k;
    // Not following, the sound changes nothing.
    tempo.Follow(false);
    tempo.Follow(150.0, true, 9.0);
    EXPECT_NEAR(tempo.Bpm(), 120.0, 1.0);
}
