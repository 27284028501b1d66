// What the offline render costs at 1920 x 1080 with the demo block: the
// frames rendered and read back with no file written, the PNG encoding of
// such frames alone (on the writer threads), and the whole render to PNG
// files, which must overlap the two rather than add them. Then the HAP
// export's encoding alone: DXT1 and Snappy on the writer threads.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/RenderTarget.h"
#include "gfx/TextureReadback.h"
#include "hap/HapEncoder.h"
#include "imgui.h"
#include "offline/FrameEncoders.h"
#include "offline/OfflineRender.h"
#include "tests/bench/BenchArguments.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace {
// Compares the same 1920 x 1080 work done in parts and as a whole. RenderOnly drives the host and
// leaves its last picture behind, EncodeOnly pushes copies of that picture through the writer
// threads, and WholeRender has the host do both at once, so the rendering must be timed before the
// encoding can be. Each returns seconds per frame, which main turns into milliseconds and frames
// per second. The HAP half reuses that picture and the same settings with another format, and adds
// a synthetic picture that is harder to compress.
constexpr int kWidth = 1920, kHeight = 1080;

void Frame(HostApp& host) {
    // Dear ImGui writes its own estimate into Framerate in every NewFrame, so the value has to be
    // put back before each frame, not once.
    ImGui::GetIO().Framerate = 0.0f;
    host.RenderFrame();
}

// Frames as the render makes them (fixed clock, every frame read back whole), nothing written.
double RenderOnly(HostApp& host, int frames, std::vector<std::uint32_t>* last) {
    const double start = WallSeconds();
    for (int k = 0; k < frames; ++k) {
        // The 2.0 and 30.0 repeat settings.start and settings.fps in main, so this loop and the
        // whole render cover the same times: frame 15 is at 2.5 s. Change them together, or the
        // two figures compare different pictures.
        host.time = 2.0 + k / 30.0;
        Frame(host);
        *last = ReadPixels(host.renderer->device, host.renderer->context, host.blockOutput->texture);
    }
    return (WallSeconds() - start) / frames;
}

// The writer threads alone, handed copies of one frame.
double EncodeOnly(const RenderSettings& settings, const std::vector<std::uint32_t>& pixels, int frames) {
    FrameEncoders encoders;
    std::string error;
    // One output name is passed, which is why every buffer below carries output 0.
    if (!encoders.Start(settings, {"bench"}, kWidth, kHeight, 0, &error)) {
        std::printf("the writers did not start: %s\n", error.c_str());
        return 0.0;
    }
    const double start = WallSeconds();
    for (int k = 0; k < frames; ++k) {
        // A null buffer ends the loop early; the reason, if there is one, comes out of Finish.
        FramePixels* buffer = encoders.Acquire();
        if (!buffer) break;
        // The copy is part of the measured time. It is 1920 x 1080 x 4 = 8,294,400 bytes a frame,
        // and the buffer must hold at least that much, which it does as long as Start was given
        // the size the pixels were read at.
        std::memcpy(buffer->rgba.data(), pixels.data(), pixels.size() * 4);
        buffer->output = 0;
        buffer->frame = k;
        encoders.Submit(buffer);
    }
    // Finish comes before the clock is read, so frames still queued after the last Submit count
    // towards the time.
    encoders.Finish(&error);
    if (!error.empty()) std::printf("writing failed: %s\n", error.c_str());
    return (WallSeconds() - start) / frames;
}

double WholeRender(HostApp& host, const RenderSettings& settings) {
    std::string error;
    const double start = WallSeconds();
    // The clock is already running, so setting up the render is spread over its frames along with
    // the work itself.
    if (!host.StartRender(settings, &error)) {
        std::printf("the render did not start: %s\n", error.c_str());
        return 0.0;
    }
    while (host.Rendering()) Frame(host);
    if (!host.renderSucceeded) std::printf("%s\n", host.renderOutcome.c_str());
    return (WallSeconds() - start) / settings.frames;
}
}  // namespace

