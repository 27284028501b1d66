// Image inputs fed from real pictures: the patterns' arithmetic, files read
// (and refused) by the real decoder, and the pixels a block actually samples
// from what it was handed, on a real device.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "gfx/D3D11Renderer.h"
#include "gfx/PngFile.h"
#include "offline/RenderSettings.h"
#include "imgui.h"
#include "sources/ImageDecoding.h"
#include "sources/FileSource.h"
#include "sources/ImageSequence.h"
#include "sources/SequenceSource.h"
#include "sources/SharedSources.h"
#include "sources/Thumbnail.h"
#include "sources/SourceWorkers.h"
#include "sources/TestPatterns.h"
#include "stb_image_write.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/BlockTestHelpers.h"

namespace {
// Pixels lie row after row with no padding, so width must be the width the vector was filled with.
// Neither coordinate is checked. The cast makes the multiplication run in size_t rather than int.
std::uint32_t At(const std::vector<std::uint32_t>& pixels, int width, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * width + x];
}

// Write callback for stb_image_write. The writer may hand over a picture in several pieces, so
// each call appends, and context must point to the std::string that collects them.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A 4 x 2 RGBA picture with a half-transparent pixel, as PNG bytes.
const unsigned char kPicture[4 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 128,
                                           1,   2, 3, 255, 4, 5,   6, 255, 7, 8, 9,   255, 250, 251, 252, 255};
// The last argument is the row stride in bytes: 4 pixels of 4 bytes each make 16.
std::string PicturePng() {
    std::string png;
    stbi_write_png_to_func(&Append, &png, 4, 2, 4, kPicture, 16);
    return png;
}

std::string WriteFixture(const std::string& name, const std::string& bytes) {
    const std::string path = TestTempFile("tavrin-sources", name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned. Binary mode keeps Windows from turning a 0x0A
    // byte inside a picture into two bytes. A file left by an earlier run is overwritten.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// One Radiance HDR pixel of (2, 0.5, 0.25), written out by hand: a mantissa
// byte per channel and a shared exponent, 130 - 136 giving 2^-6.
std::string LightHdr() {
    // The four pixel bytes contain no zero, so they can be appended as an ordinary C string. 0x80,
    // 0x20 and 0x10 are 128, 32 and 16, which times 2^-6 give 2, 0.5 and 0.25.
    return std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n") + "\x80\x20\x10\x82";
}

// A PNG whose header claims a size; the rest of the file is missing.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    // The explicit length is needed because the literal contains zero bytes that would otherwise
    // end the string. The 16 bytes are the 8-byte signature, the 4-byte chunk length of 13, and
    // the chunk name.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores its numbers with the high byte first, hence the shift from 24 down to 0: 16385 is
    // 0x4001 and is written as 00 00 40 01.
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    // These five bytes complete the 13-byte header: 8 bits per channel, colour type 6 (RGBA), then
    // zero for compression, filter and interlacing.
    png += std::string("\x08\x06\0\0\0", 5);
    png += std::string(4, '\0');  // a CRC nobody checks
    return png;
}
}  // namespace

TEST(TestPatterns, EachPatternHasTheValuesItPromises) {
    std::vector<std::uint32_t> p;
    FillPattern(TestPattern::Bars, 160, 10, &p);
    // Eight bars share 160 pixels, so each is 20 wide and the added 10 samples its middle, away
    // from the edges: bar 3 is read at x = 70.
    for (int bar = 0; bar < 8; ++bar) EXPECT_EQ(At(p, 160, bar * 20 + 10, 5), kColourBars[bar]) << bar;

    FillPattern(TestPattern::Grid, 300, 200, &p);
    // The points are picked so that just one feature of the grid covers each: the outermost
    // columns are border, 150 is the middle of 300, 128 is a multiple of the 64-pixel spacing, and
    // 100,30 lies on no line at all.
    EXPECT_EQ(At(p, 300, 0, 77), kGridBorder);
    EXPECT_EQ(At(p, 300, 299, 5), kGridBorder);
    EXPECT_EQ(At(p, 300, 150, 33), kGridCross);
    EXPECT_EQ(At(p, 300, 128, 77), kGridLine);
    EXPECT_EQ(At(p, 300, 100, 30), kGridBackground);
    // "64,64" written beside its crossing: the 6's top row, three pixels wide.
    for (int x = 66; x < 69; ++x) EXPECT_EQ(At(p, 300, x, 66), kGridLabel) << x;
    // The column just after the digit's top row is background again, so a label drawn too wide or
    // shifted to the right fails here.
    EXPECT_EQ(At(p, 300, 69, 66), kGridBackground);

    FillPattern(TestPattern::Ramp, 512, 1, &p);
    // With 512 pixels for 256 greys, each grey covers two pixels. Integer division gives 0 and 1
    // the grey 0, 255 the grey 127, 256 the grey 128 and 511 the grey 255.
    for (int x : {0, 1, 2, 255, 256, 511}) EXPECT_EQ(At(p, 512, x, 0), Rgba(x / 2, x / 2, x / 2)) << x;

    FillPattern(TestPattern::Checker, 32, 32, &p);
    EXPECT_NE(At(p, 32, 0, 0), At(p, 32, 1, 0));   // one-pixel squares above
    EXPECT_EQ(At(p, 32, 16, 16), At(p, 32, 23, 23));  // eight-pixel squares below
    // The lower half starts at row 16. Columns 16 to 23 belong to one square there, and column 24
    // is the first of the next, in the other colour.
    EXPECT_NE(At(p, 32, 16, 16), At(p, 32, 24, 16));

    // The bar crosses the picture once a second, so only the fraction of the time counts: 3.25 s
    // gives 0.25 * 640 = 160. Negative time wraps upwards instead of mirroring, so -0.25 s stands
    // at 0.75 and gives 480. A narrow picture still gets a bar at least one pixel wide.
    EXPECT_EQ(SweepBarX(0.0, 640), 0);
    EXPECT_EQ(SweepBarX(0.5, 640), 320);
    EXPECT_EQ(SweepBarX(3.25, 640), 160);
    EXPECT_EQ(SweepBarX(-0.25, 640), 480);
    EXPECT_EQ(SweepBarWidth(640), 20);
    EXPECT_EQ(SweepBarWidth(8), 1);
}

