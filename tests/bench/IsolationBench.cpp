// What running a library in a process of its own costs: whole frames of the
// demo block at 1 and 4 instances, and of 16 instances of the 64-property
// block, in-process and isolated side by side, with the round trips to the
// block's process per frame.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/HostApp.h"
#include "block/BlockModule.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace {
struct FrameCost {
    double msPerFrame = 0;
    double roundTripsPerFrame = 0;
    bool ok = false;
};

FrameCost Measure(const std::string& path, int instances, bool isolated, int width, int height, int frames) {
    FrameCost cost;
    TestHost test(1280, 720);
    HostApp& host = test.host();
    if (!host.renderer) return cost;
    for (int i = 0; i < instances; ++i)
        if (!host.LoadBlock(path.c_str(), isolated)) return cost;
    host.outputWidth = width;
    host.outputHeight = height;
    for (int i = 0; i < 60; ++i) host.RenderFrame();
    BlockModule* module = host.modules.empty() ? nullptr : host.modules[0];
    if (!module || module->faulted || static_cast<int>(host.instances.size()) != instances) return cost;
    // The best of three batches: on a shared two-core machine the other
    // core's work only ever adds time.
    cost.msPerFrame = 1e30;
    for (int batch = 0; batch < 3; ++batch) {
        const std::uint64_t trips0 = module->proxy ? AsProxy(module)->RoundTrips() : 0;
        const double start = WallSeconds();
        for (int i = 0; i < frames; ++i) host.RenderFrame();
        cost.msPerFrame = std::min(cost.msPerFrame, (WallSeconds() - start) * 1e3 / frames);
        cost.roundTripsPerFrame =
            module->proxy ? static_cast<double>(AsProxy(module)->RoundTrips() - trips0) / frames : 0.0;
    }
    cost.ok = !module->faulted;
    return cost;
}
}  // namespace

bool RunIsolationBench(int frames) {
    struct Row {
        const char* block;
        int instances, width, height;
    } rows[] = {{"demo_scene", 1, 960, 540}, {"demo_scene", 4, 960, 540}, {"property_bench", 16, 320, 180}};
    std::printf("\nIsolation: whole frames in-process and in tavrin-blockhost.exe, best of 3 x %d frames after 60 warm-up frames\n",
                frames);
    std::printf("%-15s %9s %9s %14s %14s %18s %18s\n", "block", "instances", "output", "in-process ms", "isolated ms",
                "extra ms/instance", "round trips/frame");
    for (const Row& row : rows) {
        const std::string path = TestBlockPath(row.block);
        const FrameCost in = Measure(path, row.instances, false, row.width, row.height, frames);
        const FrameCost out = Measure(path, row.instances, true, row.width, row.height, frames);
        if (!in.ok || !out.ok) return false;
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", row.width, row.height);
        std::printf("%-15s %9d %9s %14.3f %14.3f %18.3f %18.1f\n", row.block, row.instances, size, in.msPerFrame,
                    out.msPerFrame, (out.msPerFrame - in.msPerFrame) / row.instances, out.roundTripsPerFrame);
    }
    return true;
}
