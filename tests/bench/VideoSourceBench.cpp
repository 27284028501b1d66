// What video sources cost, on 1920 x 1080 clips made by video-bench.sh:
// HAP frames (Hap1 and Hap Q) read and Snappy-decompressed on one core, and
// with the upload and the GPU's conversion added; the frame loop with four
// instances each fed a HAP movie against the same loop fed a still; and
// H.264 through Media Foundation: frames decoded a second on the worker, and
// the share of late frames while the loop runs at 60 frames a second.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "sources/VideoSource.h"
#include "ui/HostUi.h"
#include "tests/bench/BenchArguments.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "video/VideoConverter.h"
#include "video/VideoDecoder.h"

namespace {
// ImGui works out Framerate itself in NewFrame, so the value is written again before each frame
// and not once at the start.
void Frame(HostApp& host) {
    ImGui::GetIO().Framerate = 60.0f;
    host.RenderFrame();
}

// Decoding alone, then decoding, uploading and converting with the GPU waited for.
void HapCost(HostApp& host, const std::string& path, const char* name, int frames) {
    // The decoder is made from the path, so the same function measures either HAP clip. A clip
    // that cannot be opened prints its reason and the run goes on to the next one.
    std::unique_ptr<VideoDecoder> decoder = MakeVideoDecoder(path);
    VideoInfo info;
    std::string why;
    if (!decoder->Open(path, &info, &why)) {
        std::printf("  %s: %s\n", name, why.c_str());
        return;
    }
    VideoPicture picture;
    // Both clocks run over the same loop: CPU time gives the milliseconds printed, wall time the
    // frames a second.
    const double cpu0 = ThreadCpuSeconds(), wall0 = WallSeconds();
    // The modulo wraps round when more frames are asked for than the clip has: with 100 frames in
    // it, k = 100 decodes frame 0 again.
    for (int k = 0; k < frames; ++k) decoder->Decode(std::size_t(k) % info.starts.size(), &picture, &why);
    const double decode = (ThreadCpuSeconds() - cpu0) / frames, decodeWall = (WallSeconds() - wall0) / frames;

    ID3D11Device* device = host.renderer->device;
    ID3D11DeviceContext* context = host.renderer->context;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = info.width;
    desc.Height = info.height;
    // One mip level, one slice, one sample. MipLevels left at 0 would ask Direct3D for a full mip
    // chain.
    desc.MipLevels = desc.ArraySize = desc.SampleDesc.Count = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    device->CreateTexture2D(&desc, nullptr, &target);
    device->CreateRenderTargetView(target, nullptr, &view);
    // An event query turns true once the GPU has finished all the commands issued before its End.
    D3D11_QUERY_DESC done = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    device->CreateQuery(&done, &query);
    VideoConverter converter;
    const double wall1 = WallSeconds();
    for (int k = 0; k < frames; ++k) {
        // Decoding is done again here, so the second figure is the whole cost of a frame and not
        // just what upload and conversion add.
        decoder->Decode(std::size_t(k) % info.starts.size(), &picture, &why);
        converter.Draw(device, context, picture, view, info.width, info.height, &why);
        context->End(query);
        BOOL finished = FALSE;
        // Waits for the GPU on every frame; without it the loop would mostly time the issuing of
        // commands. Flags of 0 let GetData flush the context, so the query does reach the GPU.
        while (context->GetData(query, &finished, sizeof finished, 0) == S_FALSE) {}
    }
    const double whole = (WallSeconds() - wall1) / frames;
    std::printf("  %-6s %zu kB a frame: read and decompressed %6.2f ms CPU (%6.0f frames/s), with upload and "
                "conversion %6.2f ms (%5.0f frames/s)\n",
                name, picture.planes[0].size() / 1024, decode * 1e3, 1.0 / decodeWall, whole * 1e3, 1.0 / whole);
    converter.Release();
    query->Release();
    view->Release();
    target->Release();
}

// Points the "portal" image of every instance at one source, then runs 60 frames outside any
// timing, so that the switch itself stays out of the figures.
void FeedAll(HostApp& host, ImageSourceKind kind, const std::string& path) {
    for (BlockInstance* instance : host.instances) {
        ImageSourceSettings& s = instance->inputs->images.For("portal").settings;
        s.kind = kind;
        s.path = path;
    }
    for (int i = 0; i < 60; ++i) Frame(host);
}
}  // namespace