TEST(ImageDecoding, HalfFloatsRoundAsTheFormatDoes) {
    // The values sit at the edges of the format: 65504 is the largest finite half and 1e6
    // overflows to infinity, 0x7C00. 6.1035156e-5 is 2^-14, the smallest normal value, and
    // 5.9604645e-8 is 2^-24, the smallest subnormal. 1.0009766 is one step above 1, so it must set
    // just the lowest mantissa bit.
    const struct {
        float value;
        std::uint16_t half;
    } cases[] = {{0.0f, 0x0000}, {1.0f, 0x3C00},     {0.5f, 0x3800},  {-2.0f, 0xC000},     {65504.0f, 0x7BFF},
                 {1e6f, 0x7C00}, {6.1035156e-5f, 0x0400}, {5.9604645e-8f, 0x0001}, {1.0009766f, 0x3C01}};
    for (const auto& c : cases) EXPECT_EQ(HalfFromFloat(c.value), c.half) << c.value;
}

TEST(ImageDecoding, FilesArriveWithTheirPixelsAlphaAndFormat) {
    DecodedImage png = DecodeImageFile(WriteFixture("picture.png", PicturePng()), false);
    ASSERT_TRUE(png.ok()) << png.problem;
    EXPECT_EQ(png.width, 4);
    EXPECT_EQ(png.height, 2);
    EXPECT_FALSE(png.halfFloat);
    // The comparison is byte for byte, so the half-transparent pixel must come back as 10, 20, 30,
    // 128, with its colour not multiplied by its alpha.
    EXPECT_EQ(std::memcmp(png.pixels.data(), kPicture, sizeof kPicture), 0);

    // No alpha in the file: opaque.
    std::string bmp;
    // The writer takes RGB but a BMP stores BGR, with each row padded to a multiple of four bytes.
    // The six bytes given here therefore also check that the decoder restores the channel order
    // and skips the padding.
    stbi_write_bmp_to_func(&Append, &bmp, 2, 1, 3, "\x10\x20\x30\x40\x50\x60");
    DecodedImage opaque = DecodeImageFile(WriteFixture("picture.bmp", bmp), false);
    ASSERT_TRUE(opaque.ok()) << opaque.problem;
    EXPECT_EQ(std::vector<std::uint8_t>(opaque.pixels.begin(), opaque.pixels.end()),
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255}));

    // Radiance HDR: half floats, or clamped bytes for a block that wants format 28.
    const std::string hdrPath = WriteFixture("light.hdr", LightHdr());
    DecodedImage wide = DecodeImageFile(hdrPath, false);
    ASSERT_TRUE(wide.ok()) << wide.problem;
    ASSERT_TRUE(wide.halfFloat);
    std::uint16_t halves[4];
    // The pixels are held as plain bytes, so the first pixel's four 16-bit halves, 8 bytes in all,
    // are copied out instead of read through a cast pointer.
    std::memcpy(halves, wide.pixels.data(), 8);
    EXPECT_EQ(halves[0], HalfFromFloat(2.0f));
    EXPECT_EQ(halves[1], HalfFromFloat(0.5f));
    EXPECT_EQ(halves[2], HalfFromFloat(0.25f));
    EXPECT_EQ(halves[3], HalfFromFloat(1.0f));
    // The second argument asks for bytes. The conversion is linear, with no gamma curve: 2.0
    // clamps to 255, 0.5 * 255 = 127.5 rounds to 128, and 0.25 * 255 = 63.75 rounds to 64.
    DecodedImage narrow = DecodeImageFile(hdrPath, true);
    ASSERT_TRUE(narrow.ok()) << narrow.problem;
    EXPECT_FALSE(narrow.halfFloat);
    EXPECT_EQ(std::vector<std::uint8_t>(narrow.pixels.begin(), narrow.pixels.end()),
              (std::vector<std::uint8_t>{255, 128, 64, 255}));
}

// A picture make_picture_fixtures.sh made beside the test program.
std::string Fixture(const char* name) {
    // Only the folder of this path is used, so no block named x has to exist. Were there no
    // backslash, find_last_of would return npos, the added 1 would wrap to 0, and the fixture path
    // would be relative.
    const std::string block = TestBlockPath("x");
    return block.substr(0, block.find_last_of('\\') + 1) + "picture-fixtures\\" + name;
}

TEST(ImageDecoding, PicturesFromOtherEncodersArriveAsTheyWereWritten) {
    // OpenEXR from ffmpeg, ZIP-compressed 32-bit float, against the floats
    // ffmpeg itself reads back from it.
    float truth[3] = {};
    std::ifstream(Fixture("colour.exr.txt")) >> truth[0] >> truth[1] >> truth[2];
    // If the text file is missing, the reads fail and truth stays at zero. Stopping here reports
    // that plainly, before the decoder is compared with empty numbers.
    ASSERT_GT(truth[0], 0.4f);
    DecodedImage exr = DecodeImageFile(Fixture("colour.exr"), false);
    ASSERT_TRUE(exr.ok()) << exr.problem;
    EXPECT_EQ(exr.width, 4);
    EXPECT_EQ(exr.height, 2);
    ASSERT_TRUE(exr.halfFloat);
    std::uint16_t halves[4];
    std::memcpy(halves, exr.pixels.data(), 8);
    // The reference floats go through the same rounding to half as the decoder's, so the match can
    // be exact and needs no tolerance.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(halves[c], HalfFromFloat(truth[c])) << c;
    EXPECT_EQ(halves[3], HalfFromFloat(1.0f));
    DecodedImage narrow = DecodeImageFile(Fixture("colour.exr"), true);
    ASSERT_TRUE(narrow.ok()) << narrow.problem;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(narrow.pixels[c], static_cast<std::uint8_t>(std::lround(truth[c] * 255.0f))) << c;
    // JPEG from ImageMagick: #336699 within the codec's rounding.
    DecodedImage jpeg = DecodeImageFile(Fixture("colour.jpg"), false);
    ASSERT_TRUE(jpeg.ok()) << jpeg.problem;
    EXPECT_EQ(jpeg.width, 16);
    EXPECT_NEAR(jpeg.pixels[0], 0x33, 2);
    EXPECT_NEAR(jpeg.pixels[1], 0x66, 2);
    EXPECT_NEAR(jpeg.pixels[2], 0x99, 2);
    EXPECT_EQ(jpeg.pixels[3], 255);
}

