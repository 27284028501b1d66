// What live sound costs: a capture device opened as Tavrin opens it (its
// first channel of 48 kHz stereo), frames at 60 a second analysing what came
// since the one before, for SECONDS seconds. Prints the CPU of every thread
// but the frame's (the capture thread and the system's audio threads under
// it) against the same time with no device open, the frame's cost of the
// analysis, the samples that arrived and the allocations per frame.
// Usage: tavrin_capture_bench.exe DEVICE [SECONDS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "audio/AudioInput.h"
#include "platform/SteadyClock.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/AllocationCounter.h"

namespace {
struct Run {
    double othersPercent = 0.0;  // of one core, every thread but this one
    double analyseMicroseconds = 0.0;
    double samplesPerSecond = 0.0;
    long long allocations = 0;
    int frames = 0;
};

// Frames at 60 a second for `seconds`, analysing `input` when it is open.
Run Frames(AudioInput& input, double seconds) {
    Run run;
    const double cpu0 = ProcessCpuSeconds(), mine0 = ThreadCpuSeconds(), wall0 = WallSeconds();
    const long long allocations0 = ThisThreadAllocationCount();
    double analysing = 0.0, samples = 0.0;
    const double start = SteadySeconds();
    while (SteadySeconds() - start < seconds) {
        Sleep(16);
        if (!input.Active()) continue;
        const double t0 = WallSeconds();
        input.Analyse(0.0, 1.0 / 60.0);
        analysing += WallSeconds() - t0;
        samples += input.FrameSeconds() * 48000.0;
        ++run.frames;
    }
    const double wall = WallSeconds() - wall0;
    run.allocations = ThisThreadAllocationCount() - allocations0;
    run.othersPercent = 100.0 * ((ProcessCpuSeconds() - cpu0) - (ThreadCpuSeconds() - mine0)) / wall;
    if (run.frames) run.analyseMicroseconds = 1e6 * analysing / run.frames;
    run.samplesPerSecond = samples / wall;
    return run;
}
}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tavrin_capture_bench.exe DEVICE [SECONDS]\n");
        return 2;
    }
    const double seconds = argc == 3 ? std::atof(argv[2]) : 10.0;
    if (!(seconds >= 1.0 && seconds <= 3600.0)) {
        std::fprintf(stderr, "SECONDS is 1 to 3600\n");
        return 2;
    }
    AudioInput input;
    const Run idle = Frames(input, seconds);
    AudioInputSettings settings;
    settings.live = true;
    settings.device = argv[1];
    if (!input.Open(settings)) {
        std::fprintf(stderr, "cannot open the capture device: %s\n", input.error.c_str());
        return 1;
    }
    std::printf("Capturing %s for %.0f s, frames at 60 a second\n", input.Description().c_str(), seconds);
    Frames(input, 1.0);  // the device settles
    const Run live = Frames(input, seconds);
    std::printf("  other threads' CPU: %.2f %% of a core capturing, %.2f %% with no device (the capture's share: %.2f %%)\n",
                live.othersPercent, idle.othersPercent, live.othersPercent - idle.othersPercent);
    std::printf("  the frame's analysis of what came: %.1f us a frame; %.0f samples a second arrived; "
                "%lld allocations in %d frames; %llu samples dropped\n",
                live.analyseMicroseconds, live.samplesPerSecond, live.allocations, live.frames,
                static_cast<unsigned long long>(input.Dropped()));
    const std::string problem = input.Problem();
    if (!problem.empty()) std::printf("  problem: %s\n", problem.c_str());
    return live.samplesPerSecond > 40000.0 ? 0 : 1;
}