int main(int argc, char** argv) {
    // Unbuffered, so each result shows as soon as it is printed, even if a later part stops the
    // run.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrin_video_bench FOLDER [FRAMES]   (video-bench.sh makes the folder's clips)\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int frames = argc > 2 ? std::atoi(argv[2]) : 240;
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", nullptr);
    const std::string setup = TestTempFile("tavrin-video-bench", "setup.txt");
    // Declares the image property "portal", the name by which all the feeding below finds its
    // input.
    WriteTextFile(setup, "property\tportal\timage\t\t-\t0\t-\n");
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", setup.c_str());
    TestHost test(1280, 720);
    HostApp& host = test.host();
    // Later parts index instances 0 to 3 directly, so a single failed load ends the run.
    for (int i = 0; i < 4; ++i)
        if (!host.LoadBlock(TestBlockPath("recorder").c_str())) {
            std::printf("the recording block did not load\n");
            return 1;
        }
    Recorder(host.modules[0]->library).SetLogging(false);

    std::printf("HAP, 1920 x 1080, %d frames each, one core:\n", frames);
    HapCost(host, folder + "\\hap1.mov", "Hap1", frames);
    HapCost(host, folder + "\\hapq.mov", "Hap Q", frames);

    std::printf("\nFrame loop, 4 instances, fixed step 60 frames a second, %d frames, panels hidden (median of 5 rounds):\n", frames);
    host.ui->tiles.panelsHidden = true;
    TransportSettings sixty;
    sixty.fixedRate = 60.0;
    host.transport.SetSettings(sixty);
    std::vector<double> onVideo, onStill;
    // Video and still alternate within each round, so a slow drift of the machine falls on both
    // alike. Each round times a fifth of the frames: 240 gives 48 a round.
    for (int round = 0; round < 5; ++round)
        for (bool video : {true, false}) {
            FeedAll(host, video ? ImageSourceKind::Video : ImageSourceKind::File,
                    folder + (video ? "\\hap1.mov" : "\\still.png"));
            const double start = WallSeconds();
            for (int i = 0; i < frames / 5; ++i) Frame(host);
            (video ? onVideo : onStill).push_back((WallSeconds() - start) * 1e3 / (frames / 5));
        }
    const RoundSpread v = SummariseRounds(onVideo), s = SummariseRounds(onStill);
    std::printf("  each fed the Hap1 movie %6.2f ms (%.2f-%.2f); each fed a 1920 x 1080 still %6.2f ms (%.2f-%.2f); ratio %.3f (goal 1.1)\n",
                v.median, v.lowQuartile, v.highQuartile, s.median, s.lowQuartile, s.highQuartile, v.median / s.median);

    // CPU time, every thread's: unlike a frame time it does not change with how many cores share the work.
    std::printf("\nTavrin's CPU time a frame (all threads), the Hap1 movie fed to one instance and to all four (median of 5 rounds):\n");
    std::vector<double> cpuOne, cpuFour;
    for (int round = 0; round < 5; ++round)
        for (int fed : {1, 4}) {
            // Puts all four back to the test colour first; otherwise the one-instance case would
            // still have the four movies of the round before.
            FeedAll(host, ImageSourceKind::TestColour, std::string());
            for (int i = 0; i < fed; ++i) {
                ImageSourceSettings& settings = host.instances[std::size_t(i)]->inputs->images.For("portal").settings;
                settings.kind = ImageSourceKind::Video;
                settings.path = folder + "\\hap1.mov";
            }
            // Ten untimed frames after the movies are set, before the CPU clock is read.
            for (int i = 0; i < 10; ++i) Frame(host);
            const double cpu0 = ProcessCpuSeconds();
            for (int i = 0; i < frames / 5; ++i) Frame(host);
            (fed == 1 ? cpuOne : cpuFour).push_back((ProcessCpuSeconds() - cpu0) * 1e3 / (frames / 5));
        }
    const double one = SummariseRounds(cpuOne).median, four = SummariseRounds(cpuFour).median;
    std::printf("  one instance %6.2f ms, four %6.2f ms: %.2f times (goal at most 1.3)\n", one, four, four / one);

    std::printf("\nH.264, 1920 x 1080, through Media Foundation:\n");
    {
        std::unique_ptr<VideoDecoder> decoder = MakeVideoDecoder(folder + "\\h264.mp4");
        VideoInfo info;
        std::string why;
        // Without a usable H.264 decoder the run ends here with 0, the HAP results being already
        // printed.
        if (!decoder->Open(folder + "\\h264.mp4", &info, &why)) {
            std::printf("  %s\n", why.c_str());
            return 0;
        }
        VideoPicture picture;
        const double wall0 = WallSeconds();
        const std::size_t count = info.starts.size();
        for (std::size_t k = 0; k < count; ++k) decoder->Decode(k, &picture, &why);
        std::printf("  decoded on one thread, in order: %.1f frames/s (%zu frames, %s)\n", count / (WallSeconds() - wall0),
                    count, info.codec.c_str());
    }
    // The last CPU round left the Hap1 movie on all four; only instance 0 is to play video now.
    for (int i = 1; i < 4; ++i) host.instances[i]->inputs->images.For("portal").settings.kind = ImageSourceKind::TestColour;
    ImageSourceSettings& h264 = host.instances[0]->inputs->images.For("portal").settings;
    h264.kind = ImageSourceKind::Video;
    h264.path = folder + "\\h264.mp4";
    host.transport.Seek(0.0);
    // Half a second of show time at the fixed step of 60, not counted.
    for (int i = 0; i < 30; ++i) Frame(host);
    const ImageSource* source = host.instances[0]->inputs->images.Find("portal")->source.get();
    // The counters run on from earlier frames, so their values now are subtracted at the end.
    const int late0 = source ? source->lateFrames() : 0, dropped0 = source ? source->droppedFrames() : 0;
    // Paced at 60 frames a second, as a live show would run.
    const double start = WallSeconds();
    for (int i = 0; i < frames; ++i) {
        Frame(host);
        // Due times count from the start, not from the previous frame, so errors do not add up: i
        // = 59 is due at exactly one second. A frame that overruns is followed without a sleep
        // until the loop has caught up.
        const double due = start + (i + 1) / 60.0;
        while (WallSeconds() < due) Sleep(1);
    }
    if (source)
        std::printf("  live at 60 frames a second over %d frames: %d late, %d dropped (the clip is 30 frames a second)\n", frames,
                    source->lateFrames() - late0, source->droppedFrames() - dropped0);
    // The goals are only printed; missing one does not change the exit code.
    return 0;
}
