// A block that fails on purpose: one entry point, chosen by the test, faults
// in a chosen way on a chosen call. Everything it receives after that is
// counted, so a test can prove the host never called it again.
//
// Chosen with Crasher_Arm, or for a whole process with the environment
// variable TAVRIN_CRASHER="EntryPoint:kind:calls" (read in MorvaneCreate).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <windows.h>
#include <d3d11.h>

#include "block/BlockExports.h"

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {
struct State {
    char entryPoint[128] = "";
    char kind[32] = "";
    int callsBefore = 0;  // calls of the entry point that go through first
    int seen = 0;
    volatile LONG faulted = 0;
    volatile LONG callsAfterFault = 0;
    volatile LONG renders = 0;
    volatile LONG handledFaults = 0;
    ID3D11DeviceContext* context = nullptr;
    int nextHandle = 1;
    BlockLogCallbackFn log = nullptr;
};
State g;

// The block's own recovery from a fault it expects: the same capture-and-
// resume a careful engine might use, entirely first-chance.
CONTEXT g_recover;
volatile LONG g_recovering = 0;
LONG WINAPI RecoverOwnFault(EXCEPTION_POINTERS* e) {
    if (!g_recovering || e->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
    g_recovering = 0;
    *e->ContextRecord = g_recover;
    return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI EndEverything(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

volatile int g_depthLimit = 1 << 30;  // never reached: the stack runs out first
int Recurse(int depth) {
    volatile char pad[2048];
    pad[0] = static_cast<char>(depth);
    return depth < g_depthLimit ? Recurse(depth + 1) + pad[0] : pad[0];
}

DWORD WINAPI CrashOnOwnThread(void*) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

void Fault(const char* kind) {
    g.faulted = 1;
    if (std::strcmp(kind, "access") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(kind, "illegal") == 0) {
#if defined(_MSC_VER)
        __ud2();
#else
        __builtin_trap();
#endif
    } else if (std::strcmp(kind, "privileged") == 0) {
#if defined(_MSC_VER)
        __halt();
#else
        __asm__ volatile("hlt");
#endif
    } else if (std::strcmp(kind, "divide") == 0) {
        volatile int zero = 0, numerator = 100;  // not 1: GCC turns 1 / x into compares
        volatile int x = numerator / zero;
        (void)x;
    } else if (std::strcmp(kind, "breakpoint") == 0) {
        DebugBreak();
    } else if (std::strcmp(kind, "throw") == 0) {
        throw std::runtime_error("thrown out of the block");
    } else if (std::strcmp(kind, "overflow") == 0) {
        Recurse(0);
    } else if (std::strcmp(kind, "busy") == 0) {
        for (volatile unsigned n = 0;; ++n) {
        }
    } else if (std::strcmp(kind, "sleeps") == 0) {
        for (;;) Sleep(1000);
    } else if (std::strcmp(kind, "wait") == 0) {
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        WaitForSingleObject(never, INFINITE);
    } else if (std::strcmp(kind, "heap") == 0) {
        // Writes far past a heap block, over the heap's own records, then
        // goes on using the heap as if nothing had happened.
        char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 32));
        std::memset(block - 256, 0xCD, 64 * 1024);
        for (int i = 0; i < 100000; ++i) HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 16 + i % 512));
        HeapFree(GetProcessHeap(), 0, block);
    } else if (std::strcmp(kind, "exit") == 0) {
        ExitProcess(0);
    } else if (std::strcmp(kind, "thread") == 0) {
        HANDLE t = CreateThread(nullptr, 0, CrashOnOwnThread, nullptr, 0, nullptr);
        WaitForSingleObject(t, INFINITE);
    } else if (std::strcmp(kind, "handled") == 0) {
        // Not a fault the host may see: the block recovers and goes on.
        g.faulted = 0;
        PVOID handler = AddVectoredExceptionHandler(1, RecoverOwnFault);
        volatile LONG before = g.handledFaults;
        RtlCaptureContext(&g_recover);
        if (g.handledFaults == before) {
            g.handledFaults = before + 1;
            g_recovering = 1;
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        }
        RemoveVectoredExceptionHandler(handler);
    } else if (std::strcmp(kind, "filter") == 0) {
        // Not a fault yet: the block takes over the process's last-chance
        // filter, as some engines' crash reporters do; a later call faults.
        g.faulted = 0;
        SetUnhandledExceptionFilter(EndEverything);
        std::strcpy(g.entryPoint, "MorvaneRenderFrameToRenderTarget");
        std::strcpy(g.kind, "access");
        g.callsBefore = 2;
        g.seen = 0;
    }
}

// Every entry point starts here.
void Enter(const char* entryPoint) {
    if (g.faulted) InterlockedIncrement(&g.callsAfterFault);
    if (std::strcmp(entryPoint, g.entryPoint) != 0) return;
    if (g.seen++ < g.callsBefore) return;
    g.entryPoint[0] = '\0';
    // The last words before the fault: a log kept in a file must have them.
    if (g.log) g.log(2, 0, "crasher.cpp", 1, (std::string("about to fault in ") + entryPoint).c_str());
    Fault(g.kind);
}

