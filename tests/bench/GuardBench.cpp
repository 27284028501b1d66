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
#include "block/ValuePump.h"

namespace {
constexpr int kRounds = 21;

// Per round: `batch` repetitions guarded, then as many unguarded; wall time
// and the calling thread's CPU time per repetition. Wine counts thread CPU
// time in steps of about 10 ms, so batches must be long for it to mean much.
template <typename Fn>
void Compare(const char* what, int batch, const char* unit, double scale, Fn&& body) {
    std::vector<double> wallOn, wallOff, cpuOn, cpuOff;
    for (int round = 0; round < kRounds; ++round) {
        for (bool guarded : {true, false}) {
            BlockGuard::SetActive(guarded);
            const double wall0 = WallSeconds(), cpu0 = ThreadCpuSeconds();
            for (int i = 0; i < batch; ++i) body();
            (guarded ? wallOn : wallOff).push_back((WallSeconds() - wall0) * scale / batch);
            (guarded ? cpuOn : cpuOff).push_back((ThreadCpuSeconds() - cpu0) * scale / batch);
        }
    }
    BlockGuard::SetActive(true);
    const auto line = [&](const char* clock, const std::vector<double>& on, const std::vector<double>& off) {
        const RoundSpread a = SummariseRounds(on), b = SummariseRounds(off);
        std::printf("  %-40s %-4s on %8.2f %s (%.2f-%.2f)  off %8.2f %s (%.2f-%.2f)  %+.2f %%\n", what, clock,
                    a.median, unit, a.lowQuartile, a.highQuartile, b.median, unit, b.lowQuartile, b.highQuartile,
                    (a.median - b.median) * 100.0 / b.median);
    };
    line("wall", wallOn, wallOff);
    line("CPU", cpuOn, cpuOff);
}

bool Measure(const char* block, const char* what, int frames) {
    TestHost test(1280, 720);
    HostApp& host = test.host();
    if (!host.renderer) return false;
    const std::string path = TestBlockPath(block);
    for (int i = 0; i < 16; ++i) host.LoadBlock(path.c_str());
    for (int i = 0; i < 60; ++i) host.RenderFrame();
    char label[96];
    std::snprintf(label, sizeof label, "frame, 16 x %s", what);
    Compare(label, frames, "ms", 1e3, [&] { host.RenderFrame(); });
    if (host.instances.front()->properties.empty()) return true;
    std::snprintf(label, sizeof label, "pump alone, 16 x %s", what);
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
    const int batch = frames / 5 > 10 ? frames / 5 : 10;
    std::printf("\nCrash guard, on and off in turns, %d rounds of %d frames; thread CPU time, median (quartiles)\n",
                kRounds, batch);
    const bool ok = Measure("null_block", "do-nothing block", batch) &&
                    Measure("property_bench", "64 properties", batch);
    BlockGuard::Uninstall();
    return ok;
}
