// What the crash guard costs: whole frames and the value pump alone, with the
// guard on and off in turns within one run, so both see the same machine.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/HostApp.h"
#include "block/BlockGuard.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/TestSupport.h"
#include "ui/PropertyEditors.h"

namespace {
constexpr int kRounds = 21;

struct Spread {
    double median, low, high;
};

Spread Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() / 4], v[v.size() * 3 / 4]};
}

// Per round: `batch` repetitions guarded, then as many unguarded, in the
// calling thread's CPU time per repetition.
template <typename Fn>
void Compare(const char* what, int batch, const char* unit, double scale, Fn&& body) {
    std::vector<double> on, off;
    for (int round = 0; round < kRounds; ++round) {
        for (bool guarded : {true, false}) {
            BlockGuard::SetActive(guarded);
            const double cpu0 = ThreadCpuSeconds();
            for (int i = 0; i < batch; ++i) body();
            (guarded ? on : off).push_back((ThreadCpuSeconds() - cpu0) * scale / batch);
        }
    }
    BlockGuard::SetActive(true);
    const Spread a = Summarise(on), b = Summarise(off);
    std::printf("  %-44s on %9.2f %s (%.2f-%.2f)  off %9.2f %s (%.2f-%.2f)  %+.2f %%\n", what, a.median, unit, a.low,
                a.high, b.median, unit, b.low, b.high, (a.median - b.median) * 100.0 / b.median);
}

bool Measure(const char* block, const char* what, int frames) {
    TestHost test(1280, 720);
    HostApp& host = test.host();
    if (!host.renderer) return false;
    const std::string path = TestBlockPath(block);
    for (int i = 0; i < 16; ++i) host.LoadBlock(path.c_str());
    for (int i = 0; i < 60; ++i) host.RenderFrame();
    char label[96];
    std::snprintf(label, sizeof label, "whole frame, 16 x %s", what);
    Compare(label, frames, "ms", 1e3, [&] { host.RenderFrame(); });
    std::snprintf(label, sizeof label, "value pump alone, 16 x %s", what);
    Compare(label, frames * 20, "us", 1e6, [&] {
        for (BlockInstance* instance : host.instances) {
            auto pump = [&] { PumpInstanceValues(*instance, host.generatedValues); };
            instance->owner->Guarded(pump);
        }
    });
    return true;
}
}  // namespace

bool RunGuardBench(int frames) {
    BlockGuard::Install(BlockGuardSettings());
    const int batch = frames / 10 > 10 ? frames / 10 : 10;
    std::printf("\nCrash guard, on and off in turns, %d rounds of %d frames; thread CPU time, median (quartiles)\n",
                kRounds, batch);
    const bool ok = Measure("null_block", "a block that does nothing", batch) &&
                    Measure("property_bench", "64 properties", batch);
    BlockGuard::Uninstall();
    return ok;
}
