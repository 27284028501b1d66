// Video files as image sources, against clips ffmpeg made at test time
// (make_video_fixtures.sh) and ffmpeg's own decode of them: the QuickTime
// tables, HAP frames, damaged files, and the frames a block is handed at each
// time, in offline renders (exact) and live (scrubbed back and forth).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/PngFile.h"
#include "hap/HapDecoder.h"
#include "hap/QuickTimeWriter.h"
#include "hap/QuickTimeReader.h"
#include "imgui.h"
#include "offline/RenderSettings.h"
#include "platform/Utf8Files.h"
#include "sources/SharedSources.h"
#include "sources/SourceWorkers.h"
#include "sources/VideoSource.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/GuardedBytes.h"
#include "video/VideoColour.h"
#include "video/VideoDecoder.h"

namespace {
// Twelve frames at 12 fps make a clip exactly one second long, which the tests below count on when
// they wrap times at 1.0. Truth also finds its pixels by these sizes.
constexpr int kFrames = 12, kWidth = 64, kHeight = 48;
constexpr double kFps = 12.0;

// The fixtures lie in a folder beside the test blocks, so the made-up block name is cut off after
// the last backslash and the fixture's name put in its place.
std::string Fixture(const std::string& name) {
    const std::string block = TestBlockPath("x");
    return block.substr(0, block.find_last_of('\\') + 1) + "video-fixtures\\" + name;
}

// A failed read is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller goes on with whatever bytes came back, perhaps none.
std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, &bytes, 64ull << 20)) << path;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Serves a byte vector to the QuickTime reader as if it were a file. It keeps a reference and no
// copy, so the vector must outlive it.
class MemoryBytes : public MovieBytes {
public:
    explicit MemoryBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool Read(std::uint64_t offset, void* out, std::size_t size) override {
        // Subtracting avoids the wrap that offset + size could have with huge values from a
        // damaged table, and the first test keeps the subtraction from going below zero. With 100
        // bytes, 10 at offset 90 are read and 11 are refused.
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        std::memcpy(out, bytes_.data() + offset, size);
        return true;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
};

// ffmpeg's decode of frame `k` at (x, y), as RGBA8 with red lowest.
std::uint32_t Truth(const std::string& name, int k, int x, int y) {
    // One clip's decode is kept between calls. The tests go through one clip at a time, so its
    // file is read once and not for each pixel; changing the name loads the other clip.
    static std::string loaded;
    static std::vector<std::uint8_t> rgba;
    if (loaded != name) {
        rgba = Bytes(Fixture(name + ".rgba"));
        loaded = name;
    }
    // Frames follow each other without padding, four bytes a pixel. Frame 1 at (20, 20) starts at
    // (3072 + 20 * 64 + 20) * 4 = 17488.
    const std::size_t at = (std::size_t(k) * kWidth * kHeight + std::size_t(y) * kWidth + x) * 4;
    // A pixel past the end gives zero, whose alpha is 0, so an opaque pixel compared with it is
    // 255 levels off and the comparison fails.
    if (at + 4 > rgba.size()) return 0;
    // The alpha byte is widened to unsigned before its shift, as 128 or more moved up 24 bits
    // would reach the sign bit of an int.
    return rgba[at] | rgba[at + 1] << 8 | rgba[at + 2] << 16 | std::uint32_t(rgba[at + 3]) << 24;
}

// The largest difference in any one channel, alpha included, and not a sum. FF102030 against
// FF122033 gives 3: the channels differ by 0, 2, 0 and 3.
int Distance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int c = 0; c < 4; ++c) {
        const int d = std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF));
        if (d > most) most = d;
    }
    return most;
}

// The highest byte comes first, so the digits read alpha, blue, green, red: opaque red prints as
// FF0000FF.
std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Every clip, and how far its frames may be from ffmpeg's decode: HAP's
// blocks are the same bytes both ways, so only how the GPU and ffmpeg round
// the block colours differs (a level or two; Hap Q's YCoCg adds the shader's
// float arithmetic against ffmpeg's integer one); H.264 adds chroma that
// the GPU filters and ffmpeg's scaler does not, on flat frames a few levels.
struct Clip {
    // The stem of the clip's .rgba file, as Truth wants it. Several clips share a fourCc, so that
    // could not tell them apart.
    const char* name;
    const char* file;
    const char* fourCc;
    // Levels allowed in each channel, in the measure Distance gives.
    int tolerance;
};
const Clip kClips[] = {{"hap1", "hap1.mov", "Hap1", 3},          {"hap1-chunks", "hap1-chunks.mov", "Hap1", 3},
                       {"hap1-plain", "hap1-plain.mov", "Hap1", 3}, {"hap5", "hap5.mov", "Hap5", 3},
                       {"hapy", "hapy.mov", "HapY", 4},           {"hapy-chunks", "hapy-chunks.mov", "HapY", 4},
                       {"h264", "h264.mp4", "avc1", 8}};
}  // namespace

