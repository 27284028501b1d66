// How long a block's fault holds up the frame it happens in, the healthy
// blocks' included: a crash and a hang, with minidumps on and off. The frame
// thread waits for nothing but the fault's own handling; what a dump costs
// shows as the difference between the two columns.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "app/HostApp.h"
#include "block/BlockGuard.h"
#include "block/BlockModule.h"
#include "tests/bench/BenchArguments.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/CrasherCopy.h"
#include "tests/support/TestSupport.h"

namespace {
constexpr double kHangLimitSeconds = 1.0;

// The longest frame while one crasher faults beside a healthy block, less
// the hang limit for a hang: what the fault cost that frame beyond its cause.
double OneFault(const char* kind, bool dumps, int round) {
    BlockGuard::SetWriteDumps(dumps);
    TestHost test(640, 360);
    HostApp& host = test.host();
    host.LoadBlock(TestBlockPath("recorder").c_str());
    Crasher crasher(std::string("stall-") + kind + (dumps ? "-dump-" : "-nodump-") + std::to_string(round));
    crasher.arm("MorvaneRenderFrameToRenderTarget", kind, 3);
    host.LoadBlock(crasher.path.c_str());
    BlockModule* module = host.modules.back();
    double longest = 0;
    for (int frame = 0; frame < 200 && !module->faulted; ++frame) {
        const double start = WallSeconds();
        host.RenderFrame();
        longest = std::max(longest, WallSeconds() - start);
    }
    if (!module->faulted) return -1;
    const bool hang = std::string(kind) == "busy";
    return (longest - (hang ? kHangLimitSeconds : 0.0)) * 1e3;
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = FrameCountArgument(argc, argv, 5, "tavrin_fault_stall");
    if (rounds == 0) return 2;
    BlockGuardSettings settings;
    settings.hangLimitSeconds = kHangLimitSeconds;
    if (!BlockGuard::Install(settings)) {
        std::printf("the crash guard could not be installed\n");
        return 1;
    }
    std::printf("The frame a fault happens in, beside a healthy block: longest frame (less the %.0f s hang limit "
                "for a hang), %d rounds, median (range)\n",
                kHangLimitSeconds, rounds);
    for (const char* kind : {"access", "busy"}) {
        for (bool dumps : {false, true}) {
            std::vector<double> ms;
            for (int r = 0; r < rounds; ++r) ms.push_back(OneFault(kind, dumps, r));
            std::sort(ms.begin(), ms.end());
            if (ms.front() < 0) {
                std::printf("  %s: the block never faulted\n", kind);
                return 1;
            }
            std::printf("  %-6s dumps %-3s %10.1f ms (%.1f-%.1f)\n", kind, dumps ? "on" : "off", ms[ms.size() / 2],
                        ms.front(), ms.back());
        }
    }
    BlockGuard::Uninstall();
    return 0;
}
