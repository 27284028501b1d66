// The offline render's plain decisions: HAP frames as a player reads them
// (the header, the decode instructions, chunks that decompress to the DXT
// blocks), the movie's timing and atoms, and the render's names and settings.
// ffprobe and ffmpeg read whole movies in the render's end-to-end test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hap/HapEncoder.h"
#include "hap/QuickTimeWriter.h"
#include "hap/Snappy.h"
#include "offline/RenderSettings.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// The sizes in a HAP frame are little-endian, and the short ones take three bytes.
std::uint32_t Le24(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }
// The top byte is widened before the shift; as an int, a byte of 128 or more would be shifted into
// the sign bit.
std::uint32_t Le32(const std::uint8_t* p) { return Le24(p) | std::uint32_t(p[3]) << 24; }
// The movie's atoms store their numbers big-endian, unlike the HAP frame inside them.
std::uint32_t Be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Reads a frame the way a HAP player does and returns the texture it holds.
Bytes ReadHapFrame(const Bytes& frame, std::uint8_t* type) {
    EXPECT_GE(frame.size(), 8u);
    // A zero in the three size bytes means that the real size follows as 32 bits, so the header
    // takes 8 bytes and byte 3 is the type.
    EXPECT_EQ(Le24(frame.data()), 0u) << "the long header";
    *type = frame[3];
    EXPECT_EQ(Le32(&frame[4]), frame.size() - 8);
    const std::uint8_t* p = &frame[8];
    EXPECT_EQ(p[3], 0x01) << "decode instructions first";
    // The section's size leaves out its own 4-byte header, which is why the data is later found at
    // p + 4 + tables.
    const std::uint32_t tables = Le24(p);
    const std::uint8_t* t = p + 4;
    EXPECT_EQ(t[3], 0x02);
    // One compressor byte for each chunk, so the size of this table is also the number of chunks.
    const std::uint32_t count = Le24(t);
    const std::uint8_t* compressors = t + 4;
    const std::uint8_t* s = compressors + count;
    EXPECT_EQ(s[3], 0x03);
    EXPECT_EQ(Le24(s), 4 * count);
    // Two 4-byte headers, one byte and one 32-bit size for each chunk: 16 chunks make 4 + 16 + 4 +
    // 64 = 88.
    EXPECT_EQ(tables, 4 + count + 4 + 4 * count);
    const std::uint8_t* data = p + 4 + tables;
    Bytes texture;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t size = Le32(s + 4 + 4 * i);
        EXPECT_LE(data + size, frame.data() + frame.size());
        // A chunk marked 0x0A is stored as it is; one marked 0x0B went through Snappy and names
        // its own decompressed length.
        if (compressors[i] == 0x0A) {
            texture.insert(texture.end(), data, data + size);
        } else {
            EXPECT_EQ(compressors[i], 0x0B);
            std::uint32_t length = 0;
            EXPECT_TRUE(SnappyDeclaredLength(data, size, &length));
            Bytes chunk(length);
            std::size_t produced = 0;
            std::string why;
            EXPECT_TRUE(SnappyDecompress(data, size, chunk.data(), chunk.size(), &produced, &why)) << why;
            texture.insert(texture.end(), chunk.begin(), chunk.end());
        }
        data += size;
    }
    // Together with the bound checked for each chunk, this rules out stray bytes after the last
    // one.
    EXPECT_EQ(data, frame.data() + frame.size()) << "the chunks fill the frame";
    return texture;
}
}  // namespace

