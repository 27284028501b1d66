// What pictures for image inputs cost: the frame loop with 16 instances fed a
// 1920 x 1080 still against the same loop on the test colour (in turns, so
// both see the same machine); four instances following a 1920 x 1080 PNG
// sequence at 30 frames a second while frames are paced at 60 a second (how
// many frames had to show an older picture, and what the decoding threads
// cost); and an isolated block with two image inputs on the test colour or a
// still against the same block without image inputs.
#include <cstdio>
#include <string>
#include <vector>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "ui/HostUi.h"
#include "imgui.h"
#include "isolation/BlockProxy.h"
#include "sources/SequenceSource.h"
#include "stb_image_write.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace {
constexpr int kHdWidth = 1920, kHdHeight = 1080;

// Write callback for stb_image_write. It appends, so the PNG comes out whole however many pieces
// it is handed over in; `context` must be the std::string that collects them.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A 1920 x 1080 PNG whose colours move with `n`, written to `path`.
void WriteHdPicture(const std::string& path, int n) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kHdWidth) * kHdHeight * 4);
    for (int y = 0; y < kHdHeight; ++y)
        for (int x = 0; x < kHdWidth; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * kHdWidth + x) * 4];
            // The casts keep the low 8 bits, so the gradients wrap instead of saturating: x = 300
            // with n = 1 gives 308, stored as 52. Red moves by 8 from one picture to the next, so
            // no two of the 30 are alike.
            p[0] = static_cast<unsigned char>(x + n * 8);
            p[1] = static_cast<unsigned char>(y + n * 4);
            p[2] = static_cast<unsigned char>((x ^ y) + n);
            p[3] = 255;
        }
    std::string png;
    // The last argument is the length of a row in bytes, 1920 * 4 = 7680. The encoder has finished
    // when the call returns, so `png` is complete for the write below.
    stbi_write_png_to_func(&Append, &png, kHdWidth, kHdHeight, 4, pixels.data(), kHdWidth * 4);
    WriteTextFile(path, png);
}

// Returns the path of the written text, which the callers put into TAVRIN_RECORDER_SETUP before
// they load the recorder block.
std::string Setup(const char* name, const char* text) {
    const std::string path = TestTempFile("tavrin-image-bench", name);
    WriteTextFile(path, text);
    return path;
}

// ImGui works out Framerate itself in NewFrame, so a value set once would be lost; it is written
// again ahead of every frame.
void Frame(HostApp& host, float framerate) {
    ImGui::GetIO().Framerate = framerate;
    host.RenderFrame();
}