// Reads each clip's table and decodes every HAP frame from the offsets it gives, then checks the
// choice of a frame for a time on a hand-made VideoInfo, with no file involved.
TEST(VideoFiles, TheTrackTablesOfEveryClipAreRead) {
    for (const Clip& clip : kClips) {
        SCOPED_TRACE(clip.file);
        const std::vector<std::uint8_t> bytes = Bytes(Fixture(clip.file));
        MemoryBytes file(bytes);
        VideoTrackTable track;
        std::string why;
        ASSERT_TRUE(ReadVideoTrack(file, &track, &why)) << why;
        EXPECT_STREQ(track.fourCc, clip.fourCc);
        EXPECT_EQ(track.width, 64u);
        EXPECT_EQ(track.height, 48u);
        ASSERT_EQ(track.frames.size(), std::size_t(kFrames));
        for (int k = 0; k < kFrames; ++k)
            EXPECT_NEAR(double(track.frames[k].start) / track.timeScale, k / kFps, 1e-9) << k;
        // A time on a frame's start and one unit after it both belong to that frame: the frame is
        // the last one begun, not the nearest.
        EXPECT_EQ(FrameAtMediaTime(track, track.frames[5].start), 5u);
        EXPECT_EQ(FrameAtMediaTime(track, track.frames[5].start + 1), 5u);
        // What follows decodes HAP sections, which the H.264 clip does not hold.
        if (clip.fourCc[0] != 'H') continue;
        HapFrameTextures textures;
        for (const MovieFrame& f : track.frames)
            ASSERT_TRUE(DecodeHapFrame(&bytes[f.offset], f.size, track.width, track.height, &textures, &why)) << why;
    }
    // The place in the clip is t * speed + offset, then wrapped or clamped. 0.25 at speed 2 from
    // 0.25 is 0.75, frame 9; 0.25 backwards is -0.25, which wraps to 0.75 when looped and holds
    // frame 0 when not. 1.0 - 1e-12 must stay on frame 11, while 0.25 + 1/3, which rounding may
    // leave just beside 7/12, must give frame 7.
    const struct {
        double t, speed, offset;
        bool loop;
        std::size_t frame;
    } times[] = {{0, 1, 0, true, 0},          {0.5, 1, 0, true, 6},     {1.0 - 1e-12, 1, 0, true, 11},
                 {1.0, 1, 0, true, 0},        {1.25, 1, 0, true, 3},    {1.25, 1, 0, false, 11},
                 {0.25, 2, 0.25, true, 9},    {0.25, -1, 0, true, 9},   {0.25, -1, 0, false, 0},
                 {7.0 / 12, 1, 0, true, 7},   {0.5, 0.5, 1.0 / 3, true, 7}};
    VideoInfo info;
    for (int k = 0; k < kFrames; ++k) info.starts.push_back(k / kFps);
    info.duration = 1.0;
    for (const auto& c : times)
        EXPECT_EQ(VideoFrameAt(info, c.t, c.speed, c.offset, c.loop), c.frame) << c.t << " " << c.speed << " " << c.offset;
}

