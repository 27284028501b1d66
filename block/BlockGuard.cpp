#include "block/BlockGuard.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <windows.h>
#include <dbghelp.h>
#include <shlobj.h>

#include "block/BlockApiTable.h"
#include "block/FaultSnapshot.h"
#include "block/FaultText.h"
#include "block/MinidumpWriter.h"

const char* volatile g_blockEntryPoint = "";

// Tells MSVC and GCC alike to keep a function out of line: a section's
// captured context is only good while its own frame is live.
#if defined(_MSC_VER)
#define TAVRIN_NOINLINE __declspec(noinline)
#else
#define TAVRIN_NOINLINE __attribute__((noinline))
#endif

namespace {
constexpr int kMaxImages = 256;
// The innermost part of a faulted stack a dump keeps; a debugger walks the
// frames near the fault, and an overflowed stack would be all of it.
constexpr std::size_t kStackCopyBytes = 512 * 1024;
// Dumps still being written when another fault comes; one more finds no room
// and goes without.
constexpr int kDumpSlots = 2;

// One fault's copies, waiting for the dump thread. The frame thread claims a
// free slot, fills it and queues it; the dump thread writes and frees it.
enum DumpSlotState : LONG { kSlotFree = 0, kSlotFilling = 1, kSlotQueued = 2 };
struct DumpSlot {
    volatile LONG state = kSlotFree;
    FaultSnapshot snapshot;
    unsigned char stack[kStackCopyBytes];
    wchar_t path[MAX_PATH] = {};
};

// Everything the filter, the watchdog and the frame thread share. Plain
// stores on the frame thread's path; the other threads only read them, or
// write while the frame thread is suspended or waiting on them.
struct GuardState {
    bool installed = false;
    bool active = false;
    double hangLimitSeconds = 10.0;
    std::atomic<bool> writeDumps{true};  // the Block menu changes it while faults may happen
    DWORD frameThreadId = 0;
    HANDLE frameThread = nullptr;
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

    CONTEXT resume;                // where a faulted section goes back to
    volatile LONG armed = 0;       // a section is running block calls
    volatile LONG serial = 0;      // counts sections, so the watchdog sees progress
    volatile LONG faulted = 0;     // set before the thread is sent back
    // Set by the first thread that ends the process for a block. The watchdog
    // then writes no dump and says nothing more: a dump suspends every other
    // thread, and the one saying why could be stopped inside the heap.
    volatile LONG ending = 0;
    BlockImage image;              // the running section's block
    BlockFault fault;              // what the filter or the watchdog found

    // Minidumps are written by a thread of their own from copies taken at
    // the fault, while the frame thread goes on rendering.
    HANDLE dumpThread = nullptr;
    HANDLE dumpRequest = nullptr;
    std::uintptr_t frameStackBase = 0;
    void* overflowHandler = nullptr;
    wchar_t dumpFolder[MAX_PATH] = {};  // found once: the shell is no place for a filter
    DumpSlot dumpSlots[kDumpSlots];

    HANDLE watchdog = nullptr;
    HANDLE stop = nullptr;