// Compares the two sources on the same 16 instances by switching their settings back and forth,
// rather than loading a second host. False means that a block did not load.
bool StillAgainstTestColour(int frames, const std::string& still) {
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", Setup("one-input.txt", "property\tportal\timage\t\t-\t0\t-\n").c_str());
    TestHost test(1280, 720);
    HostApp& host = test.host();
    for (int i = 0; i < 16; ++i)
        if (!host.LoadBlock(TestBlockPath("recorder").c_str())) return false;
    // Passing null removes the variable, so blocks loaded later in this process do not pick up
    // this setup.
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", nullptr);
    // Done before anything is timed, to keep the recorder's logging out of the figures.
    Recorder(host.modules[0]->library).SetLogging(false);
    // Switches every instance to one source and runs untimed frames until it is in place. The path
    // is set in both cases; `kind` alone decides which source is used.
    const auto feed = [&](bool picture) {
        for (BlockInstance* instance : host.instances) {
            ImageSourceSettings& s = instance->inputs->images.For("portal").settings;
            s.kind = picture ? ImageSourceKind::File : ImageSourceKind::TestColour;
            s.path = still;
        }
        // Settled: every file decoded and uploaded.
        for (int i = 0; i < 400; ++i) {
            // The test colour counts as ready at once, a still only when its source has a texture.
            // Even when ready, 12 frames run (i = 0 to 11) before the loop ends, and it stops
            // after 400 at the latest.
            Frame(host, 60.0f);
            bool all = true;
            for (BlockInstance* instance : host.instances) {
                const ImageInput* input = instance->inputs->images.Find("portal");
                all = all && (!picture || (input->source && input->source->texture()));
            }
            if (all && i > 10) break;
            // Gives the decoding threads time, instead of using up the 400 frames before a picture
            // can arrive.
            if (!all) Sleep(5);
        }
    };
    // With the panels shown the instance windows differ too (a file's input
    // shows its settings and a thumbnail); hidden (Tab), only the loop does.
    for (bool panels : {false, true}) {
        host.ui->tiles.panelsHidden = !panels;
        std::vector<double> onStill, onColour;
        // A fifth of the frames asked for, but at least 20: 600 gives batches of 120, and 50 gives
        // 20 rather than 10.
        const int batch = frames / 5 > 20 ? frames / 5 : 20;
        for (int round = 0; round < 7; ++round)
            for (bool picture : {true, false}) {
                // The switch comes before the clock is read, so decoding and uploading the still
                // are not part of the batch.
                feed(picture);
                const double start = WallSeconds();
                for (int i = 0; i < batch; ++i) Frame(host, 60.0f);
                (picture ? onStill : onColour).push_back((WallSeconds() - start) * 1e3 / batch);
            }
        // With seven rounds the sorted values at indexes 3, 1 and 5 are the median and the
        // quartiles. A ratio above 1 means the still costs more than the test colour.
        const RoundSpread a = SummariseRounds(onStill), b = SummariseRounds(onColour);
        std::printf("  16 instances, panels %s: 1920 x 1080 still %6.2f ms (%.2f-%.2f), test colour %6.2f ms (%.2f-%.2f), "
                    "ratio %.3f\n",
                    panels ? "shown " : "hidden", a.median, a.lowQuartile, a.highQuartile, b.median, b.lowQuartile,
                    b.highQuartile, a.median / b.median);
    }
    return true;
}

// Four instances, `fed` of them on the sequence (the rest on the test colour):
// the decoding threads' share of a core, or -1 when something did not load.
double SequenceAtSixty(int frames, const std::string& firstFrame, int fed) {
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", Setup("one-input.txt", "property\tportal\timage\t\t-\t0\t-\n").c_str());
    TestHost test(1280, 720);
    HostApp& host = test.host();
    for (int i = 0; i < 4; ++i)
        if (!host.LoadBlock(TestBlockPath("recorder").c_str())) return -1.0;
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", nullptr);
    Recorder(host.modules[0]->library).SetLogging(false);
    for (int i = 0; i < fed; ++i) {
        ImageSourceSettings& s = host.instances[std::size_t(i)]->inputs->images.For("portal").settings;
        s.kind = ImageSourceKind::Sequence;
        s.path = firstFrame;
        s.rate = 30.0;
    }
    for (int i = 0; i < 30; ++i) Frame(host, 60.0f);  // the sources made, the first frames decoded
    Sleep(500);
    const auto late = [&] {
        int n = 0;
        for (int i = 0; i < fed; ++i) n += host.instances[std::size_t(i)]->inputs->images.Find("portal")->source->lateFrames();
        return n;
    };
    const int late0 = late();
    const double cpu0 = ProcessCpuSeconds(), frameCpu0 = ThreadCpuSeconds(), wall0 = WallSeconds();
    double next = wall0;
    std::vector<double> took;
    for (int i = 0; i < frames; ++i) {
        // Paced at 60 frames a second, as a display would.
        next += 1.0 / 60.0;
        const double start = WallSeconds();
        Frame(host, 60.0f);
        took.push_back((WallSeconds() - start) * 1e3);
        const double wait = next - WallSeconds();
        if (wait > 0) Sleep(static_cast<DWORD>(wait * 1000));
    }
    const double wall = WallSeconds() - wall0;
    const double decoding = (ProcessCpuSeconds() - cpu0) - (ThreadCpuSeconds() - frameCpu0);
    const RoundSpread t = SummariseRounds(took);
    std::printf("  %d of 4 instances on a 1920 x 1080 PNG sequence at 30 frames a second, %d frames at 60 a second:\n"
                "    %d sequence frames late (of %d wanted); frame %.1f ms median, %.1f-%.1f quartiles, %.1f longest;\n"
                "    decoding threads %.0f %% of one core\n",
                fed, frames, late() - late0, static_cast<int>(frames / 2) * fed, t.median, t.lowQuartile, t.highQuartile,
                t.highest, decoding / wall * 100.0);
    return decoding / wall * 100.0;
}

