// What output windows cost: the frame loop with the demo block at a 1920 x
// 1080 output, panels hidden, with no output window, one and two (on the
// 1920 x 1080 monitor of output-bench.sh's display, pixel for pixel, a second
// monitor when there is one), in rounds that take turns; wall time and the
// process's CPU time (every thread's: llvmpipe's too) a frame.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "app/HostApp.h"
#include "imgui.h"
#include "outputs/OutputSet.h"
#include "tests/bench/BenchArguments.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "ui/HostUi.h"

namespace {
bool Show(HostApp& host, int count) {
    std::vector<OutputSettings> list(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        list[static_cast<std::size_t>(i)].monitor = host.outputs.Monitors().size() > 1 ? i + 1 : 1;
        list[static_cast<std::size_t>(i)].fit = OutputFit::OneToOne;
    }
    std::string said;
    return host.SetOutputs(list, &said);
}
}  // namespace

int main(int argc, char** argv) {
    const int frames = FrameCountArgument(argc, argv, 300, "tavrin_output_bench");
    if (frames == 0) return 2;
    TestHost test(1280, 720);
    HostApp& host = test.host();
    if (!host.LoadBlock(TestBlockPath("demo_scene").c_str())) {
        std::printf("the demo block did not load\n");
        return 1;
    }
    host.ui->tiles.panelsHidden = true;
    host.outputWidth = 1920;
    host.outputHeight = 1080;
    std::string said;
    host.outputs.Set({}, &said);
    const std::vector<MonitorInfo>& monitors = host.outputs.Monitors();
    std::printf("Output windows: demo block at 1920 x 1080, panels hidden, %d frames a part (median of 5 rounds)\n", frames);
    for (std::size_t i = 0; i < monitors.size(); ++i)
        std::printf("  monitor %zu: %d x %d at %d, %d\n", i + 1, monitors[i].width, monitors[i].height, monitors[i].x, monitors[i].y);
    std::vector<double> wall[3], cpu[3];
    for (int round = 0; round < 5; ++round)
        for (int count = 0; count < 3; ++count) {
            if (!Show(host, count)) return 1;
            for (int k = 0; k < 10; ++k) host.RenderFrame();
            const double wall0 = WallSeconds(), cpu0 = ProcessCpuSeconds();
            for (int k = 0; k < frames / 5; ++k) {
                ImGui::GetIO().Framerate = 60.0f;
                host.RenderFrame();
            }
            wall[count].push_back((WallSeconds() - wall0) * 1e3 / (frames / 5));
            cpu[count].push_back((ProcessCpuSeconds() - cpu0) * 1e3 / (frames / 5));
        }
    const char* const names[3] = {"no output", "one output", "two outputs"};
    const double none = SummariseRounds(wall[0]).median;
    for (int count = 0; count < 3; ++count) {
        const RoundSpread w = SummariseRounds(wall[count]), c = SummariseRounds(cpu[count]);
        std::printf("  %-12s %6.2f ms a frame (%.2f-%.2f), %5.2fx; process CPU %6.2f ms a frame\n", names[count], w.median,
                    w.lowQuartile, w.highQuartile, w.median / none, c.median);
    }
    Show(host, 0);
    return 0;
}
