// LTC made by Debian's libltc (tests/data/make_ltc_fixtures.sh) and decoded
// by Tavrin's decoder from the WAV file, at each rate and sample rate,
// forwards and quiet, backwards and clipped: every frame but the first (its
// first edge has nothing before it) and the last (its last bit ends only at
// an edge that never comes) read, in order, at the right rate. And WAV files
// as nobody should write them, refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/WavFile.h"
#include "platform/Utf8Files.h"
#include "tests/support/GuardedBytes.h"
#include "tests/support/TestSound.h"
#include "tests/support/TimecodeLabels.h"
#include "timecode/LtcDecoder.h"
#include "timecode/LtcSource.h"
#include "timecode/TimecodeMailbox.h"

namespace {
std::string FixturePath(const std::string& name) { return BesideTestProgram("ltc-fixtures", name); }

struct Sound : TestSound {
    bool Read(const std::string& name) { return TestSound::Read(FixturePath(name)); }
};

struct Fixture {
    const char* fps;
    TimecodeRate rate;
};
const Fixture kFixtures[] = {{"24", TimecodeRate::Film24},
                             {"25", TimecodeRate::Ebu25},
                             {"29.97", TimecodeRate::DropFrame},
                             {"30", TimecodeRate::Smpte30}};
constexpr int kFramesInFile = 90;

}  // namespace

TEST(LtcDecoder, EveryFrameOfAnIndependentEncoderAtEveryRateBothWays) {
    for (const Fixture& fixture : kFixtures) {
        for (const char* sampleRate : {"44100", "48000"}) {
            for (const bool backward : {false, true}) {
                const std::string name = std::string("ltc-") + fixture.fps + "-" + sampleRate +
                                         (backward ? "-backward-clipped.wav" : "-forward-quiet.wav");
                Sound sound;
                ASSERT_TRUE(sound.Read(name)) << name << " (made by the ltc_fixtures test)";
                // Fed in pieces of different sizes, as a capture device hands them.
                for (const std::size_t piece : {std::size_t(1), std::size_t(441), std::size_t(4096)}) {
                    LtcDecoder decoder(sound.view.format.sampleRate);
                    std::vector<LtcFrame> frames;
                    LtcFrame found[8];
                    for (std::size_t at = 0; at < sound.samples.size(); at += piece) {
                        const std::size_t n = std::min(piece, sound.samples.size() - at);
                        const int k = decoder.Feed(sound.samples.data() + at, n, found, 8);
                        frames.insert(frames.end(), found, found + k);
                    }
                    ASSERT_EQ(frames.size(), std::size_t(kFramesInFile - 2)) << name << " in pieces of " << piece;
                    EXPECT_EQ(decoder.Rejected(), 0u) << name;
                    const TimecodeLabel start = backward ? TcLabel(0, 1, 1, 9) : TcLabel(0, 0, 58, 1);
                    std::int64_t expected = FrameCount(start, fixture.rate);
                    const double frameSamples = sound.view.format.sampleRate * FrameSeconds(fixture.rate);
                    for (std::size_t i = 0; i < frames.size(); ++i, expected += backward ? -1 : 1) {
                        const LtcFrame& f = frames[i];
                        ASSERT_EQ(f.label, LabelOfCount(expected, fixture.rate)) << name << " frame " << i;
                        ASSERT_EQ(f.rate, fixture.rate) << name << " frame " << i;
                        ASSERT_EQ(f.backward, backward) << name << " frame " << i;
                        // Where it ended: the frames are laid end to end from the file's start.
                        ASSERT_NEAR(f.endSample, (i + 2) * frameSamples, 2.0) << name << " frame " << i;
                    }
                }
            }
        }
    }
}

TEST(LtcDecoder, SilenceNoiseAndGarbageGiveNoFrames) {
    LtcDecoder decoder(48000);
    std::vector<float> samples(48000 * 2);
    LtcFrame frames[8];
    EXPECT_EQ(decoder.Feed(samples.data(), samples.size(), frames, 8), 0);
    // Noise below the quietest level LTC is read at, then loud noise and a pure tone.
    unsigned seed = 1;
    for (float& s : samples) {
        seed = seed * 1103515245u + 12345u;
        s = ((seed >> 16) / 32768.0f - 1.0f) * 0.001f;
    }
    EXPECT_EQ(decoder.Feed(samples.data(), samples.size(), frames, 8), 0);
    for (float& s : samples) s *= 900.0f;
    EXPECT_EQ(decoder.Feed(samples.data(), samples.size(), frames, 8), 0);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(i * 2.0 * 3.14159265 * 1000.0 / 48000.0) * 0.5f;
    EXPECT_EQ(decoder.Feed(samples.data(), samples.size(), frames, 8), 0);
    const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
    EXPECT_EQ(decoder.Feed(odd, 5, frames, 8), 0);
}