TEST(VideoFiles, HapQAlphaAndAlphaOnlyFramesAreRead) {
    // ffmpeg writes neither: frames built by hand from the format's sections.
    auto section = [](std::uint8_t type, const std::vector<std::uint8_t>& body) {
        std::vector<std::uint8_t> s(4 + body.size());
        // The header is the body's length in three bytes, lowest first, then the type. A body of
        // 64 bytes gives 40 00 00 and the type.
        s[0] = static_cast<std::uint8_t>(body.size());
        s[1] = static_cast<std::uint8_t>(body.size() >> 8);
        s[2] = static_cast<std::uint8_t>(body.size() >> 16);
        s[3] = type;
        std::copy(body.begin(), body.end(), s.begin() + 4);
        return s;
    };
    // An 8 x 8 image has 2 x 2 blocks of 4 x 4 pixels; a BC3 block takes 16 bytes and a BC4 block
    // 8. The two fill values differ, so a mix-up of the planes shows.
    const std::vector<std::uint8_t> colour(16 * 4, 0x11), alpha(8 * 4, 0x22);  // 8 x 8: four blocks each
    auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Both orders of the HapM images expect the colour first in the result, so the decoder must
    // sort them by kind and not keep the file's order.
    const struct {
        const char* what;
        std::vector<std::uint8_t> frame;
        int count;
        HapTextureKind first;
    } good[] = {
        {"HapM, colour first", section(0x0D, join(section(0xAF, colour), section(0xA1, alpha))), 2, HapTextureKind::YCoCgBc3},
        {"HapM, alpha first", section(0x0D, join(section(0xA1, alpha), section(0xAF, colour))), 2, HapTextureKind::YCoCgBc3},
        {"HapA", section(0xA1, alpha), 1, HapTextureKind::Bc4},
    };
    for (const auto& c : good) {
        HapFrameTextures textures;
        std::string why;
        ASSERT_TRUE(DecodeHapFrame(c.frame.data(), c.frame.size(), 8, 8, &textures, &why)) << c.what << ": " << why;
        EXPECT_EQ(textures.count, c.count) << c.what;
        EXPECT_EQ(textures.textures[0].kind, c.first) << c.what;
        EXPECT_EQ(textures.textures[0].blocks, c.first == HapTextureKind::Bc4 ? alpha : colour) << c.what;
        if (c.count == 2) {
            EXPECT_EQ(textures.textures[1].blocks, alpha) << c.what;
        }
    }
    // The sizes in the section headers are right in each of these, so the refusal has to come from
    // the contents: the types, how many images there are, or an alpha of 31 bytes where 32 are
    // needed.
    const struct {
        const char* what;
        std::vector<std::uint8_t> frame;
    } bad[] = {
        {"two colour images", section(0x0D, join(section(0xAF, colour), section(0xAF, colour)))},
        {"three images", section(0x0D, join(join(section(0xAF, colour), section(0xA1, alpha)), section(0xA1, alpha)))},
        {"an alpha too short", section(0xA1, std::vector<std::uint8_t>(alpha.begin(), alpha.end() - 1))},
        {"an unknown format", section(0xA7, alpha)},
        {"an unknown compressor", section(0xD1, alpha)},
        {"no images", section(0x0D, {})},
    };
    for (const auto& c : bad) {
        HapFrameTextures textures;
        std::string why;
        EXPECT_FALSE(DecodeHapFrame(c.frame.data(), c.frame.size(), 8, 8, &textures, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(VideoFiles, DamagedFilesGiveAReasonAndNothingIsReadOutside) {
    const std::vector<std::uint8_t> good = Bytes(Fixture("hap1-chunks.mov"));
    // True when the table is read and every frame decodes. A refusal on either level must come
    // with a reason, and a table that is accepted must keep its frames inside the file, since the
    // decoder is then pointed straight at those bytes.
    auto check = [](const std::vector<std::uint8_t>& bytes, const char* what) {
        MemoryBytes file(bytes);
        VideoTrackTable track;
        std::string why;
        if (!ReadVideoTrack(file, &track, &why)) {
            EXPECT_FALSE(why.empty()) << what;
            return false;
        }
        bool all = true;
        HapFrameTextures textures;
        for (const MovieFrame& f : track.frames) {
            // The table promised the frame lies inside the file.
            EXPECT_LE(f.offset + f.size, bytes.size()) << what;
            if (!DecodeHapFrame(&bytes[f.offset], f.size, track.width, track.height, &textures, &why)) {
                EXPECT_FALSE(why.empty()) << what;
                all = false;
            }
        }
        return all;
    };
    // The undamaged file has to pass first, or the refusals below could have some other cause than
    // the damage.
    ASSERT_TRUE(check(good, "the good file"));
    const std::string text(good.begin(), good.end());
    // An atom is its size in four bytes, then its name, so the size begins four bytes before the
    // name found. The first place the name occurs is taken.
    auto at = [&](const char* atom) { return text.find(atom) - 4; };  // the atom's size field
    // QuickTime numbers are stored highest byte first, the other way round from the lengths in
    // HAP's section headers.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t i, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
    };
    struct Lie {
        const char* what;
        const char* atom;
        // At 0 is the atom's own size. In the tables, 8 bytes of size and name and 4 of version
        // and flags come first, so 12 is the entry count of stts and 16 its first entry; in stsz a
        // common sample size stands at 12 and the count at 16.
        std::size_t field;  // bytes after the atom's size field
        std::uint32_t value;
    } lies[] = {{"moov past the file", "moov", 0, 0x7FFFFFFF}, {"stsz count huge", "stsz", 16, 0x7FFFFFF0},
                {"stco offset past the end", "stco", 16, 0x7FFFFF00}, {"stsc first chunk 0", "stsc", 16, 0},
                {"stts counts too few", "stts", 16, 3},              {"stsd entry too big", "stsd", 16, 0x10000},
                {"trak smaller than its header", "trak", 0, 4},     {"stts entries more than held", "stts", 12, 1000000}};
    for (const Lie& lie : lies) {
        // Each lie starts from a fresh copy, so one damage cannot hide behind another.
        std::vector<std::uint8_t> bad = good;
        put32(bad, at(lie.atom) + lie.field, lie.value);
        EXPECT_FALSE(check(bad, lie.what)) << lie.what;
    }
    // An empty file, one shorter than an atom's 8 byte header, one cut early, one cut in half, and
    // one that lacks just its last byte.
    for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(100), good.size() / 2, good.size() - 1}) {
        std::vector<std::uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(check(bad, "truncated")) << cut;
    }
    // Snappy streams and chunk tables of the first frame damaged at chosen bytes.
    MemoryBytes file(good);
    VideoTrackTable track;
    std::string why;
    ASSERT_TRUE(ReadVideoTrack(file, &track, &why));
    const MovieFrame first = track.frames[0];
    // Byte 3 is the type of the outer section; the others run on through the frame to its very
    // last byte.
    for (std::size_t byte : {std::size_t(3), std::size_t(8), std::size_t(12), std::size_t(20), std::size_t(40),
                             std::size_t(first.size / 2), std::size_t(first.size - 1)}) {
        for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x7F)}) {
            std::vector<std::uint8_t> frame(good.begin() + first.offset, good.begin() + first.offset + first.size);
            frame[byte] = value;
            // From memory that ends with the frame: a read past it faults.
            const GuardedBytes guarded(frame);
            HapFrameTextures textures;
            // Either answer is allowed here: the new value may equal the old byte or only change a
            // colour. What counts is that a refusal has a reason and that no read leaves the
            // frame.
            if (!DecodeHapFrame(guarded.data(), guarded.size(), 64, 48, &textures, &why)) {
                EXPECT_FALSE(why.empty());
            }
        }
    }
    // And random bytes flipped, a fixed seed, many rounds.
    std::uint32_t seed = 26;
    // The unsigned arithmetic wraps at 32 bits, so every run makes the same flips and a failure
    // can be repeated.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bad = good;
        for (int flips = 1 + next() % 8; flips > 0; --flips) bad[next() % bad.size()] ^= static_cast<std::uint8_t>(1u << (next() % 8));
        refused += check(bad, "flipped") ? 0 : 1;
    }
    // Flips that land in picture data may still decode, so not all 2000 rounds are refused. The
    // lower bound shows that enough of them reach the tables and sections.
    EXPECT_GT(refused, 100);
}