TEST(ImageDecoding, BadFilesGiveAReasonNeverACrash) {
    const std::string png = PicturePng();
    const std::string folder = TestTempFile("tavrin-sources", "a-folder.png");
    CreateDirectoryA(folder.c_str(), nullptr);
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing", TestTempFile("tavrin-sources", "never-written.png"), "is not there"},
        {"a folder", folder, "is a folder, not a picture"},
        // Wine maps Z: to the root: the zero device reads for ever, and is no picture file.
        {"the zero device", "Z:\\dev\\zero", "is no regular file (a device or a pipe)"},
        {"empty", WriteFixture("empty.png", ""), "the file is empty"},
        {"text", WriteFixture("text.png", "just some words, no picture"), "not a picture Tavrin reads"},
        {"truncated", WriteFixture("truncated.png", png.substr(0, png.size() / 2)), "could not be decoded"},
        {"header only", WriteFixture("header.png", png.substr(0, 33)), "could not be decoded"},
        {"huge claim", WriteFixture("huge.png", PngHeader(100000, 100000)), "100000 x 100000 pixels"},
        {"one too wide", WriteFixture("wide.png", PngHeader(16385, 1)), "at most 16384 on a side"},
        {"truncated EXR", Fixture("truncated.exr"), "OpenEXR"},
        {"EXR magic alone", WriteFixture("magic.exr", std::string("\x76\x2f\x31\x01", 4)), "a damaged OpenEXR file"},
    };
    for (const auto& c : cases) {
        const DecodedImage image = DecodeImageFile(c.path, false);
        EXPECT_FALSE(image.ok()) << c.name;
        EXPECT_NE(image.problem.find(c.reason), std::string::npos) << c.name << ": " << image.problem;
        EXPECT_TRUE(image.pixels.empty()) << c.name;
    }
}

namespace {
// The recorder with one image input, on a real device; what it samples of
// the texture it was handed is in its log.
struct ImageInputHost : ::testing::Test {
    // The image property is added before the block is loaded, so the instance the host makes finds
    // an input named portal already declared.
    ImageInputHost() : recorder(TestBlockPath("recorder")) {
        recorder.AddProperty(Spec("portal", "image"));
        host().LoadBlock(TestBlockPath("recorder").c_str());
    }
    HostApp& host() { return test.host(); }
    // at() throws when no instance was made, so a block that failed to load ends the test instead
    // of being read past the end of an empty list.
    BlockInstance& instance() { return *host().instances.at(0); }
    ImageSourceSettings& Settings() { return instance().inputs->images.For("portal").settings; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Dear ImGui works out Framerate anew as frames go by, so it is set before each one.
            // At 50 the clock moves 20 ms a frame, whatever the real speed of the machine.
            ImGui::GetIO().Framerate = 50.0f;
            host().RenderFrame();
        }
    }
    // Frames until the input's source has a picture or a problem (a file decodes on its own thread).
    bool FramesUntilSettled() {
        // Each pass renders first and looks afterwards, so settings changed just before the call
        // get at least one frame. True means settled, not successful: a source that reports a
        // problem counts too, and callers that need a picture must check further. False comes only
        // after 20 seconds.
        const ULONGLONG end = GetTickCount64() + 20000;
        while (GetTickCount64() < end) {
            Frames(1);
            const ImageInput* input = instance().inputs->images.Find("portal");
            if (input && input->source && (input->source->texture() || !input->source->problem().empty())) return true;
        }
        return false;
    }
    // The pixels the block sampled in the last frame, "x,y value" each.
    Log Sampled(const char* points) {
        // The points are written as "x,y;x,y" and passed to the recorder behind the input's name.
        // The log is cleared just before the single frame, so every line found belongs to it. The
        // 13 characters cut off are the prefix "image portal ", which leaves a "size W x H" line
        // first and then one line per point.
        recorder.SetText("sample-image", (std::string("portal:") + points).c_str());
        recorder.ClearLog();
        Frames(1);
        Log lines;
        for (const std::string& line : recorder.Log())
            if (line.rfind("image portal ", 0) == 0) lines.push_back(line.substr(13));
        return lines;
    }
    static std::string Hex(std::uint32_t v) {
        char text[16];
        // Red is the lowest byte and alpha the highest, so the bytes 255, 0, 0, 255 print as
        // FF0000FF and 10, 20, 30, 128 as 801E140A.
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }
    // The order of these two members matters: they are constructed top to bottom and destroyed in
    // reverse, so the recorder exists before the host and outlives it.
    Recorder recorder;
    TestHost test{640, 480};
};
}  // namespace