TEST(LtcSource, FramesArePostedWithTheTimeTheyBegan) {
    for (const bool backward : {false, true}) {
        Sound sound;
        const std::string name = backward ? "ltc-25-48000-backward-clipped.wav" : "ltc-25-48000-forward-quiet.wav";
        ASSERT_TRUE(sound.Read(name)) << name;
        TimecodeMailbox mailbox;
        LtcSource source("");
        // Not started: the file's samples are handed in as the capture thread would, 10 ms at a time.
        struct Seen {
            TimecodeLabel label;
            double at;
        };
        std::vector<Seen> seen;
        std::uint64_t last = 0;
        const double start = 1000.0;
        for (std::size_t at = 0; at < sound.samples.size(); at += 480) {
            const std::size_t n = std::min<std::size_t>(480, sound.samples.size() - at);
            source.Read(mailbox, sound.samples.data() + at, n, 48000.0, start + (at + n) / 48000.0);
            const TimecodeLatest latest = mailbox.Latest();
            if (latest.number != last) seen.push_back({latest.reading.label, latest.reading.at});
            last = latest.number;
        }
        ASSERT_EQ(seen.size(), std::size_t(kFramesInFile - 2)) << name;
        EXPECT_GE(mailbox.Latest().run, kFramesInFile - 2);
        EXPECT_EQ(mailbox.Latest().direction, backward ? -1 : 1);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            // Forwards frame i + 1 of the file began (i + 1) frames in; backwards the
            // frame read begins where its reading ends, (i + 2) frames in.
            const double began = start + (backward ? i + 2 : i + 1) * 0.04;
            ASSERT_NEAR(seen[i].at, began, 0.001) << name << " frame " << i;
        }
    }
}

// A busy machine's capture thread takes seconds of backlog at once: every
// frame in it is posted, with the time it began, however long the block.
TEST(LtcSource, ABacklogOfManyFramesInOneBlockLosesNone) {
    Sound sound;
    ASSERT_TRUE(sound.Read("ltc-25-48000-forward-quiet.wav"));
    TimecodeMailbox mailbox;
    LtcSource source("");
    const double start = 1000.0;
    source.Read(mailbox, sound.samples.data(), sound.samples.size(), 48000.0, start + sound.samples.size() / 48000.0);
    const TimecodeLatest latest = mailbox.Latest();
    EXPECT_EQ(latest.number, std::uint64_t(kFramesInFile - 2));
    EXPECT_GE(latest.run, kFramesInFile - 2);
    // The last frame read began one frame before the file's last.
    EXPECT_NEAR(latest.reading.at, start + (kFramesInFile - 2) * 0.04, 0.001);
}

TEST(WavFile, FilesAsNobodyShouldWriteThemAreRefusedWithAReason) {
    // A header of our own: fmt (16 bytes of PCM), then data of 4 bytes.
    auto wav = [](std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                  std::uint16_t align, std::uint32_t dataSize, std::size_t dataBytes) {
        std::vector<std::uint8_t> b;
        auto put = [&b](const void* p, std::size_t n) { b.insert(b.end(), (const std::uint8_t*)p, (const std::uint8_t*)p + n); };
        auto u32 = [&put](std::uint32_t v) { put(&v, 4); };
        auto u16 = [&put](std::uint16_t v) { put(&v, 2); };
        put("RIFF", 4);
        u32(0);
        put("WAVE", 4);
        put("LIST", 4);  // a chunk of another kind, odd-sized: padded to even
        u32(3);
        put("abc\0", 4);
        put("fmt ", 4);
        u32(16);
        u16(tag);
        u16(channels);
        u32(rate);
        u32(rate * align);
        u16(align);
        u16(bits);
        put("data", 4);
        u32(dataSize);
        for (std::size_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<std::uint8_t>(i));
        return b;
    };
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* problem;  // null: read
        std::size_t frames;
    } cases[] = {
        {wav(1, 1, 48000, 16, 2, 4, 4), nullptr, 2},
        {wav(1, 2, 44100, 24, 6, 12, 12), nullptr, 2},
        {wav(3, 1, 48000, 32, 4, 8, 8), nullptr, 2},
        {wav(1, 1, 48000, 16, 2, 0xFFFFFFFFu, 6), nullptr, 3},  // streamed: the rest of the file
        {wav(1, 1, 48000, 16, 2, 5, 5), nullptr, 2},            // half a frame at the end is left
        {wav(1, 0, 48000, 16, 2, 4, 4), "a channel count Tavrin does not read", 0},
        {wav(1, 33, 48000, 16, 66, 4, 4), "a channel count Tavrin does not read", 0},
        {wav(1, 1, 0, 16, 2, 4, 4), "a sample rate Tavrin does not read", 0},
        {wav(1, 1, 48000, 12, 2, 4, 4), "a sample format Tavrin does not read (PCM of 8, 16, 24 or 32 bits, or 32-bit float)", 0},
        {wav(2, 1, 48000, 16, 2, 4, 4), "a sample format Tavrin does not read (PCM of 8, 16, 24 or 32 bits, or 32-bit float)", 0},
        {wav(1, 2, 48000, 16, 2, 4, 4), "a block size that does not fit the channels and bits", 0},
    };
    for (const Case& c : cases) {
        const GuardedBytes guarded(c.bytes);
        WavView view;
        const char* problem = ReadWav(guarded.data(), guarded.size(), &view);
        if (!c.problem) {
            ASSERT_EQ(problem, nullptr) << problem;
            EXPECT_EQ(view.frames, c.frames);
            EXPECT_LE(view.data + view.frames * view.format.BytesPerFrame(), guarded.data() + guarded.size());
        } else {
            EXPECT_STREQ(problem, c.problem);
        }
    }
    // Every cut of a good file is refused or read within its bytes.
    const std::vector<std::uint8_t> good = wav(1, 1, 48000, 16, 2, 4, 4);
    for (std::size_t size = 0; size < good.size(); ++size) {
        const GuardedBytes cut(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        WavView view;
        if (!ReadWav(cut.data(), cut.size(), &view)) {
            EXPECT_LE(view.frames * 2, size);
        }
    }
    std::vector<std::uint8_t> noFormat = good;
    std::memcpy(noFormat.data() + 24, "junk", 4);
    WavView view;
    EXPECT_STREQ(ReadWav(noFormat.data(), noFormat.size(), &view), "the sound comes before its format");
}
