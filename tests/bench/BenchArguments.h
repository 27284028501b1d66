// The one optional argument of the benchmark and the soak: how many frames.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The frame count the arguments give, or `fallback` without one; 0 (after
// printing the usage) when they are not a whole number from 1 to 1,000,000.
// Output is unbuffered from here on, so a long run shows its progress.
inline int FrameCountArgument(int argc, char** argv, int fallback, const char* program) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc <= 1) return fallback;
    char* end = nullptr;
    const long frames = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc == 2 && end && *end == '\0' && end != argv[1] && frames >= 1 && frames <= 1000000)
        return static_cast<int>(frames);
    std::fprintf(stderr, "usage: %s [FRAMES]   FRAMES is a whole number from 1 to 1000000 (default %d)\n", program,
                 fallback);
    return 0;
}
