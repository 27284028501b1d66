// Runs the host's frame loop with a block that does nothing and prints what
// one frame costs the host, for 1, 4 and 16 instances.
#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include "app/HostApp.h"
#include "tests/support/TestSupport.h"

namespace {
double Seconds(const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return static_cast<double>(v.QuadPart) * 1e-7;
}

double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return Seconds(kernel) + Seconds(user);
}

double WallSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    const std::string block = TestBlockPath("null_block");
    std::printf("Frame loop, null block, 1280x720 window, %d frames after 60 warm-up frames\n", frames);
    std::printf("%9s %16s %16s %18s %18s\n", "instances", "wall ms/frame", "CPU ms/frame", "wall us/instance",
                "CPU us/instance");
    for (int count : {1, 4, 16}) {
        TestHost test(1280, 720);
        HostApp& host = test.host();
        if (!host.renderer) {
            std::printf("no Direct3D 11 device\n");
            return 1;
        }
        for (int i = 0; i < count; ++i) host.LoadBlock(block.c_str());
        for (int i = 0; i < 60; ++i) host.RenderFrame();
        const double wall0 = WallSeconds(), cpu0 = ThreadCpuSeconds();
        for (int i = 0; i < frames; ++i) host.RenderFrame();
        const double wall = (WallSeconds() - wall0) / frames, cpu = (ThreadCpuSeconds() - cpu0) / frames;
        std::printf("%9d %16.3f %16.3f %18.1f %18.1f\n", count, wall * 1e3, cpu * 1e3, wall * 1e6 / count,
                    cpu * 1e6 / count);
    }
    return 0;
}