    BlockImage images[kMaxImages];
    std::atomic<int> imageCount{0};
};

// Sixteen-byte alignment for the CONTEXT inside.
alignas(16) GuardState g;

bool InImage(std::uintptr_t address, const BlockImage& image) {
    return image.size != 0 && address >= image.base && address - image.base < image.size;
}

const BlockImage* ImageOf(std::uintptr_t address) {
    const int n = g.imageCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (InImage(address, g.images[i])) return &g.images[i];
    return nullptr;
}

// Walks up to `depth` frames of a (stopped or own) thread's stack and returns
// the first address inside a block image, or 0.
std::uintptr_t FirstBlockFrame(const CONTEXT& start, int depth, const BlockImage** which) {
    CONTEXT c = start;
    for (int i = 0; i < depth && c.Rip != 0; ++i) {
        if (const BlockImage* image = ImageOf(c.Rip)) {
            if (which) *which = image;
            return c.Rip;
        }
        DWORD64 base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(c.Rip, &base, nullptr);
        if (!function) {
            // A leaf function: the return address is on top of the stack.
            if (c.Rsp == 0) break;
            c.Rip = *reinterpret_cast<DWORD64*>(c.Rsp);
            c.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, c.Rip, function, &c, &handlerData, &establisher, nullptr);
    }
    return 0;
}

void ModuleFileName(std::uintptr_t address, wchar_t* out, DWORD size) {
    std::uintptr_t base = 0;
    BlockGuard::ModuleOfAddress(address, out, size, &base);
}

// The file a fault's dump goes to: the block's name, the time, the process
// and a sequence number.
bool DumpPathFor(std::uintptr_t blockAddress, wchar_t* path) {
    path[0] = L'\0';
    if (!g.dumpFolder[0]) return false;
    wchar_t block[64];
    ModuleFileName(blockAddress, block, 64);
    if (!block[0]) std::wcscpy(block, L"block");
    SYSTEMTIME now;
    GetLocalTime(&now);
    static std::atomic<int> sequence{0};
    return std::swprintf(path, MAX_PATH, L"%ls\\%ls-%04u%02u%02u-%02u%02u%02u-%lu-%d.dmp", g.dumpFolder, block, now.wYear,
                         now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                         static_cast<unsigned long>(GetCurrentProcessId()), ++sequence) > 0;
}

// A dump of the whole process, written while the caller waits: only for the
// faults that end Tavrin anyway.
void WriteProcessDump(std::uintptr_t blockAddress, wchar_t* pathOut) {
    wchar_t path[MAX_PATH];
    pathOut[0] = L'\0';
    if (!g.writeDumps || !DumpPathFor(blockAddress, path)) return;
    CreateDirectoryW(g.dumpFolder, nullptr);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const BOOL ok = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                      static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo), nullptr, nullptr, nullptr);
    CloseHandle(file);
    if (ok)
        std::wcscpy(pathOut, path);
    else
        DeleteFileW(path);
}

// While the frame thread is held at its fault (in the filter, or suspended
// by the watchdog): copies its registers, exception and stack into a free
// slot and hands the slot to the dump thread. Allocates nothing; `pathOut`
// gets the file the dump will be written to, or stays empty without a dump.
void QueueDump(const CONTEXT& context, const EXCEPTION_RECORD* record, wchar_t* pathOut) {
    pathOut[0] = L'\0';
    if (!g.writeDumps || !g.dumpThread) return;
    DumpSlot* slot = nullptr;
    for (DumpSlot& s : g.dumpSlots)
        if (InterlockedCompareExchange(&s.state, kSlotFilling, kSlotFree) == kSlotFree) {
            slot = &s;
            break;
        }
    if (!slot) return;  // two dumps still being written
    FaultSnapshot& s = slot->snapshot;
    s.threadId = g.frameThreadId;
    s.context = context;
    s.hasException = record != nullptr;
    if (record) {
        s.record = *record;
        s.record.ExceptionRecord = nullptr;
    }
    s.stackBytes = slot->stack;
    s.stackCapacity = kStackCopyBytes;
    CopyUsedStack(&s, static_cast<std::uintptr_t>(context.Rsp), g.frameStackBase);
    if (!DumpPathFor(g.image.base, slot->path)) {
        InterlockedExchange(&slot->state, kSlotFree);
        return;
    }
    std::wcscpy(pathOut, slot->path);
    InterlockedExchange(&slot->state, kSlotQueued);
    SetEvent(g.dumpRequest);
}

void WriteQueuedDumps() {
    for (DumpSlot& slot : g.dumpSlots) {
        if (slot.state != kSlotQueued) continue;
        CreateDirectoryW(g.dumpFolder, nullptr);
        WriteSnapshotDump(slot.snapshot, slot.path);
        InterlockedExchange(&slot.state, kSlotFree);
    }
}

DWORD WINAPI DumpWriter(void*) {
    HANDLE waits[2] = {g.dumpRequest, g.stop};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) WriteQueuedDumps();
    WriteQueuedDumps();  // what was queued just before the stop
    return 0;
}

// A fault Tavrin cannot take back: a block's code on a thread the block
// made, or a frame thread that never comes back into the block. Says which
// block, then ends the process.
[[noreturn]] void EndForBlock(const wchar_t* what) {
    // One says why; a second one waits for the end.
    if (InterlockedExchange(&g.ending, 1) != 0)
        for (;;) Sleep(INFINITE);
    MessageBoxW(nullptr, what, L"Tavrin", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) Sleep(INFINITE);
}