namespace {
// A host with one recorder block whose image input "portal" is sampled at (20, 20) and painted
// into its output. That lets a test read the pixel either from a rendered PNG or from the block's
// log.
struct VideoInputHost : ::testing::Test {
    VideoInputHost() : recorder(TestBlockPath("recorder")) {
        recorder.AddProperty(Spec("portal", "image"));
        host().LoadBlock(TestBlockPath("recorder").c_str());
        recorder.SetText("sample-image", "portal:20,20");
        recorder.SetText("paint-sampled", "1");
    }
    HostApp& host() { return test.host(); }
    // The settings are looked up anew at each call, and at(0) throws if the block did not load.
    ImageSourceSettings& Settings() { return host().instances.at(0)->inputs->images.For("portal").settings; }
    void Frame() {
        // Set before each frame because ImGui writes its own estimate here whenever it starts one.
        ImGui::GetIO().Framerate = 60.0f;
        host().RenderFrame();
    }
    // The first pixel the block sampled in the last frame.
    std::uint32_t Sampled() {
        // Clearing first makes sure that the line found comes from this frame. The prefix searched
        // for is 19 characters long and the colour follows it in hex; a frame in which the block
        // sampled nothing gives 0.
        recorder.ClearLog();
        Frame();
        for (const std::string& line : recorder.Log())
            if (line.rfind("image portal 20,20 ", 0) == 0) return static_cast<std::uint32_t>(std::stoul(line.substr(19), nullptr, 16));
        return 0;
    }
    // Declared before the host, so it is built first, ready for the property to be added before
    // the block loads, and it is destroyed after the host.
    Recorder recorder;
    TestHost test{640, 480};
};
}  // namespace

