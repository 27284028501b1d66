// Sound as an input of instances through the real host: a session with a
// WAV file (made by sox) and a level mapping, rendered offline, hands the
// recording block at each frame the level of exactly that frame's samples,
// and two renders give the same bytes; a file that is not one is refused
// with a reason and the host runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/HostApp.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSound.h"

namespace {
std::string JsonPath(const std::string& path) {
    std::string escaped;
    for (char ch : path) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return escaped;
}
}  // namespace

TEST(AudioRender, EachFrameGetsTheLevelOfExactlyItsSamplesTwiceTheSame) {
    const std::string sound = BesideTestProgram("audio-fixtures", "silence-then-sine.wav");
    TestSound samples;
    ASSERT_TRUE(samples.Read(sound)) << sound << " (made by make_audio_fixtures.sh)";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "tavrin-audio-render-" + std::to_string(GetCurrentProcessId());
    const std::string sessionPath = folder + "-session.tavrin";
    {
        // The level's part of the range 0 to 1: the value is the RMS itself.
        std::ofstream f(sessionPath, std::ios::binary);
        f << R"({"tavrinSession": 1, "outputWidth": 64, "outputHeight": 36, "audioInput": {"file": ")" + JsonPath(sound) +
                 R"("}, "blocks": [{"path": ")" + JsonPath(TestBlockPath("recorder")) +
                 R"(", "instances": [{"audio": [{"property": "level", "source": "level", "low": 0, "high": 1}]}]}]})";
    }
    const std::string setupPath = folder + "-setup.txt";
    {
        std::ofstream f(setupPath, std::ios::binary);
        f << "property\tlevel\tfloat\t5\t-\t0\t0,10\t-1\t0\n";
    }
    constexpr int kFrames = 40;
    constexpr double kFps = 30.0;
    std::vector<std::string> renders;
    for (int run = 0; run < 2; ++run) {
        Recorder recorder(TestBlockPath("recorder"));
        recorder.ApplySetup(setupPath);
        TestHost test(320, 240);
        HostApp& host = test.host();
        std::string message;
        ASSERT_TRUE(host.OpenSession(sessionPath, true, &message)) << message;
        ASSERT_TRUE(host.inputs.audio.Active()) << message;
        recorder.Log();
        const std::string out = folder + "-" + std::to_string(run);
        ASSERT_EQ(RenderToFolder(host, out, kFrames, kFps, 64, 36, [&] { host.RenderFrame(); }), "");
        // The level sent last before each SetTime is the frame's: the RMS of [t − 1/30, t).
        std::vector<double> levels;
        int checked = 0;
        std::string sequence;
        for (const std::string& line : recorder.Log()) {
            if (line.rfind("MorvaneSetFloatPropertyValueByIndex ", 0) == 0) levels.push_back(std::atof(line.c_str() + 36));
            if (line.rfind("MorvaneSetTime ", 0) != 0 || levels.empty()) continue;
            const double t = std::atof(line.c_str() + 15);
            const auto first = static_cast<std::size_t>(std::max(0.0, std::floor((t - 1.0 / kFps) * 48000.0 + 0.5)));
            const auto last = static_cast<std::size_t>(std::floor(t * 48000.0 + 0.5));
            if (last <= first) continue;  // the first frame has no interval behind it
            double squares = 0.0;
            for (std::size_t i = first; i < last; ++i) squares += static_cast<double>(samples.samples[i]) * samples.samples[i];
            const double rms = std::sqrt(squares / static_cast<double>(last - first));
            EXPECT_NEAR(levels.back(), rms, 1e-4) << "at " << t;
            EXPECT_NEAR(levels.back(), t <= 0.5 + 1e-9 ? 0.0 : 0.354, 0.01) << "at " << t;
            sequence += line + " " + std::to_string(levels.back()) + "\n";
            ++checked;
        }
        EXPECT_GE(checked, kFrames - 2);
        const std::string frames = RenderedFrameBytes(out, kFrames);
        ASSERT_FALSE(frames.empty()) << "a frame of the render is missing";
        sequence += frames;
        renders.push_back(sequence);
    }
    EXPECT_EQ(renders[0], renders[1]) << "two renders of the session give the same bytes";
    std::remove(sessionPath.c_str());
    std::remove(setupPath.c_str());
}

// Media Foundation's decoders (Wine's through GStreamer here) give the sine's level as sox made it.
TEST(AudioRender, FilesWindowsDecodesGiveTheLevelOfTheirSound) {
    for (const char* name : {"sine-1000.flac", "sine-1000.mp3"}) {
        AudioInput input;
        AudioInputSettings settings;
        settings.file = BesideTestProgram("audio-fixtures", name);
        ASSERT_TRUE(input.Open(settings)) << name << ": " << input.error;
        EXPECT_NEAR(input.FileSeconds(), 2.0, 0.1) << name;
        // Enough frames for the FFT's 2,048 samples to be the sine's.
        for (int k = 54; k < 60; ++k) input.Analyse(k / 60.0, 1.0 / 60.0);
        const AudioFeatures& f = input.Analyse(1.0, 1.0 / 60.0);
        EXPECT_NEAR(20.0 * std::log10(f.rms), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.5) << name;
        EXPECT_GT(f.mid, 0.3f) << name;
    }
}

TEST(AudioRender, AFileThatIsNotOneIsRefusedWithAReason) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string stem = std::string(temp) + "tavrin-not-a-wav-" + std::to_string(GetCurrentProcessId());
    const std::string path = stem + ".wav";
    const struct {
        const char* what;
        std::string bytes;
        const char* ending;
        const char* reason;
    } cases[] = {
        {"no RIFF header", "hello", ".wav", "is not a WAV file"},
        {"a truncated header", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), ".bin", "is not a WAV file"},
        {"neither WAV nor anything Windows decodes", "hello", ".mp3", "is not a sound file"},
    };
    for (const auto& c : cases) {
        const std::string file = stem + c.ending;
        {
            std::ofstream f(file, std::ios::binary);
            f << c.bytes;
        }
        AudioInput input;
        AudioInputSettings settings;
        settings.file = file;
        EXPECT_FALSE(input.Open(settings)) << c.what;
        EXPECT_NE(input.error.find(c.reason), std::string::npos) << c.what << ": " << input.error;
        EXPECT_FALSE(input.Active()) << c.what;
        std::remove(file.c_str());
    }
    AudioInput input;
    AudioInputSettings missing;
    missing.file = path + ".gone";
    EXPECT_FALSE(input.Open(missing));
    EXPECT_NE(input.error.find("cannot read"), std::string::npos) << input.error;
    std::remove(path.c_str());
}