TEST_F(ImageInputHost, APatternReachesTheBlockPixelForPixelAtTheOutputSize) {
    Settings().kind = ImageSourceKind::Pattern;
    Settings().pattern = TestPattern::Grid;
    ASSERT_TRUE(FramesUntilSettled());
    std::vector<std::uint32_t> grid;
    FillPattern(TestPattern::Grid, 320, 240, &grid);
    // The points touch the border, a vertical grid line, the middle cross at 320 / 2, the label
    // and the background, so a picture that is shifted, scaled or flipped on its way to the block
    // would show.
    EXPECT_EQ(Sampled("0,0;64,100;160,7;66,66;100,30"),
              (Log{"size 320 x 240", "0,0 " + Hex(At(grid, 320, 0, 0)), "64,100 " + Hex(At(grid, 320, 64, 100)),
                   "160,7 " + Hex(At(grid, 320, 160, 7)), "66,66 " + Hex(kGridLabel), "100,30 " + Hex(kGridBackground)}));

    // The moving bar follows the clock: where the clock stands, the bar is.
    Settings().pattern = TestPattern::Sweep;
    Settings().width = 64;
    Settings().height = 4;
    ASSERT_TRUE(FramesUntilSettled());
    for (int round = 0; round < 3; ++round) {
        // The source draws at frame start, at the clock the frame starts with.
        const int bar = SweepBarX(host().time, 64);
        const std::string on = std::to_string(bar) + ",1", off = std::to_string((bar + 32) % 64) + ",1";
        EXPECT_EQ(Sampled((on + ";" + off).c_str()),
                  (Log{"size 64 x 4", on + " " + Hex(kSweepBar), off + " " + Hex(kSweepBackground)}));
        // Together with the sampled frame this makes eight frames a round, or 0.16 s, so the bar
        // moves about 10 of its 64 pixels and each round checks a new place.
        for (int i = 0; i < 7; ++i) Frames(1);
    }
}

TEST_F(ImageInputHost, AFileReachesTheBlockAtItsOwnSizeOrFittedAndABadOneFallsBack) {
    Settings().kind = ImageSourceKind::File;
    Settings().path = WriteFixture("portal.png", PicturePng());
    ASSERT_TRUE(FramesUntilSettled());
    EXPECT_EQ(Sampled("0,0;3,0;3,1"), (Log{"size 4 x 2", "0,0 FF0000FF", "3,0 801E140A", "3,1 FFFCFBFA"}));
    // The instance window's small copy of a still is made once.
    Frames(5);
    EXPECT_EQ(instance().inputs->images.Find("portal")->thumbnail.made(), 1);
    EXPECT_EQ(instance().inputs->images.Find("portal")->thumbnail.width(), 108);

    Settings().fit = true;
    ASSERT_TRUE(FramesUntilSettled());
    EXPECT_EQ(Sampled("0,0;319,0;319,239"), (Log{"size 320 x 240", "0,0 FF0000FF", "319,0 801E140A", "319,239 FFFCFBFA"}));

    // A picture that cannot be read: the reason, and the test colour as before.
    Settings().path = WriteFixture("broken.png", PicturePng().substr(0, 40));
    ASSERT_TRUE(FramesUntilSettled());
    const ImageInput* input = instance().inputs->images.Find("portal");
    EXPECT_NE(input->source->problem().find("could not be decoded"), std::string::npos) << input->source->problem();
    EXPECT_EQ(Sampled("0,0").at(0), "size 640 x 480");
    EXPECT_FALSE(host().modules[0]->faulted);
}

TEST_F(ImageInputHost, HalfFloatFilesArriveAsHalfFloatsUnlessTheBlockWantsBytes) {
    Settings().kind = ImageSourceKind::File;
    Settings().path = WriteFixture("portal.hdr", LightHdr());
    ASSERT_TRUE(FramesUntilSettled());
    // The h: marks half floats, listed channel by channel: 4000 is 2.0, 3800 is 0.5, 3400 is 0.25
    // and 3C00 is 1.0. As bytes the same pixel is 255, 64 and 128 in blue, green, red order behind
    // its alpha, hence FF4080FF below.
    EXPECT_EQ(Sampled("0,0"), (Log{"size 1 x 1", "0,0 h:4000,3800,3400,3C00"}));
    Settings().eightBit = true;
    ASSERT_TRUE(FramesUntilSettled());
    EXPECT_EQ(Sampled("0,0"), (Log{"size 1 x 1", "0,0 FF4080FF"}));
}

TEST_F(ImageInputHost, UntouchedInputsGetTheTestColourWithTheSameCallsAndNoFrameAllocates) {
    Frames(2);
    recorder.ClearLog();
    Frames(1);
    const Log feeds = Calls(recorder.Log(), "MorvaneSetPropertyDX11TextureSRVValueById");
    // Exactly one feeding call is expected for the one input in a frame. Its text is then compared
    // with the addresses of the host's shared test texture and view, so a copy of that texture
    // would fail as well.
    ASSERT_EQ(feeds.size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof expected, "MorvaneSetPropertyDX11TextureSRVValueById %p %p \"portal\"",
                  static_cast<void*>(host().imageSource->texture), static_cast<void*>(host().imageSource->srv));
    EXPECT_EQ(feeds[0], expected);

}

TEST(ImageInputsSteadyState, TheFrameLoopAllocatesNothingWithEverySourceKindActive) {
    Recorder recorder(TestBlockPath("recorder"));
    // The input named colour is never given a kind below, so the untouched default runs beside the
    // pattern, the file, the sequence and the video.
    for (const char* id : {"colour", "bar", "still", "plate", "clip"}) recorder.AddProperty(Spec(id, "image"));
    TestHost test(640, 480);
    HostApp& host = test.host();
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
    const std::string folder = TestTempFile("tavrin-sources", "steady");
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 1; i <= 3; ++i) std::ofstream(folder + "\\f_" + std::to_string(i) + ".png", std::ios::binary) << PicturePng();
    ImageInputs& images = host.instances[0]->inputs->images;
    images.For("bar").settings.kind = ImageSourceKind::Pattern;
    images.For("bar").settings.pattern = TestPattern::Sweep;
    images.For("still").settings.kind = ImageSourceKind::File;
    images.For("still").settings.path = WriteFixture("steady.png", PicturePng());
    images.For("plate").settings.kind = ImageSourceKind::Sequence;
    images.For("plate").settings.path = folder + "\\f_1.png";
    images.For("plate").settings.rate = 50.0;  // a new frame every frame
    // A Hap Q movie at 12 frames a second: a new frame every fourth or fifth frame.
    const std::string block = TestBlockPath("x");
    images.For("clip").settings.kind = ImageSourceKind::Video;
    images.For("clip").settings.path = block.substr(0, block.find_last_of('\\') + 1) + "video-fixtures\\hapy.mov";
    recorder.SetLogging(false);  // the block's own log would allocate
    const auto frame = [&] {
        ImGui::GetIO().Framerate = 50.0f;
        host.RenderFrame();
    };
    // The three inputs that read files must show a picture first, since loading them allocates.
    // The bar is drawn from the clock and has nothing to wait for.
    ASSERT_TRUE(FramesUntilInputsShow(images, {"still", "plate", "clip"}, frame))
        << (images.Find("plate")->source ? images.Find("plate")->source->problem() : "no source");
    // Ten further frames let anything that is allocated once, on first use, happen before the
    // count is taken.
    for (int i = 0; i < 10; ++i) frame();
    // The frame thread's own: the sequence's thread decodes (and allocates) beside it.
    const long long before = ThisThreadAllocationCount();
    // Thirty frames cover 0.6 s of clock: the three-file sequence loops ten times and the movie
    // moves on about seven frames, so changing pictures are measured and not just repeated ones.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(ThisThreadAllocationCount(), before);
}