TEST(HapFrames, HoldTheDxtBlocksInChunksAPlayerCanRead) {
    const struct {
        unsigned width, height;
        HapFormat format;
        // The number asked for, which can exceed the blocks there are: 37x9 has 10 * 3 = 30 blocks
        // for 64 chunks, and 1x1 has one block for 16. The reader goes by the count in the frame.
        unsigned chunks;
        std::uint8_t type;
    } cases[] = {{64, 48, HapFormat::Dxt1, 16, 0xCB}, {130, 66, HapFormat::Dxt1, 16, 0xCB},
                 {1, 1, HapFormat::Dxt1, 16, 0xCB},   {64, 48, HapFormat::Dxt5, 4, 0xCE},
                 {37, 9, HapFormat::Dxt5, 64, 0xCE},  {320, 180, HapFormat::Dxt1, 1, 0xCB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<std::uint32_t> pixels(std::size_t(c.width) * c.height);
        // Column and row fill two bytes and a scrambled index the low one, so neighbouring blocks
        // differ and a chunk put in the wrong place shows up in the comparison.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0x80000000u | std::uint32_t((i * 2654435761u) >> 8 & 0xFF) | std::uint32_t(i % c.width) << 8 |
                        std::uint32_t(i / c.width % 256) << 16;
        HapScratch scratch;
        Bytes frame;
        EncodeHapFrame(pixels.data(), c.width, c.height, c.format, c.chunks, scratch, &frame);
        Bytes blocks;
        // The expected texture comes from the block compressor itself, so the comparison below
        // tests the packing into chunks and not the quality of the picture.
        CompressDxtBlocks(pixels.data(), c.width, c.height, c.format, &blocks);
        // For 130x66 this is 33 * 17 = 561 blocks; the edge blocks are only partly covered by the
        // picture.
        const std::size_t expected = std::size_t((c.width + 3) / 4) * ((c.height + 3) / 4) * HapBlockBytes(c.format);
        EXPECT_EQ(blocks.size(), expected) << "sizes rounded up to whole blocks";
        std::uint8_t type = 0;
        EXPECT_EQ(ReadHapFrame(frame, &type), blocks);
        EXPECT_EQ(type, c.type);
    }
    // A flat picture compresses to far less than its blocks.
    std::vector<std::uint32_t> flat(1920 * 1080, 0xFF336699u);
    HapScratch scratch;
    Bytes frame;
    EncodeHapFrame(flat.data(), 1920, 1080, HapFormat::Dxt1, 16, scratch, &frame);
    // DXT1 takes half a byte a pixel, so the blocks are 1,036,800 bytes and the frame must stay
    // below a tenth of that.
    EXPECT_LT(frame.size(), 1920u * 1080 / 2 / 10);
}

TEST(HapMovies, TimingIsExactForWholeAndNtscRates) {
    // The rate is scale / duration. 30000.0 / 1001 must be recognised as that fraction, while a
    // typed 29.97 is a different number and stays 2997 / 100.
    const struct {
        double fps;
        std::uint32_t scale, duration;
    } cases[] = {{25, 25, 1}, {30, 30, 1}, {24, 24, 1}, {120, 120, 1}, {30000.0 / 1001, 30000, 1001},
                 {24000.0 / 1001, 24000, 1001}, {29.97, 2997, 100}, {12.5, 25, 2}, {0.5, 1, 2}};
    for (const auto& c : cases) {
        std::uint32_t scale = 0, duration = 0;
        MovieTimingFor(c.fps, &scale, &duration);
        EXPECT_EQ(scale, c.scale) << c.fps;
        EXPECT_EQ(duration, c.duration) << c.fps;
    }
}

TEST(HapMovies, AtomsNestAndPointAtTheFrames) {
    MovieTrack track;
    track.width = 130;
    track.height = 66;
    // Three frames of 100, 200 and 300 bytes, the first at byte 36 of the file.
    const Bytes moov = BuildMovieAtom(track, {100, 200, 300}, 36);
    // Every atom's size stays inside its parent, all the way down.
    struct Walk {
        static void Atoms(const std::uint8_t* p, std::size_t size, std::vector<std::string>* seen) {
            // Only these are entered. The others, dref and stsd among them, count as leaves
            // because fields of their own come before anything nested.
            const std::vector<std::string> containers = {"moov", "trak", "mdia", "minf", "dinf", "stbl"};
            while (size >= 8) {
                const std::uint32_t atom = Be32(p);
                // A size below 8 could not hold the atom's own header, and a size of 0 would keep
                // the loop on the same spot.
                ASSERT_GE(atom, 8u);
                // Checked before the subtraction below, where a larger atom would wrap the
                // unsigned size.
                ASSERT_LE(atom, size);
                const std::string type(reinterpret_cast<const char*>(p + 4), 4);
                seen->push_back(type);
                for (const std::string& c : containers)
                    if (c == type) Atoms(p + 8, atom - 8, seen);
                p += atom;
                size -= atom;
            }
            EXPECT_EQ(size, 0u);
        }
    };
    std::vector<std::string> seen;
    Walk::Atoms(moov.data(), moov.size(), &seen);
    for (const char* want : {"mvhd", "tkhd", "mdhd", "hdlr", "vmhd", "dref", "stsd", "stts", "stsc", "stsz", "stco"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end()) << want;
    const std::string bytes(moov.begin(), moov.end());
    const std::size_t stco = bytes.find("stco");
    ASSERT_NE(stco, std::string::npos);
    // The match is at the type, 4 bytes into the atom; version and flags follow, then the count at
    // + 8 and the first offset at + 12. A count of 1 means the three frames lie in one chunk.
    EXPECT_EQ(Be32(&moov[stco + 8]), 1u);
    EXPECT_EQ(Be32(&moov[stco + 12]), 36u);
    // Past 4 GiB the offset takes 64 bits.
    const Bytes far = BuildMovieAtom(track, {100}, 5000000000ull);
    const std::string farBytes(far.begin(), far.end());
    EXPECT_EQ(farBytes.find("stco"), std::string::npos);
    EXPECT_NE(farBytes.find("co64"), std::string::npos);
}

TEST(RenderSettings, NamesTimesSizesAndProblems) {
    RenderSettings s;
    s.fps = 30;
    s.start = 1.5;
    // Compared as exact doubles, so the time has to come from the frame's number; adding 1/30
    // again and again would drift.
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(RenderFrameTime(s, k), 1.5 + k / 30.0);
    EXPECT_EQ(RenderPngName("demo_scene-0", 42), "demo_scene-0_00042.png");
    EXPECT_EQ(RenderPngName("a-0", 100000), "a-0_100000.png");  // past 99,999 the number grows
    // A chunk's frame k is the whole render's frame N + k: the same double.
    RenderSettings whole, chunk;
    whole.fps = chunk.fps = 29.97;
    chunk.startFrame = 700;
    // Exact again: a start time for the chunk plus k / fps could round differently in the last bit
    // from (700 + k) / fps.
    for (int k = 0; k < 300; ++k) ASSERT_EQ(RenderFrameTime(chunk, k), RenderFrameTime(whole, 700 + k)) << k;
    // The pre-roll: ceil(S × F) frames, a whole number of frames' worth not one more, never before time 0.
    const struct {
        long long startFrame;
        double start, preroll, fps;
        int frames;
    } prerolls[] = {{700, 0, 0.5, 30, 15}, {700, 0, 0.51, 30, 16}, {700, 0, 0.1, 30, 3},   {10, 0, 1, 30, 10},
                    {0, 0, 1, 30, 0},      {0, 2, 1, 30, 30},      {0, 0.5, 1, 30, 15},    {700, 0, 0, 30, 0}};
    // 0.51 s at 30 is 15.3 frames, so 16. With startFrame 10 a whole second is asked for but 10
    // frames are all there is before it, and a start of 0.5 s leaves room for 15.
    for (const auto& c : prerolls) {
        RenderSettings p;
        p.startFrame = c.startFrame;
        p.start = c.start;
        p.preroll = c.preroll;
        p.fps = c.fps;
        EXPECT_EQ(RenderPrerollFrames(p), c.frames) << c.startFrame << " " << c.start << " " << c.preroll;
    }
    EXPECT_EQ(RenderMovieName("demo_scene-0"), "demo_scene-0.mov");
    EXPECT_EQ(RenderInstanceName("C:\\blocks\\demo scene.qvbdll", 3), "demo_scene-3");
    // Either kind of slash ends the folder, and just the last extension goes, so the dot in
    // glow.v2 stays.
    EXPECT_EQ(RenderInstanceName("Z:/x/glow.v2.qvbdll", 0), "glow.v2-0");
    // The UTF-8 bytes of the accented letters are kept, while the space and the question mark each
    // become an underscore.
    EXPECT_EQ(RenderInstanceName("C:\\b\\\xC3\xA9t\xC3\xA9 v?.qvbdll", 1), "\xC3\xA9t\xC3\xA9_v_-1");

    // Either case of x is taken and 16384 is the largest side. The eleven-digit width does not fit
    // an int and must be refused rather than wrapped.
    const struct {
        const char* text;
        bool ok;
        int w, h;
    } sizes[] = {{"1920x1080", true, 1920, 1080}, {"64X32", true, 64, 32}, {"16384x1", true, 16384, 1},
                 {"16385x1", false, 0, 0},        {"0x10", false, 0, 0},   {"10x", false, 0, 0},
                 {"x10", false, 0, 0},            {"10*10", false, 0, 0},  {"-5x5", false, 0, 0},
                 {"99999999999x2", false, 0, 0}};
    for (const auto& c : sizes) {
        int w = 0, h = 0;
        EXPECT_EQ(ParseRenderSize(c.text, &w, &h), c.ok) << c.text;
        if (c.ok) {
            // Packs both sides into one number. Heights stay below 100000, so two sizes cannot
            // meet, and 16384 * 100000 still fits an int.
            EXPECT_EQ(w * 100000 + h, c.w * 100000 + c.h) << c.text;
        }
    }

    s.folder = "C:\\renders";
    EXPECT_EQ(RenderSettingsProblem(s), "");
    // Each bad copy starts again from the settings that just passed, so one field alone is the
    // cause of the problem.
    RenderSettings bad = s;
    bad.frames = 0;
    EXPECT_NE(RenderSettingsProblem(bad), "");
    bad = s;
    bad.fps = 0;
    EXPECT_NE(RenderSettingsProblem(bad), "");
    bad = s;
    bad.start = -1;
    EXPECT_NE(RenderSettingsProblem(bad), "");
    bad = s;
    bad.folder.clear();
    EXPECT_NE(RenderSettingsProblem(bad), "");
}