void Arm(const char* entryPoint, const char* kind, int callsBefore) {
    std::snprintf(g.entryPoint, sizeof g.entryPoint, "%s", entryPoint);
    std::snprintf(g.kind, sizeof g.kind, "%s", kind);
    g.callsBefore = callsBefore;
    g.seen = 0;
}

void ArmFromEnvironment() {
    char spec[256];
    const DWORD n = GetEnvironmentVariableA("TAVRIN_CRASHER", spec, sizeof spec);
    if (n == 0 || n >= sizeof spec) return;
    char* kind = std::strchr(spec, ':');
    if (!kind) return;
    *kind++ = '\0';
    char* calls = std::strchr(kind, ':');
    if (calls) *calls++ = '\0';
    Arm(spec, kind, calls ? std::atoi(calls) : 0);
}

void WriteText(char* out, const char* text) { std::snprintf(out, 1024, "%s", text); }
}  // namespace

// ---- control exports used by the tests ----

MORVANE_EXPORT void Crasher_Arm(const char* entryPoint, const char* kind, int callsBefore) {
    Arm(entryPoint, kind, callsBefore);
}
MORVANE_EXPORT int Crasher_CallsAfterFault() { return static_cast<int>(g.callsAfterFault); }
MORVANE_EXPORT int Crasher_Renders() { return static_cast<int>(g.renders); }
MORVANE_EXPORT int Crasher_HandledFaults() { return static_cast<int>(g.handledFaults); }

// ---- the block interface ----

MORVANE_EXPORT int MorvaneCreate(const char*) {
    if (!g.entryPoint[0]) ArmFromEnvironment();
    Enter("MorvaneCreate");
    return 1;
}
MORVANE_EXPORT void MorvaneRelease() { Enter("MorvaneRelease"); }
MORVANE_EXPORT void MorvaneSetLogCallbackC(BlockLogCallbackFn callback) { g.log = callback; }
MORVANE_EXPORT int MorvaneLoadQVB(const char*) {
    if (g.log) g.log(0, 0, "crasher.cpp", 2, "opening");
    Enter("MorvaneLoadQVB");
    return 1;
}
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device*, ID3D11DeviceContext* context) {
    Enter("MorvaneInitRenderDeviceD3D11");
    g.context = context;
    return 1;
}
MORVANE_EXPORT int MorvaneInitialiseQVB() {
    Enter("MorvaneInitialiseQVB");
    return g.nextHandle++;
}
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int) { Enter("MorvaneSetCurrentDocumentHandle"); }
MORVANE_EXPORT void MorvaneSetTime(double, double) { Enter("MorvaneSetTime"); }
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D*, ID3D11RenderTargetView* rtv) {
    Enter("MorvaneRenderFrameToRenderTarget");
    InterlockedIncrement(&g.renders);
    const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    if (g.context && rtv) g.context->ClearRenderTargetView(rtv, cyan);
    return 1;
}
MORVANE_EXPORT std::uint32_t MorvaneGetVersion() {
    Enter("MorvaneGetVersion");
    return 0x00100001;
}
MORVANE_EXPORT std::uint64_t MorvaneGetVRAMUsage() {
    Enter("MorvaneGetVRAMUsage");
    return 0;
}
MORVANE_EXPORT int MorvaneHasExposedPropertiesChanged() {
    Enter("MorvaneHasExposedPropertiesChanged");
    return 0;
}

// One float property, "speed", set through the text setter only.
MORVANE_EXPORT int MorvaneGetNumProperties() {
    Enter("MorvaneGetNumProperties");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    Enter("MorvaneGetPropertyUniqueIdByIndex");
    if (index != 0) return 0;
    WriteText(out, "speed");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char*) {
    Enter("MorvaneGetPropertyNameById");
    WriteText(out, "Speed");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char*) {
    Enter("MorvaneGetPropertyGroupNameById");
    WriteText(out, "Motion");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char*) {
    Enter("MorvaneGetPropertyTypeById");
    WriteText(out, "float");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char*) {
    Enter("MorvaneGetPropertyValueById");
    WriteText(out, "0.5");
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char*, const char*) {
    Enter("MorvaneGetPropertyEnumsById");
    return 0;
}
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char*) {
    Enter("MorvaneGetPropertyRangeById");
    *minimum = 0.0f;
    *maximum = 1.0f;
    return 1;
}
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char*, const char*) {
    Enter("MorvaneSetPropertyValueById");
    return 1;
}
#ifdef CRASHER_BY_INDEX
MORVANE_EXPORT int MorvaneSetFloatPropertyValueByIndex(float, int) {
    Enter("MorvaneSetFloatPropertyValueByIndex");
    return 1;
}
#endif