TEST(ImageSequence, NumberingIsFoundFromOneNameAndTheClockPicksTheFrame) {
    // The last run of digits is the frame number, so take2_v3_17 gives 17 and keeps the 2 and the
    // 3 in its prefix. The digit count preserves the zero padding needed to rebuild a file name,
    // and the suffix may be empty.
    const struct {
        const char* name;
        const char* prefix;
        int digits, number;
        const char* suffix;
    } names[] = {{"shot_0001.png", "shot_", 4, 1, ".png"},
                 {"render.0120.exr", "render.", 4, 120, ".exr"},
                 {"take2_v3_17.jpg", "take2_v3_", 2, 17, ".jpg"},
                 {"frame9", "frame", 1, 9, ""}};
    for (const auto& n : names) {
        std::string prefix, suffix;
        int digits = 0, number = 0;
        ASSERT_TRUE(SplitNumberedName(n.name, &prefix, &digits, &number, &suffix)) << n.name;
        EXPECT_EQ(prefix, n.prefix) << n.name;
        EXPECT_EQ(digits, n.digits) << n.name;
        EXPECT_EQ(number, n.number) << n.name;
        EXPECT_EQ(suffix, n.suffix) << n.name;
    }
    std::string prefix, suffix;
    int digits = 0, number = 0;
    EXPECT_FALSE(SplitNumberedName("still.png", &prefix, &digits, &number, &suffix));

    // 30 frames a second over 4 frames, looping, with an offset; the same time
    // always gives the same frame, and a clock run back plays it backwards.
    const struct {
        double t, rate, offset;
        int frame;
    } times[] = {{0.0, 30, 0, 0},       {0.1, 30, 0, 3},   {0.1334, 30, 0, 0}, {1.0 / 30, 30, 0, 1},
                 {0.0, 30, 1.0 / 15, 2}, {-0.01, 30, 0, 3}, {5.0, 0, 0, 0},     {2.0, 1, 0, 2}};
    for (const auto& c : times) EXPECT_EQ(SequenceFrameAt(c.t, c.rate, c.offset, 4), c.frame) << c.t << " " << c.offset;
}

TEST(ImageSequence, TheFolderGivesTheFramesThatExistGapsAllowed) {
    const std::string folder = TestTempFile("tavrin-sources", "sequence");
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"shot_0001.png", "shot_0002.png", "shot_0005.png", "shot_001.png", "shot_0003.jpg",
                             "other_0004.png"})
        std::ofstream(folder + "\\" + name) << "x";
    // The files hold no real pictures, so the search must go by names alone. shot_001 has three
    // digits instead of four, shot_0003 has another extension and other_0004 another prefix, which
    // leaves 1, 2 and 5.
    const SequenceFiles files = FindSequence(folder + "\\shot_0002.png");
    EXPECT_EQ(files.Pattern(), "shot_%04d.png");
    EXPECT_EQ(files.numbers, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(files.PathOf(5), folder + "\\shot_0005.png");
    EXPECT_TRUE(FindSequence(folder + "\\still.png").numbers.empty());
}

TEST_F(ImageInputHost, ASequencePlaysInStepWithTheClockAndLoops) {
    const std::string folder = TestTempFile("tavrin-sources", "plate");
    CreateDirectoryA(folder.c_str(), nullptr);
    const unsigned char colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 3; ++i) {
        std::string png;
        unsigned char pixels[2 * 2 * 4];
        for (int p = 0; p < 4; ++p) std::memcpy(pixels + p * 4, colours[i], 4);
        stbi_write_png_to_func(&Append, &png, 2, 2, 4, pixels, 8);
        std::ofstream(folder + "\\plate_" + std::to_string(10 + i) + ".png", std::ios::binary) << png;
    }
    Settings().kind = ImageSourceKind::Sequence;
    // The path names the middle file, yet the sequence starts at its lowest number: time 0 must
    // show plate_10, the red one.
    Settings().path = folder + "\\plate_11.png";
    // At one frame a second over three files, 1.5 s shows the second file, 2.2 s the third, and
    // 3.1 s wraps to the first. The last step sets the clock back to 1.0 and must find the second
    // again.
    Settings().rate = 1.0;
    recorder.SetText("sample-image", "portal:1,1");
    const struct {
        double time;
        const char* pixel;
    } steps[] = {{0.0, "1,1 FF0000FF"}, {1.5, "1,1 FF00FF00"}, {2.2, "1,1 FFFF0000"}, {3.1, "1,1 FF0000FF"},
                 {1.0, "1,1 FF00FF00"}};
    for (const auto& step : steps) {
        // The clock is set once for each step and then runs on by 20 ms with every frame drawn
        // while waiting. If it leaves the wanted frame before the file is decoded, the loop brings
        // that frame round again.
        host().time = step.time;
        // The frame decodes on its own thread: frames go by, showing the
        // last good one, until it is there.
        const ULONGLONG end = GetTickCount64() + 20000;
        std::string seen;
        while (GetTickCount64() < end) {
            const Log lines = Sampled("1,1");
            // A size line and one point make two entries. Anything else counts as no picture yet
            // and the wait goes on.
            seen = lines.size() == 2 ? lines[1] : "";
            if (seen == step.pixel) break;
        }
        EXPECT_EQ(seen, step.pixel) << "at " << step.time << " s";
    }
}