TEST_F(VideoInputHost, EveryFrameOfAnOfflineRenderIsTheFrameItsTimeAsksFor) {
    // These cover a loop past the end, each clip frame shown twice, frames skipped, playing
    // backwards through zero, and running out unlooped.
    const struct {
        double fps, speed, offset;
        bool loop;
        int frames;
    } cases[] = {{12, 1, 0, true, 14}, {24, 1, 0, true, 14}, {10, 2, 0.25, true, 12}, {12, -1, 0.5, true, 10},
                 {6, 1, 0.75, false, 6}};
    int n = 0;
    for (const Clip& clip : kClips) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(clip.name) + " at " + std::to_string(c.fps) + " fps, speed " + std::to_string(c.speed) +
                         ", offset " + std::to_string(c.offset) + (c.loop ? ", looped" : ""));
            Settings().kind = ImageSourceKind::Video;
            Settings().path = Fixture(clip.file);
            Settings().speed = c.speed;
            Settings().offsetSeconds = c.offset;
            Settings().loop = c.loop;
            // The counter gives each case a folder of its own, so a PNG of an earlier case cannot
            // be taken for this one's.
            const std::string folder = TestTempFile("tavrin-video", std::string("render-") + std::to_string(n++));
            const std::string failed = RenderToFolder(host(), folder, c.frames, c.fps, 32, 16, [&] { Frame(); });
            ASSERT_EQ(failed, "");
            const ImageInput* input = host().instances[0]->inputs->images.Find("portal");
            ASSERT_TRUE(input && input->source && input->source->texture())
                << (input && input->source ? input->source->problem() : std::string("no source"));
            for (int k = 0; k < c.frames; ++k) {
                double at = c.offset + k / c.fps * c.speed;
                // The small addition keeps a product such as 6.9999999 from falling to the frame
                // before.
                int frame = static_cast<int>(std::floor(at * kFps + 1e-6));
                // C++'s % keeps the sign, hence the second wrap. At speed -1 from 0.5, picture 7
                // falls on frame -1, which becomes 11. Unlooped from 0.75 at 6 fps, picture 2
                // falls on 13 and is held at 11.
                frame = c.loop ? ((frame % kFrames) + kFrames) % kFrames : std::min(std::max(frame, 0), kFrames - 1);
                std::vector<std::uint32_t> pixels;
                unsigned w = 0, h = 0;
                ASSERT_TRUE(ReadPng(folder + "\\" + RenderPngName("recorder-0", k), &pixels, &w, &h));
                const std::uint32_t want = Truth(clip.name, frame, 20, 20);
                EXPECT_LE(Distance(pixels[0], want), clip.tolerance)
                    << "frame " << k << " shows " << Hex(pixels[0]) << ", the clip's frame " << frame << " is " << Hex(want);
            }
        }
    }
}

// A video input replaced while its worker opens and decodes, again and again
// (Media Foundation's H.264 and Tavrin's own HAP): every worker ends at the
// joiner, none is left running.
TEST(VideoFiles, AVideoReplacedWhileItDecodesLeavesNoThreadBehind) {
    auto replaceAndJoin = [](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            // The source is destroyed as soon as it is made, with no wait, so its worker can still
            // be opening or decoding. Odd rounds take H.264 and even ones HAP.
            VideoSource video(Fixture(round % 2 ? "h264.mp4" : "hap1.mov"), 1.0, 0.0, true, 0, 0);
        }
        return JoinSourceWorkers(60.0);
    };
    // Media Foundation starts threads of its own the first time it is used, and keeps them.
    ASSERT_TRUE(replaceAndJoin(4));
    // Counted after the first rounds, so that threads which stay for good are already part of it.
    const int before = ProcessThreadCount();
    EXPECT_TRUE(replaceAndJoin(50)) << SourceWorkersLeft() << " workers still run";
    // A thread left a round would be 50 more; Wine's own pools may grow by a
    // few while a loaded machine makes their work wait (seen once: 6 to 8).
    const int after = ProcessThreadCount();
    EXPECT_LE(after, before + 5) << before << " threads before, " << after << " after";
}