void ClaimFault(std::uint32_t code, std::uintptr_t address) {
    g.fault.code = code;
    g.fault.address = address;
    g.fault.entryPoint = g_blockEntryPoint;
}

// Resumes the frame thread after a fault in a guarded section: true when it was one.
bool TakeBackFrameThread(EXCEPTION_POINTERS* e) {
    const DWORD code = e->ExceptionRecord->ExceptionCode;
    const auto address = reinterpret_cast<std::uintptr_t>(e->ExceptionRecord->ExceptionAddress);
    if (GetCurrentThreadId() != g.frameThreadId || InterlockedCompareExchange(&g.armed, 0, 1) != 1) return false;
    ClaimFault(code, address);
    QueueDump(*e->ContextRecord, e->ExceptionRecord, g.fault.dumpPath);
    g.faulted = 1;
    // MSVC raises its C++ exceptions as non-continuable; this resume is
    // no continuation of the faulting code, so the flag must not stop it.
    e->ExceptionRecord->ExceptionFlags &= ~static_cast<DWORD>(EXCEPTION_NONCONTINUABLE);
    *e->ContextRecord = g.resume;
    return true;
}

// A stack overflow is taken back before any frame is searched for a
// handler: what is left of the stack (under Wine a few kilobytes, wherever
// the last probe landed) is too little for the search and the unhandled
// filter on top of it. Nothing in a block can handle its own overflow on
// the frame thread; every other exception still gets its chance first.
LONG WINAPI GuardStackOverflow(EXCEPTION_POINTERS* e) {
    if (e->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
    return TakeBackFrameThread(e) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI GuardFilter(EXCEPTION_POINTERS* e) {
    const DWORD code = e->ExceptionRecord->ExceptionCode;
    if (TakeBackFrameThread(e)) return EXCEPTION_CONTINUE_EXECUTION;
    const BlockImage* block = nullptr;
    if (FirstBlockFrame(*e->ContextRecord, 32, &block)) {
        wchar_t name[64];
        ModuleFileName(block->base, name, 64);
        wchar_t text[512];
        std::swprintf(text, 512,
                      L"Tavrin must close: code of %ls raised %hs (0x%08lX) on a thread Tavrin cannot take back "
                      L"(a thread the block made itself).",
                      name, ExceptionDescription(code), static_cast<unsigned long>(code));
        EndForBlock(text);
    }
    return g.previousFilter ? g.previousFilter(e) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() from a block (a GCC-built block's uncaught C++ exception ends in
// it) arrives here through msvcrt's signal table.
void OnAbort(int) {
    if (GetCurrentThreadId() != g.frameThreadId || InterlockedCompareExchange(&g.armed, 0, 1) != 1) return;
    CONTEXT here;
    RtlCaptureContext(&here);
    ClaimFault(kAbortFaultCode, FirstBlockFrame(here, 64, nullptr));
    QueueDump(here, nullptr, g.fault.dumpPath);
    g.faulted = 1;
    std::signal(SIGABRT, OnAbort);  // raise() put the default back
    RtlRestoreContext(&g.resume, nullptr);
}

// Sleep holds no lock, so a thread waiting in it on the block's behalf is as
// safe to take back as one running the block's own code.
bool InDelayCalledFromBlock(const CONTEXT& c, const BlockImage& image) {
    static const auto delay =
        reinterpret_cast<std::uintptr_t>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution"));
    if (!delay || c.Rip < delay || c.Rip - delay >= 64) return false;
    const BlockImage* found = nullptr;
    return FirstBlockFrame(c, 6, &found) != 0 && found->base == image.base;
}

// Stops the frame thread and, if it is somewhere it can be taken from, sends
// it back to its section's start. False while it is elsewhere.
bool TryTakeBack(LONG serial) {
    if (SuspendThread(g.frameThread) == static_cast<DWORD>(-1)) return false;
    bool taken = false;
    CONTEXT c;
    std::memset(&c, 0, sizeof c);
    c.ContextFlags = CONTEXT_FULL;
    if (g.armed == 1 && g.serial == serial && GetThreadContext(g.frameThread, &c) &&
        (InImage(c.Rip, g.image) || InDelayCalledFromBlock(c, g.image)) &&
        InterlockedCompareExchange(&g.armed, 0, 1) == 1) {
        ClaimFault(kHangFaultCode, c.Rip);
        QueueDump(c, nullptr, g.fault.dumpPath);
        g.faulted = 1;
        CONTEXT back = g.resume;
        back.ContextFlags = CONTEXT_FULL;
        taken = SetThreadContext(g.frameThread, &back) != 0;
    }
    ResumeThread(g.frameThread);
    return taken || g.armed == 0 || g.serial != serial;
}

DWORD WINAPI Watchdog(void*) {
    bool watching = false;
    LONG watched = 0;
    ULONGLONG since = 0;
    DWORD wait = 50;
    while (WaitForSingleObject(g.stop, wait) == WAIT_TIMEOUT) {
        wait = 50;
        // A debugger's breakpoint would look like a hang.
        if (!g.armed || IsDebuggerPresent()) {
            watching = false;
            continue;
        }
        const LONG serial = g.serial;
        if (!watching || serial != watched) {
            watching = true;
            watched = serial;
            since = GetTickCount64();
            continue;
        }
        const double limitMs = g.hangLimitSeconds * 1000.0;
        const double elapsed = static_cast<double>(GetTickCount64() - since);
        if (elapsed < limitMs) continue;
        if (TryTakeBack(serial)) {
            watching = false;
            continue;
        }
        wait = 10;  // past the limit: look often for a moment it can be taken
        if (elapsed < 2.0 * limitMs + 2000.0) continue;
        if (g.ending) return 0;  // another thread is already ending the process for a block

        wchar_t block[64];
        ModuleFileName(g.image.base, block, 64);
        wchar_t dump[MAX_PATH];
        WriteProcessDump(g.image.base, dump);
        wchar_t text[1024];
        std::swprintf(text, 1024,
                      L"Tavrin must close: %ls has not returned from %hs for %.0f s, and its thread waits outside the "
                      L"block's code, where it cannot be stopped safely.%ls%ls",
                      block, g_blockEntryPoint, elapsed / 1000.0, dump[0] ? L"\n\nMinidump: " : L"", dump);
        EndForBlock(text);
    }
    return 0;
}

// A stack overflow used up the guard page below the stack; without a new one
// the next overflow would run into unmapped memory unannounced.
void RearmStackGuardPage() {
    MEMORY_BASIC_INFORMATION here;
    if (!VirtualQuery(&here, &here, sizeof here)) return;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const auto sp = reinterpret_cast<std::uintptr_t>(&here);
    auto* p = static_cast<char*>(here.AllocationBase);
    MEMORY_BASIC_INFORMATION region;
    while (reinterpret_cast<std::uintptr_t>(p) < sp && VirtualQuery(p, &region, sizeof region)) {
        if (region.State == MEM_COMMIT) {
            if (region.Protect & PAGE_GUARD) return;  // still armed
            if (!(region.Protect & PAGE_NOACCESS)) {
                const auto page = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
                if (page + 4 * system.dwPageSize < sp) {
                    DWORD old = 0;
                    VirtualProtect(region.BaseAddress, system.dwPageSize, PAGE_READWRITE | PAGE_GUARD, &old);
                }
                return;
            }
        }
        p = static_cast<char*>(region.BaseAddress) + region.RegionSize;
    }
}
}  // namespace

namespace BlockGuard {
bool Install(const BlockGuardSettings& settings) {
    if (g.installed) return true;
    if (IsDebuggerPresent()) return false;
    g.hangLimitSeconds = settings.hangLimitSeconds;
    g.writeDumps = settings.writeDumps;
    g.frameThreadId = GetCurrentThreadId();
    g.armed = 0;
    g.faulted = 0;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g.frameThread, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    // Room for the filter to run after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    g.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g.dumpRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ULONG_PTR stackLow = 0, stackHigh = 0;
    GetCurrentThreadStackLimits(&stackLow, &stackHigh);
    g.frameStackBase = stackHigh;
    if (!DumpFolder(g.dumpFolder, MAX_PATH)) g.dumpFolder[0] = L'\0';
    g.dumpThread = CreateThread(nullptr, 0, DumpWriter, nullptr, 0, nullptr);
    g.watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    g.previousFilter = SetUnhandledExceptionFilter(GuardFilter);
    g.overflowHandler = AddVectoredExceptionHandler(1, GuardStackOverflow);
    std::signal(SIGABRT, OnAbort);
    g.installed = true;
    g.active = true;
    return true;
}

void Uninstall() {
    if (!g.installed) return;
    SetUnhandledExceptionFilter(g.previousFilter);
    if (g.overflowHandler) RemoveVectoredExceptionHandler(g.overflowHandler);
    g.overflowHandler = nullptr;
    std::signal(SIGABRT, SIG_DFL);
    SetEvent(g.stop);
    HANDLE threads[2] = {g.dumpThread, g.watchdog};
    WaitForMultipleObjects(2, threads, TRUE, 5000);
    for (HANDLE* h : {&g.dumpThread, &g.watchdog, &g.stop, &g.dumpRequest, &g.frameThread}) {
        if (*h) CloseHandle(*h);
        *h = nullptr;
    }
    g.installed = false;
    g.active = false;
}

bool Installed() { return g.installed; }
void SetActive(bool active) { g.active = active && g.installed; }
double HangLimitSeconds() { return g.hangLimitSeconds; }

void SetWriteDumps(bool on) { g.writeDumps = on; }
bool WritesDumps() { return g.writeDumps; }

BlockImage RegisterImage(HMODULE library) {
    BlockImage image;
    if (!library) return image;
    const auto* bytes = reinterpret_cast<const unsigned char*>(library);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes + dos->e_lfanew);
    image.base = reinterpret_cast<std::uintptr_t>(library);
    image.size = nt->OptionalHeader.SizeOfImage;
    if (ImageOf(image.base)) return image;  // the same file loaded again hands back the same module
    const int slot = g.imageCount.load(std::memory_order_relaxed);
    if (slot < kMaxImages) {
        g.images[slot] = image;
        g.imageCount.store(slot + 1, std::memory_order_release);
    }
    return image;
}

TAVRIN_NOINLINE bool RunSection(const BlockImage& image, void (*body)(void*), void* context, BlockFault* fault) {
    if (!g.active || g.armed || GetCurrentThreadId() != g.frameThreadId) {
        body(context);
        return true;
    }
    g.faulted = 0;
    RtlCaptureContext(&g.resume);
    // A fault comes back here, with `faulted` set.
    if (g.faulted) {
        g.faulted = 0;
        if (fault) *fault = g.fault;
        if (g.fault.code == 0xC00000FD) RearmStackGuardPage();
        SetUnhandledExceptionFilter(GuardFilter);
        std::signal(SIGABRT, OnAbort);
        return false;
    }
    g.image = image;
    g.serial = g.serial + 1;
    g.armed = 1;
    body(context);
    g.armed = 0;
    // A block may have put in a filter of its own during the calls.
    SetUnhandledExceptionFilter(GuardFilter);
    return true;
}

bool ModuleOfAddress(std::uintptr_t address, wchar_t* name, std::size_t size, std::uintptr_t* base) {
    name[0] = L'\0';
    HMODULE module = nullptr;
    if (address == 0 ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module))
        return false;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    const wchar_t* file = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') file = p + 1;
    const std::size_t length = std::wcslen(file);
    const std::size_t count = length < size - 1 ? length : size - 1;
    std::wmemcpy(name, file, count);
    name[count] = L'\0';
    *base = reinterpret_cast<std::uintptr_t>(module);
    return true;
}

bool DumpFolder(wchar_t* out, std::size_t size) {
    wchar_t local[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) return false;
    wchar_t tavrin[MAX_PATH];
    if (std::swprintf(tavrin, MAX_PATH, L"%ls\\Tavrin", local) <= 0) return false;
    CreateDirectoryW(tavrin, nullptr);
    if (std::swprintf(out, size, L"%ls\\CrashDumps", tavrin) <= 0) return false;
    CreateDirectoryW(out, nullptr);
    return GetFileAttributesW(out) != INVALID_FILE_ATTRIBUTES;
}
}  // namespace BlockGuard