// Milliseconds a frame for two isolated instances with the given setup, or -1 when a block did not
// load; `readBacksPerFrame` is then left untouched. An empty `still` leaves the image settings as
// they are.
double IsolatedFrameMs(const char* setup, int frames, const std::string& still, double* readBacksPerFrame) {
    const std::string path = Setup("isolated.txt", setup);
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", path.c_str());
    TestHost test(1912, 1064);
    HostApp& host = test.host();
    for (int i = 0; i < 2; ++i)
        if (!host.LoadBlock(TestBlockPath("recorder").c_str(), true)) return -1;
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", nullptr);
    if (!still.empty())
        for (BlockInstance* instance : host.instances)
            for (const char* id : {"a", "b"}) {
                // The ids must match the image properties named in `setup`, here the "a" and "b"
                // of the two-input text in RunImageSourceBench.
                ImageSourceSettings& s = instance->inputs->images.For(id).settings;
                s.kind = ImageSourceKind::File;
                s.path = still;
            }
    for (int i = 0; i < 60; ++i) {
        Frame(host, 60.0f);
        if (!still.empty()) Sleep(5);  // the decoding threads finish
    }
    double best = 1e30;
    // Read after the warm-up. The count runs over all three batches and is divided by 3 * frames,
    // while the time returned is that of the fastest batch alone.
    const std::uint64_t readBacks = BlockProxy::ImageReadBacks();
    for (int batch = 0; batch < 3; ++batch) {
        const double start = WallSeconds();
        for (int i = 0; i < frames; ++i) Frame(host, 60.0f);
        const double ms = (WallSeconds() - start) * 1e3 / frames;
        if (ms < best) best = ms;
    }
    *readBacksPerFrame = static_cast<double>(BlockProxy::ImageReadBacks() - readBacks) / (3.0 * frames);
    test.Destroy();
    return best;
}
}  // namespace

bool RunImageSourceBench(int frames) {
    const std::string folder = TestTempFile("tavrin-image-bench", "sequence");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::printf("\nImage inputs (making 30 pictures of 1920 x 1080 first)\n");
    for (int n = 1; n <= 30; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "\\hd_%04d.png", n);
        WriteHdPicture(folder + name, n);
    }
    const std::string still = folder + "\\hd_0001.png";
    if (!StillAgainstTestColour(frames, still)) return false;
    // Inputs on one sequence share its decode: four cost what one does.
    const double one = SequenceAtSixty(frames, still, 1), four = SequenceAtSixty(frames, still, 4);
    if (one < 0 || four < 0) return false;
    std::printf("  decoding for four inputs on one sequence against one: %.2f times (goal at most 1.3)\n", four / one);
    const int isolatedFrames = frames / 4 > 30 ? frames / 4 : 30;
    double r0 = 0, r1 = 0, r2 = 0;
    const double none = IsolatedFrameMs("property\tspeed\tfloat\t0.5\t-\t0\t0,2\n", isolatedFrames, "", &r0);
    const char* twoInputs = "property\ta\timage\t\t-\t0\t-\nproperty\tb\timage\t\t-\t0\t-\n";
    const double colour = IsolatedFrameMs(twoInputs, isolatedFrames, "", &r1);
    const double stills = IsolatedFrameMs(twoInputs, isolatedFrames, still, &r2);
    if (none < 0 || colour < 0 || stills < 0) return false;
    std::printf("  isolated, 2 instances, 1912 x 1064 window, best of 3 batches (pictures read back a frame):\n"
                "    no image inputs %.1f ms (%.1f), two inputs on the test colour %.1f ms (%.1f), two inputs on a "
                "1920 x 1080 still %.1f ms (%.1f)\n",
                none, r0, colour, r1, stills, r2);
    return true;
}