TEST(VideoFiles, TheColourTagOrTheSizeChoosesTheMatrix) {
    // The tagged clip's 'colr' says BT.709, limited; the untagged ones say nothing.
    const VideoColourTag tagged = ReadFileColourTag(Fixture("h264.mp4"));
    EXPECT_TRUE(tagged.present);
    EXPECT_EQ(tagged.matrix, 1);
    EXPECT_FALSE(tagged.fullRange);
    EXPECT_FALSE(ReadFileColourTag(Fixture("h264-untagged.mp4")).present);
    VideoColourTag bt601;
    bt601.present = true;
    bt601.matrix = 6;
    // A copy of the tag read from the file, so only the range differs from it.
    VideoColourTag full709 = tagged;
    full709.fullRange = true;
    // The order tested is the decoder's word, then the file's tag, then the picture's size. 960 x
    // 720 is there because its width alone would pass for SD, and a range that nobody states comes
    // out limited.
    const struct {
        SaidMatrix said;
        SaidRange range;
        VideoColourTag tag;
        unsigned width, height;
        bool bt709, fullRange;
    } cases[] = {
        {SaidMatrix::Unknown, SaidRange::Unknown, VideoColourTag(), 640, 480, false, false},   // SD: BT.601
        {SaidMatrix::Unknown, SaidRange::Unknown, VideoColourTag(), 720, 576, false, false},   // PAL is SD
        {SaidMatrix::Unknown, SaidRange::Unknown, VideoColourTag(), 1280, 720, true, false},   // HD: BT.709
        {SaidMatrix::Unknown, SaidRange::Unknown, VideoColourTag(), 960, 720, true, false},    // taller than 576
        {SaidMatrix::Unknown, SaidRange::Unknown, tagged, 64, 48, true, false},                // the tag wins over the size
        {SaidMatrix::Unknown, SaidRange::Unknown, bt601, 1920, 1080, false, false},
        {SaidMatrix::Unknown, SaidRange::Unknown, full709, 64, 48, true, true},
        {SaidMatrix::Bt601, SaidRange::Limited, tagged, 1920, 1080, false, false},             // the decoder's word first
        {SaidMatrix::Bt709, SaidRange::Full, VideoColourTag(), 64, 48, true, true},
    };
    for (const auto& c : cases) {
        const YuvColour colour = ChooseYuvColour(c.said, c.range, c.tag, c.width, c.height);
        EXPECT_EQ(colour.bt709, c.bt709) << c.width << " x " << c.height;
        EXPECT_EQ(colour.fullRange, c.fullRange) << c.width << " x " << c.height;
    }
}

TEST_F(VideoInputHost, UntaggedVideoTakesTheMatrixPlayersTakeForItsSize) {
    // Flat frames sampled inside: no chroma edge to filter, so within 3 levels.
    for (const char* name : {"h264-untagged", "h264-hd-untagged"}) {
        SCOPED_TRACE(name);
        Settings().kind = ImageSourceKind::Video;
        Settings().path = Fixture(std::string(name) + ".mp4");
        Settings().speed = 1.0;
        Settings().offsetSeconds = 0.0;
        Settings().loop = false;
        const std::string folder = TestTempFile("tavrin-video", std::string("untagged-") + name);
        // Rendered at the clips' own 12 fps from time 0, so picture k is frame k of the clip.
        ASSERT_EQ(RenderToFolder(host(), folder, 2, 12, 32, 16, [&] { Frame(); }), "");
        for (int k = 0; k < 2; ++k) {
            std::vector<std::uint32_t> pixels;
            unsigned w = 0, h = 0;
            ASSERT_TRUE(ReadPng(folder + "\\" + RenderPngName("recorder-0", k), &pixels, &w, &h));
            const std::uint32_t want = Truth(name, k, 20, 20);
            EXPECT_LE(Distance(pixels[0], want), 3) << "frame " << k << " shows " << Hex(pixels[0]) << ", ffmpeg gives " << Hex(want);
        }
    }
}

TEST_F(VideoInputHost, LiveScrubbingSteppingBackAndLoopingLandOnTheRightFrame) {
    for (const Clip& clip : kClips) {
        SCOPED_TRACE(clip.name);
        Settings().kind = ImageSourceKind::Video;
        Settings().path = Fixture(clip.file);
        Settings().speed = 1.0;
        Settings().offsetSeconds = 0.0;
        Settings().loop = true;
        // Paused, the transport stays where Seek puts it while many frames are drawn waiting for
        // the decoder.
        host().transport.Pause();
        // In turn these ask for frames 6, 1, 11, 3, 2, 0, 6 and 0: jumps both ways, a single step
        // back from 3 to 2, and two times past the end that have to loop.
        for (const double t : {0.5, 0.1, 0.95, 0.25, 0.25 - 1.0 / 12, 1.05, 2.5, 0.0}) {
            host().transport.Seek(t);
            const int frame = static_cast<int>(std::floor(std::fmod(t, 1.0) * kFps + 1e-6));
            const std::uint32_t want = Truth(clip.name, frame, 20, 20);
            // Live frames never wait: frames go by until the decoder has it.
            const ULONGLONG end = GetTickCount64() + 20000;
            std::uint32_t seen = 0;
            // The condition does all the work: it draws a frame, samples it and compares. seen
            // keeps the last colour, so after 20 s without a match the check below reports what
            // was shown.
            while (GetTickCount64() < end && Distance(seen = Sampled(), want) > clip.tolerance) {}
            EXPECT_LE(Distance(seen, want), clip.tolerance) << "at " << t << " s: " << Hex(seen) << ", frame " << frame
                                                            << " is " << Hex(want);
        }
    }
}

