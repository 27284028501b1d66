// A copy of the crashing test block of its own, so every use starts with a
// block that has never faulted, and the control exports of that very copy.
#pragma once

#include <string>

#include <windows.h>

#include "tests/support/TestSupport.h"

typedef void (*CrasherArmFn)(const char* entryPoint, const char* kind, int callsBefore);
typedef int (*CrasherCountFn)();

struct Crasher {
    explicit Crasher(const std::string& name) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const std::string folder = std::string(temp) + "tavrin-guard-tests";
        CreateDirectoryA(folder.c_str(), nullptr);
        path = folder + "\\" + name + "-" + std::to_string(GetCurrentProcessId()) + ".qvbdll";
        CopyFileA(TestBlockPath("crasher").c_str(), path.c_str(), FALSE);
        HMODULE m = LoadLibraryA(path.c_str());
        arm = reinterpret_cast<CrasherArmFn>(Export(m, "Crasher_Arm"));
        callsAfterFault = reinterpret_cast<CrasherCountFn>(Export(m, "Crasher_CallsAfterFault"));
        handledFaults = reinterpret_cast<CrasherCountFn>(Export(m, "Crasher_HandledFaults"));
        renders = reinterpret_cast<CrasherCountFn>(Export(m, "Crasher_Renders"));
    }
    std::string path;
    CrasherArmFn arm = nullptr;
    CrasherCountFn callsAfterFault = nullptr;
    CrasherCountFn handledFaults = nullptr;
    CrasherCountFn renders = nullptr;

private:
    static void* Export(HMODULE m, const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); }
};