int main(int argc, char** argv) {
    const int frames = FrameCountArgument(argc, argv, 60, "tavrin_render_bench");
    if (frames == 0) return 2;
    const unsigned cores = std::thread::hardware_concurrency();
    TestHost test(1280, 720);
    HostApp& host = test.host();
    if (!host.renderer || !host.LoadBlock(TestBlockPath("demo_scene").c_str())) {
        std::printf("no device, or the demo block did not load\n");
        return 1;
    }
    host.outputWidth = kWidth;
    host.outputHeight = kHeight;
    host.ApplyOutputSize();
    // Ten untimed frames at the new size, so that first-use costs stay out of RenderOnly's figure.
    for (int i = 0; i < 10; ++i) Frame(host);
    RenderSettings settings;
    settings.folder = TestTempFile("tavrin-render-bench", "png");
    settings.frames = frames;
    settings.fps = 30.0;
    settings.start = 2.0;
    settings.width = kWidth;
    settings.height = kHeight;
    CreateDirectoryA(settings.folder.c_str(), nullptr);

    std::printf("Offline render, demo block, %d x %d, %d frames each, %u cores, %u writer threads\n", kWidth, kHeight,
                frames, cores, cores < 8 ? cores : 8);
    std::vector<std::uint32_t> pixels;
    const double render = RenderOnly(host, frames, &pixels);
    const double encode = EncodeOnly(settings, pixels, frames);
    const double whole = WholeRender(host, settings);
    // With perfect overlap the whole render takes as long as the slower part. For example, 20 ms
    // to render and 30 ms to encode with a whole of 33 ms gives 33 / 30 = 1.10 against the slower
    // and 33 / 50 = 0.66 against the sum.
    const double slower = render > encode ? render : encode;
    std::printf("%-40s %10s %10s\n", "", "ms/frame", "frames/s");
    std::printf("%-40s %10.1f %10.1f\n", "rendered and read back, no file", render * 1e3, 1.0 / render);
    std::printf("%-40s %10.1f %10.1f\n", "PNG encoding and writing alone", encode * 1e3, 1.0 / encode);
    std::printf("%-40s %10.1f %10.1f\n", "offline render to PNG files", whole * 1e3, 1.0 / whole);
    std::printf("render to PNG / slower of the two alone: %.2f (goal: at most 1.25); / the two added: %.2f\n",
                whole / slower, whole / (render + encode));
    std::printf("(a software rasteriser renders on the cores the writers encode on: where both fill every core,\n"
                " the best overlap is the two added, less the time either leaves a core idle)\n");

    RenderSettings hap = settings;
    hap.format = RenderFormat::Hap;
    hap.folder = TestTempFile("tavrin-render-bench", "hap");
    CreateDirectoryA(hap.folder.c_str(), nullptr);
    // The demo's frame is mostly flat; a frame of gradients and noise is the hard case for DXT and Snappy.
    std::vector<std::uint32_t> busy(pixels.size());
    for (std::size_t i = 0; i < busy.size(); ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(i % kWidth), y = static_cast<std::uint32_t>(i / kWidth);
        // The multiplication wraps at 32 bits and the shift keeps the top five, so the noise runs
        // from 0 to 31 and is the same on every run: pixel 1 gets 19, pixel 2 gets 7.
        const std::uint32_t noise = (static_cast<std::uint32_t>(i) * 2654435761u) >> 27;
        // Alpha is full and each lower byte has its own pattern. The masks keep a sum above 255
        // from spilling into the next byte: x / 8 reaches 239, and with noise 31 that is 270,
        // stored as 14. Pixel 1 comes out as 0xFF011313.
        busy[i] = 0xFF000000u | ((x / 8 + noise) & 0xFF) | ((y / 4 + noise) & 0xFF) << 8 | ((x ^ y) & 0xFF) << 16;
    }
    std::printf("\nHAP export (DXT1 + Snappy, 16 chunks), %d x %d, on the writer threads (goal: 30 frames/s):\n",
                kWidth, kHeight);
    const struct {
        const char* name;
        const std::vector<std::uint32_t>* picture;
    } pictures[] = {{"the demo's frame", &pixels}, {"gradients and noise", &busy}};
    for (const auto& p : pictures) {
        // The picture's address picks the suffix, so each picture is written to a folder of its
        // own.
        hap.folder = TestTempFile("tavrin-render-bench", std::string("hap-") + (p.picture == &busy ? "busy" : "demo"));
        CreateDirectoryA(hap.folder.c_str(), nullptr);
        const double hapEncode = EncodeOnly(hap, *p.picture, frames);
        HapScratch scratch;
        std::vector<std::uint8_t> frame;
        const double one0 = WallSeconds();
        // Always five frames, whatever the frame count argument, encoded on the calling thread and
        // kept in memory, so no file writing is in this figure. The buffer's size after the last
        // one is the bytes a frame printed below.
        for (int k = 0; k < 5; ++k)
            EncodeHapFrame(p.picture->data(), kWidth, kHeight, HapFormat::Dxt1, 16, scratch, &frame);
        const double oneThread = (WallSeconds() - one0) / 5;
        std::printf("  %-22s %7.1f frames/s; %6.1f ms a frame on one thread; %8zu bytes a frame\n", p.name,
                    1.0 / hapEncode, oneThread * 1e3, frame.size());
    }
    hap.folder = TestTempFile("tavrin-render-bench", "hap-whole");
    const double hapWhole = WholeRender(host, hap);
    std::printf("offline render to a HAP movie: %.1f ms a frame, %.1f frames/s\n", hapWhole * 1e3, 1.0 / hapWhole);
    return 0;
}