TEST_F(VideoInputHost, AnAlphaOnlyMovieShowsItsAlphaAsGrey) {
    // ffmpeg writes no HapA: a movie of plain BC4 frames made with Tavrin's
    // own writer. Frame k's blocks all hold alpha 40 + 50k.
    MovieTrack track;
    std::memcpy(track.fourCc, "HapA", 4);
    track.width = kWidth;
    track.height = kHeight;
    // Four units a second and one a frame: each frame lasts a quarter of a second and the four
    // make one second.
    track.timeScale = 4;
    track.frameDuration = 1;
    const std::string path = TestTempFile("tavrin-video", "alpha.mov");
    QuickTimeWriter writer;
    std::string why;
    ASSERT_TRUE(writer.Open(path, track, &why)) << why;
    const std::size_t blocks = (kWidth / 4) * (kHeight / 4);
    for (int k = 0; k < 4; ++k) {
        // 16 x 12 blocks of 8 bytes are 1536 bytes, so the length bytes are 00 06 00. The third
        // can be a fixed 0 because the size is below 65536.
        std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(blocks * 8), static_cast<std::uint8_t>(blocks * 8 >> 8), 0, 0xA1};
        for (std::size_t b = 0; b < blocks; ++b) {
            // Both BC4 end values are equal and all indices are 0, so every pixel of the block
            // decodes to exactly that value: 140 in frame 2.
            const std::uint8_t block[8] = {static_cast<std::uint8_t>(40 + 50 * k), static_cast<std::uint8_t>(40 + 50 * k), 0, 0, 0, 0, 0, 0};
            frame.insert(frame.end(), block, block + 8);
        }
        ASSERT_TRUE(writer.AddFrame(frame.data(), frame.size(), &why)) << why;
    }
    ASSERT_TRUE(writer.Finish(&why)) << why;
    Settings().kind = ImageSourceKind::Video;
    Settings().path = path;
    host().transport.Pause();
    for (int k = 0; k < 4; ++k) {
        // 0.1 s into each quarter second lies well inside the frame, away from rounding at its
        // edges.
        host().transport.Seek(k / 4.0 + 0.1);
        const std::uint32_t grey = 40u + 50u * static_cast<unsigned>(k);
        // The alpha value is expected in red, green and blue with the pixel itself opaque: 90 in
        // frame 1 gives FF5A5A5A.
        const std::uint32_t want = 0xFF000000u | grey << 16 | grey << 8 | grey;
        const ULONGLONG end = GetTickCount64() + 20000;
        std::uint32_t seen = 0;
        while (GetTickCount64() < end && Distance(seen = Sampled(), want) > 1) {}
        EXPECT_LE(Distance(seen, want), 1) << "frame " << k << ": " << Hex(seen);
    }
}

TEST_F(VideoInputHost, NoFileChosenYetSaysNothingAndAnOfflineRenderDoesNotWaitForIt) {
    Settings().kind = ImageSourceKind::Video;
    Settings().path.clear();
    for (int i = 0; i < 5; ++i) Frame();
    const ImageInput* input = host().instances[0]->inputs->images.Find("portal");
    // The input has a source even with an empty path; it just has neither a problem nor a
    // description to show.
    ASSERT_TRUE(input && input->source);
    EXPECT_EQ(input->source->problem(), "");
    EXPECT_EQ(input->source->description(), "");
    const ULONGLONG started = GetTickCount64();
    EXPECT_EQ(RenderToFolder(host(), TestTempFile("tavrin-video", "no-file"), 3, 12, 32, 16, [&] { Frame(); }), "");
    // A source that waited for a file that is not there would hold each of the frames 10 s.
    EXPECT_LT(GetTickCount64() - started, 20000u);
}

