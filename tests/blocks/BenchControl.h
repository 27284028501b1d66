// What the property bench block records of the host's value calls, so the
// benchmark can replay exactly the same calls without the host around them.
#pragma once

enum BenchCallKind { kBenchMakeCurrent, kBenchSetText, kBenchSetFloatByIndex, kBenchSetFloatArrayByIndex };

struct BenchCall {
    int kind;
    int handle;
    int index;
    float value;
    int count;
    const float* values;  // the host's buffer, still valid while the host runs
    char id[64];
    char text[640];
};

extern "C" {
typedef void (*BenchSetRecordingFn)(int on);
typedef int (*BenchRecordedCallsFn)(const BenchCall** calls);
}