TEST_F(ImageInputHost, AnOfflineRenderWaitsForAPictureFileFromItsFirstFrame) {
    // A picture large enough to take its decoder a moment, chosen right before the render starts.
    const std::string folder = TestTempFile("tavrin-sources", "offline-file");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<unsigned char> pixels(1024 * 1024 * 4);
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
        pixels[p] = 40;
        pixels[p + 1] = 120;
        pixels[p + 2] = 200;
        pixels[p + 3] = 255;
    }
    std::string png;
    stbi_write_png_to_func(&Append, &png, 1024, 1024, 4, pixels.data(), 1024 * 4);
    std::ofstream(folder + "\\flat.png", std::ios::binary) << png;
    Settings().kind = ImageSourceKind::File;
    Settings().path = folder + "\\flat.png";
    recorder.SetText("sample-image", "portal:1,1");
    recorder.SetText("paint-sampled", "1");
    const std::string frames = folder + "\\frames";
    ASSERT_EQ(RenderToFolder(host(), frames, 2, 30.0, 32, 16, [&] { Frames(1); }), "");
    for (int k = 0; k < 2; ++k) {
        std::vector<std::uint32_t> shown;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(ReadPng(frames + "\\" + RenderPngName("recorder-0", k), &shown, &w, &h)) << k;
        EXPECT_EQ(Hex(shown[0]), Hex(0xFFC87828u)) << "frame " << k << " shows the test colour, not the picture";
    }
}

// A source replaced while its worker decodes a large file, again and again:
// each worker is handed to the joiner and ends there, none is left running.
TEST(SourceWorkers, ASourceReplacedWhileItDecodesLeavesNoThreadBehind) {
    const std::string folder = TestTempFile("tavrin-sources", "workers");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<unsigned char> pixels(1024 * 1024 * 4);
    for (std::size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<unsigned char>(p * 7 % 251);
    std::string png;
    stbi_write_png_to_func(&Append, &png, 1024, 1024, 4, pixels.data(), 1024 * 4);
    for (int k = 1; k <= 3; ++k) std::ofstream(folder + "\\big_000" + std::to_string(k) + ".png", std::ios::binary) << png;
    ASSERT_TRUE(JoinSourceWorkers(30.0));
    const int before = ProcessThreadCount();
    for (int round = 0; round < 50; ++round) {
        std::unique_ptr<ImageSource> source;
        if (round % 2 == 0) source.reset(new FileSource(folder + "\\big_0001.png", false, 0, 0));
        else source.reset(new SequenceSource(folder + "\\big_0002.png", 24.0, 0.0, false));
        source.reset();  // while its worker still decodes
    }
    EXPECT_TRUE(JoinSourceWorkers(60.0)) << SourceWorkersLeft() << " workers still run";
    EXPECT_EQ(SourceWorkersLeft(), 0);
    // The joiner itself is the one thread that may have come.
    EXPECT_LE(ProcessThreadCount(), before + 1);
}

namespace {
// Six 4 x 4 frames, take_0000.png to take_0005.png, frame i all one colour:
// red 40i, green 255 - 40i, blue 7i.
void WriteTakes(const std::string& folder) {
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < 6; ++i) {
        std::string png;
        unsigned char pixels[4 * 4 * 4];
        for (int p = 0; p < 16; ++p) {
            pixels[p * 4 + 0] = static_cast<unsigned char>(40 * i);
            pixels[p * 4 + 1] = static_cast<unsigned char>(255 - 40 * i);
            pixels[p * 4 + 2] = static_cast<unsigned char>(i * 7);
            pixels[p * 4 + 3] = 255;
        }
        stbi_write_png_to_func(&Append, &png, 4, 4, 4, pixels, 16);
        char name[32];
        std::snprintf(name, sizeof name, "\\take_%04d.png", i);
        std::ofstream(folder + name, std::ios::binary) << png;
    }
}
}  // namespace

TEST_F(ImageInputHost, AnOfflineRenderWaitsForEverySequenceFrame) {
    // Six frames, each its own colour; 30 frames a second, as the render.
    const std::string folder = TestTempFile("tavrin-sources", "offline");
    WriteTakes(folder);
    Settings().kind = ImageSourceKind::Sequence;
    Settings().path = folder + "\\take_0000.png";
    Settings().rate = 30.0;
    recorder.SetText("sample-image", "portal:1,1");
    recorder.SetText("paint-sampled", "1");
    const std::string frames = folder + "\\frames";
    ASSERT_EQ(RenderToFolder(host(), frames, 12, 30.0, 32, 16, [&] { Frames(1); }), "");
    for (int k = 0; k < 12; ++k) {
        std::vector<std::uint32_t> pixels;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(ReadPng(frames + "\\" + RenderPngName("recorder-0", k), &pixels, &w, &h)) << k;
        const int i = k % 6;
        const std::uint32_t want = 0xFF000000u | std::uint32_t(i * 7) << 16 | std::uint32_t(255 - 40 * i) << 8 |
                                   std::uint32_t(40 * i);
        EXPECT_EQ(Hex(pixels[0]), Hex(want)) << "frame " << k << " shows the sequence's frame " << i;
    }
}

