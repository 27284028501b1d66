// Runs the host's frame loop with a block that does nothing and prints what
// one frame costs the host, for 1, 4 and 16 instances; then what the
// Properties panel costs with 16 instances of 64 properties each.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "app/HostApp.h"
#include "tests/bench/BenchArguments.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/TestSupport.h"

// Exits with 2 for a bad frame count, 1 as soon as a part cannot start, and 0 after a full run.
// The parts run strictly in turn, so one that cannot start also keeps the later ones from running.
int main(int argc, char** argv) {
    const int frames = FrameCountArgument(argc, argv, 600, "tavrin_bench");
    if (frames == 0) return 2;
    // TAVRIN_BENCH_PART=images runs the image inputs' part alone.
    if (const char* part = std::getenv("TAVRIN_BENCH_PART"))
        if (std::string(part) == "images") return RunImageSourceBench(frames) ? 0 : 1;
    const std::string block = TestBlockPath("null_block");
    std::printf("Frame loop, null block, 1280x720 window, %d frames after 60 warm-up frames\n", frames);
    std::printf("%9s %16s %16s %18s %18s\n", "instances", "wall ms/frame", "CPU ms/frame", "wall us/instance",
                "CPU us/instance");
    for (int count : {1, 4, 16}) {
        // Each count gets a host of its own, destroyed at the end of the pass, so the instances of
        // one row never add to the next.
        TestHost test(1280, 720);
        HostApp& host = test.host();
        if (!host.renderer) {
            std::printf("no Direct3D 11 device\n");
            return 1;
        }
        for (int i = 0; i < count; ++i) host.LoadBlock(block.c_str());
        for (int i = 0; i < 60; ++i) host.RenderFrame();
        // Both clocks start only after the warm-up frames. The CPU figure covers this thread
        // alone, so work done on other threads can show in the wall time at most.
        const double wall0 = WallSeconds(), cpu0 = ThreadCpuSeconds();
        for (int i = 0; i < frames; ++i) host.RenderFrame();
        const double wall = (WallSeconds() - wall0) / frames, cpu = (ThreadCpuSeconds() - cpu0) / frames;
        // The per-instance columns divide the whole frame by the count, the host's fixed cost
        // included: 1.6 ms a frame with 16 instances prints as 100.0 us.
        std::printf("%9d %16.3f %16.3f %18.1f %18.1f\n", count, wall * 1e3, cpu * 1e3, wall * 1e6 / count,
                    cpu * 1e6 / count);
    }
    std::printf("\n(1 of 6 done: the loop comparison, the panel, the guard, isolation and image inputs follow)\n");
    // The table above counts as the first of the six parts.
    if (!RunLoopComparisonBench(frames)) {
        std::printf("the loop comparison could not start\n");
        return 1;
    }
    std::printf("\n(2 of 6 done)\n");
    if (!RunPanelBench(frames)) {
        std::printf("the panel benchmark could not start\n");
        return 1;
    }
    std::printf("\n(3 of 6 done)\n");
    if (!RunGuardBench(frames)) {
        std::printf("the guard benchmark could not start\n");
        return 1;
    }
    std::printf("\n(4 of 6 done)\n");
    if (!RunIsolationBench(frames)) {
        std::printf("the isolation benchmark could not start\n");
        return 1;
    }
    std::printf("\n(5 of 6 done)\n");
    if (!RunImageSourceBench(frames)) {
        std::printf("the image input benchmark could not start\n");
        return 1;
    }
    return 0;
}