TEST_F(VideoInputHost, ADamagedFileSaysWhyAndTheBlockRendersOn) {
    std::vector<std::uint8_t> bytes = Bytes(Fixture("hap1.mov"));
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t stco = text.find("stco");
    // Counted from the name this time: 4 bytes of name, 4 of version and flags and 4 of count lead
    // to the highest byte of the first offset. 7F there points about 2 GB into the file.
    bytes[stco + 12] = 0x7F;  // the chunk's offset, far past the end
    const std::string damaged = TestTempFile("tavrin-video", "damaged.mov");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path goes to the input.
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Settings().kind = ImageSourceKind::Video;
    Settings().path = damaged;
    const ULONGLONG end = GetTickCount64() + 20000;
    const ImageInput* input = nullptr;
    // The file is opened away from the frame loop, so frames are drawn until the source reports
    // its problem or 20 s are over.
    while (GetTickCount64() < end) {
        Frame();
        input = host().instances[0]->inputs->images.Find("portal");
        if (input && input->source && !input->source->problem().empty()) break;
    }
    ASSERT_TRUE(input && input->source);
    EXPECT_EQ(input->source->problem(), "a frame lies past the end of the file");
    // Cleared so that the renders counted are those of the next three frames and not those drawn
    // while waiting.
    recorder.ClearLog();
    for (int i = 0; i < 3; ++i) Frame();
    int renders = 0;
    for (const std::string& line : recorder.Log()) renders += line.rfind("MorvaneRenderFrameToRenderTarget", 0) == 0;
    EXPECT_EQ(renders, 3) << "the block renders on, fed the test colour";
}

// Four inputs on one movie: the three with one timing share one decode and
// are handed one texture, the one at twice the speed has its own; each shows
// the frame its own timing asks for in every frame of an offline render. One
// input's file changed leaves the others on theirs.
TEST_F(VideoInputHost, InputsOnOneMovieShareItsDecodeAndEachShowsItsOwnFrames) {
    // With the one the fixture loaded, this makes four instances, whose pictures are named
    // recorder-0 to recorder-3.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_EQ(host().instances.size(), 4u);
    const double speeds[4] = {1.0, 1.0, 1.0, 2.0};
    const char* files[4] = {"hap1.mov", "hap1.mov", "hap1.mov", "hap1.mov"};
    auto input = [&](int i) -> ImageInput& { return host().instances[std::size_t(i)]->inputs->images.For("portal"); };
    // It reads files at the time of the call, so after input 1 changes its movie the same check
    // expects the new clip there and the old one elsewhere.
    auto check = [&](const std::string& folder, int frames) {
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < frames; ++k) {
                // At double speed, picture 7 of input 3 falls on 14 and wraps to frame 2, where
                // the others show 7. Loop is not set below, so this counts on looping being the
                // default.
                const int frame = static_cast<int>(std::floor(k / 12.0 * speeds[i] * kFps + 1e-6)) % kFrames;
                std::vector<std::uint32_t> pixels;
                unsigned w = 0, h = 0;
                ASSERT_TRUE(ReadPng(folder + "\\" + RenderPngName("recorder-" + std::to_string(i), k), &pixels, &w, &h));
                const std::string clip = std::string(files[i]).substr(0, std::string(files[i]).find('.'));
                const std::uint32_t want = Truth(clip, frame, 20, 20);
                EXPECT_LE(Distance(pixels[0], want), 3) << "input " << i << ", frame " << k << " shows " << Hex(pixels[0])
                                                        << ", its frame " << frame << " of " << clip << " is " << Hex(want);
            }
    };
    for (int i = 0; i < 4; ++i) {
        ImageSourceSettings& s = input(i).settings;
        s.kind = ImageSourceKind::Video;
        s.path = Fixture(files[i]);
        s.speed = speeds[i];
    }
    const std::string folder = TestTempFile("tavrin-video", "shared");
    ASSERT_EQ(RenderToFolder(host(), folder, 14, 12, 32, 16, [&] { Frame(); }), "");
    check(folder, 14);
    EXPECT_EQ(OpenSharedSources(), 2u) << "one decode for each timing";
    ASSERT_TRUE(input(0).source && input(1).source && input(3).source);
    EXPECT_EQ(input(0).source->texture(), input(1).source->texture());
    // An equal version as well as an equal texture shows that the inputs follow the same source,
    // frame for frame.
    EXPECT_EQ(input(0).source->version(), input(2).source->version());
    EXPECT_NE(input(0).source->texture(), input(3).source->texture());

    files[1] = "hap5.mov";
    input(1).settings.path = Fixture(files[1]);
    const std::string again = TestTempFile("tavrin-video", "shared-again");
    ASSERT_EQ(RenderToFolder(host(), again, 14, 12, 32, 16, [&] { Frame(); }), "");
    check(again, 14);
    // Inputs 0 and 2 still share one, input 1 has the new file, and input 3 its own speed.
    EXPECT_EQ(OpenSharedSources(), 3u);
    for (int i = 0; i < 4; ++i) input(i).settings.kind = ImageSourceKind::TestColour;
    // The changed kinds take effect when a frame is drawn, so the count is read after one.
    Frame();
    EXPECT_EQ(OpenSharedSources(), 0u) << "the last input to go closes a shared source";
}