TEST(InstanceOutputs, AnInstanceShowsAnothersFrameKeepsItWhenItGoesAndSessionsKeepWhichOne) {
    Recorder recorder(TestBlockPath("recorder"));
    recorder.AddProperty(Spec("portal", "image"));
    TestHost test(640, 480);
    HostApp& host = test.host();
    const std::string block = TestBlockPath("recorder");
    ASSERT_TRUE(host.LoadBlock(block.c_str()));
    ASSERT_TRUE(host.LoadBlock(block.c_str()));  // two documents of one library: red, then green
    recorder.SetText("sample-image", "portal:5,5");
    // The recorder paints each document in a colour of its handle's.
    const auto colourOf = [](const BlockInstance* instance) {
        // The colour is worked out from the handle, not fixed by position, so it still holds for
        // the instances made when the session is opened.
        static const char* const palette[] = {"FF0000FF", "FF00FF00", "FFFF0000", "FF00FFFF", "FFFF00FF"};
        return std::string("5,5 ") + palette[(instance->documentHandle - 1) % 5];
    };
    // What each instance sampled of its input in one frame, in creation order.
    const auto sampled = [&] {
        recorder.ClearLog();
        ImGui::GetIO().Framerate = 50.0f;
        host.RenderFrame();
        Log lines;
        // The filter includes the point, which drops the size lines and leaves one entry per
        // instance, but only 13 characters are cut so that "5,5 " stays in front of the colour.
        for (const std::string& line : recorder.Log())
            if (line.rfind("image portal 5,5 ", 0) == 0) lines.push_back(line.substr(13));
        return lines;
    };
    const auto follow = [&](BlockInstance* follower, BlockInstance* followed) {
        ImageSourceSettings& s = follower->inputs->images.For("portal").settings;
        s.kind = ImageSourceKind::Instance;
        // The link is the followed instance's serial number, not a pointer or an index into the
        // list.
        s.instanceSerial = followed->inputs->serial;
    };
    BlockInstance* first = host.instances[0];
    BlockInstance* second = host.instances[1];

    // The second follows the first, which renders before it: this frame's picture.
    follow(second, first);
    EXPECT_EQ(sampled().at(1), colourOf(first));
    // The first follows the second, which renders after it: the last frame's,
    // so the loop between them works one frame late.
    follow(first, second);
    // In this first frame the second instance has not yet rendered for anyone to follow, so its
    // colour cannot be there. One frame later both directions show their pictures.
    EXPECT_NE(sampled().at(0), colourOf(second));
    EXPECT_EQ(sampled(), (Log{colourOf(second), colourOf(first)}));

    // A session names the followed instance by its place, and opening it
    // follows the new instance in that place.
    const std::string path = TestTempFile("tavrin-sources", "follow.tavrin");
    std::string error;
    ASSERT_TRUE(host.SaveSession(path, &error)) << error;
    std::string message;
    ASSERT_TRUE(host.OpenSession(path, true, &message)) << message;
    // The instances were replaced on opening, so the earlier pointers must not be used again. The
    // count is asserted before the new ones are reached by index.
    ASSERT_EQ(host.instances.size(), 2u);
    EXPECT_EQ(host.instances[0]->inputs->images.Find("portal")->settings.instanceSerial, host.instances[1]->inputs->serial);
    EXPECT_EQ(host.instances[1]->inputs->images.Find("portal")->settings.instanceSerial, host.instances[0]->inputs->serial);
    // This frame only fills the loop between the new instances, whose first has no earlier picture
    // to show yet, so its result is dropped.
    sampled();
    BlockInstance* survivor = host.instances[0];
    // The colour is taken now because the instance it is computed from is removed below, while its
    // last picture is still expected.
    const std::string lastOfSecond = colourOf(host.instances[1]);
    EXPECT_EQ(sampled(), (Log{lastOfSecond, colourOf(survivor)}));

    // The followed instance goes: its last frame stays, and the line says why.
    host.RemoveInstance(host.instances[1]);
    // Only the survivor renders now, so there is one entry, and it still carries the removed
    // instance's colour.
    EXPECT_EQ(sampled(), (Log{lastOfSecond}));
    const ImageInput* input = survivor->inputs->images.Find("portal");
    EXPECT_NE(input->source->problem().find("is gone; its last frame stays"), std::string::npos) << input->source->problem();
}

// Four inputs on one sequence: three at 30 frames a second share one
// decode, one at 15 has its own; each shows its own frame in every frame of
// an offline render.
TEST_F(ImageInputHost, InputsOnOneSequenceShareItsDecodeAndEachShowsItsOwnFrames) {
    const std::string folder = TestTempFile("tavrin-sources", "shared-sequence");
    WriteTakes(folder);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    const double rates[4] = {30.0, 30.0, 15.0, 30.0};
    for (int i = 0; i < 4; ++i) {
        ImageSourceSettings& s = host().instances[std::size_t(i)]->inputs->images.For("portal").settings;
        s.kind = ImageSourceKind::Sequence;
        s.path = folder + "\\take_0000.png";
        s.rate = rates[i];
    }
    recorder.SetText("sample-image", "portal:1,1");
    recorder.SetText("paint-sampled", "1");
    const std::string frames = folder + "\\frames";
    ASSERT_EQ(RenderToFolder(host(), frames, 12, 30.0, 32, 16, [&] { Frames(1); }), "");
    EXPECT_EQ(OpenSharedSources(), 2u);
    for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 12; ++k) {
            std::vector<std::uint32_t> pixels;
            unsigned w = 0, h = 0;
            ASSERT_TRUE(ReadPng(frames + "\\" + RenderPngName("recorder-" + std::to_string(n), k), &pixels, &w, &h)) << k;
            const int i = static_cast<int>(k * rates[n] / 30.0) % 6;
            const std::uint32_t want = 0xFF000000u | std::uint32_t(i * 7) << 16 | std::uint32_t(255 - 40 * i) << 8 |
                                       std::uint32_t(40 * i);
            EXPECT_EQ(Hex(pixels[0]), Hex(want)) << "input " << n << ", frame " << k << " shows the sequence's frame " << i;
        }
}

// Keys: one file by two spellings meets; what changes the frame a time shows parts them.
TEST(SharedSources, InputsMeetOnOneKeyOnlyWithOneFileAndOneTiming) {
    const std::string folder = TestTempFile("tavrin-sources", "keys");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::ofstream(folder + "\\clip.mov", std::ios::binary) << "x";
    EXPECT_EQ(FileIdentityText(folder + "\\clip.mov"), FileIdentityText(folder + "\\.\\CLIP.MOV"));
    EXPECT_NE(FileIdentityText(folder + "\\clip.mov").rfind("path:", 0), 0u) << "an existing file goes by its index";
    EXPECT_EQ(FileIdentityText(folder + "\\gone.mov").rfind("path:", 0), 0u);
    ImageSourceSettings video;
    video.kind = ImageSourceKind::Video;
    video.path = "clip.mov";
    const std::string key = SharedSourceKey(video, "id");
    ImageSourceSettings same = video;
    same.fit = true;         // a view of the same decode
    same.rate = 12.0;        // a sequence's, not a video's
    same.path = "other.mov"; // the identity decides, not the spelling
    EXPECT_EQ(SharedSourceKey(same, "id"), key);
    const struct {
        const char* what;
        void (*change)(ImageSourceSettings&);
    } apart[] = {
        {"speed", [](ImageSourceSettings& s) { s.speed = 2.0; }},
        {"offset", [](ImageSourceSettings& s) { s.offsetSeconds = 0.5; }},
        {"loop", [](ImageSourceSettings& s) { s.loop = false; }},
        {"kind", [](ImageSourceSettings& s) { s.kind = ImageSourceKind::Sequence; }},
    };
    for (const auto& c : apart) {
        ImageSourceSettings other = video;
        c.change(other);
        EXPECT_NE(SharedSourceKey(other, "id"), key) << c.what;
    }
    EXPECT_NE(SharedSourceKey(video, "another"), key);
    ImageSourceSettings sequence = video;
    sequence.kind = ImageSourceKind::Sequence;
    ImageSourceSettings faster = sequence;
    faster.rate = 60.0;
    EXPECT_NE(SharedSourceKey(sequence, "id"), SharedSourceKey(faster, "id"));
    ImageSourceSettings bytes = sequence;
    bytes.eightBit = true;
    EXPECT_NE(SharedSourceKey(sequence, "id"), SharedSourceKey(bytes, "id"));
    ImageSourceSettings pattern;
    pattern.kind = ImageSourceKind::Pattern;
    EXPECT_EQ(SharedSourceKey(pattern, "id"), "");
    video.path.clear();
    EXPECT_EQ(SharedSourceKey(video, "id"), "") << "no file chosen yet";
}

TEST(Thumbnails, KeepTheirShapeWithinBounds) {
    EXPECT_EQ(ThumbnailWidth(1920, 1080), 96);
    EXPECT_EQ(ThumbnailWidth(54, 54), 54);
    EXPECT_EQ(ThumbnailWidth(1, 1000), 1);
    EXPECT_EQ(ThumbnailWidth(100000, 1), 8 * 54);
    EXPECT_EQ(ThumbnailWidth(0, 10), 0);
}

namespace {
// A shared source whose counts the test sets: lateness cannot be made to
// order with a real decoder.
class CountingSource : public ImageSource {
public:
    int late = 0, dropped = 0;
    std::string fault;
    void Update(ID3D11Device*, ID3D11DeviceContext*, double) override {
        char text[160];
        if (!fault.empty()) SetProblem(fault);
        else if (late + dropped > 0 && CountLine(late, dropped, text, sizeof text)) SetCountsText(text);
    }
    int lateFrames() const override { return late; }
    int droppedFrames() const override { return dropped; }
    bool CountLine(int l, int d, char* text, std::size_t size) const override {
        std::snprintf(text, size, "%d late, %d dropped", l, d);
        return true;
    }
};
}  // namespace

// Each input counts its own late and dropped frames, from when it joined a
// shared source; a fault of the shared source reaches every input as it is.
TEST(SharedSources, EachInputKeepsItsOwnCountsAndEveryOneSeesAFault) {
    CountingSource* shared = nullptr;
    const auto make = [&] {
        std::unique_ptr<CountingSource> made(new CountingSource());
        shared = made.get();
        return std::unique_ptr<ImageSource>(std::move(made));
    };
    const auto update = [](ImageSource& view, std::uint64_t frame) {
        view.frame = frame;
        view.Update(nullptr, nullptr, 1.0);
    };
    std::unique_ptr<ImageSource> first = MakeSharedSource("test|counts", make, 0, 0, PictureFilter::Linear);
    ASSERT_NE(shared, nullptr);
    shared->late = 3;
    update(*first, 1);
    EXPECT_EQ(first->lateFrames(), 3);
    EXPECT_EQ(first->problem(), "3 late, 0 dropped");
    std::unique_ptr<ImageSource> second = MakeSharedSource("test|counts", make, 0, 0, PictureFilter::Linear);
    EXPECT_EQ(OpenSharedSources(), 1u);
    update(*second, 1);
    EXPECT_EQ(second->lateFrames(), 0) << "what was late before it joined is not this input's";
    EXPECT_EQ(second->problem(), "");
    shared->late = 5;
    shared->dropped = 1;
    update(*first, 2);
    update(*second, 2);
    EXPECT_EQ(first->problem(), "5 late, 1 dropped");
    EXPECT_EQ(second->lateFrames(), 2);
    EXPECT_EQ(second->droppedFrames(), 1);
    EXPECT_EQ(second->problem(), "2 late, 1 dropped");
    shared->fault = "the file went away";
    update(*first, 3);
    update(*second, 3);
    EXPECT_EQ(first->problem(), "the file went away");
    EXPECT_EQ(second->problem(), "the file went away");
    first.reset();
    EXPECT_EQ(OpenSharedSources(), 1u);
    second.reset();
    EXPECT_EQ(OpenSharedSources(), 0u);
}
