// Keeps a block's crash or hang from ending Tavrin. Calls into blocks run in
// guarded sections on the frame thread: when a block raises an exception it
// does not handle itself, or a call runs past the hang limit, the thread is
// put back at the start of the section, which then reports the fault.
//
// A section is resumed by a jump, not by unwinding: it must hold only block
// calls and plain data work, never a Dear ImGui scope or an object whose
// destructor has to run.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

struct BlockGuardSettings {
    double hangLimitSeconds = 10.0;
    bool writeDumps = true;  // a minidump for every fault
};

// Where a block's code lies in memory: what a hung thread is checked against.
struct BlockImage {
    std::uintptr_t base = 0;
    std::size_t size = 0;
};

// What stopped a section; filled when RunSection returns false.
struct BlockFault {
    std::uint32_t code = 0;        // the exception code; kHangFaultCode for a hang
    std::uintptr_t address = 0;    // where it was raised, or where the hung thread was
    const char* entryPoint = "";  // the entry point that was called
    wchar_t dumpPath[MAX_PATH] = {};  // empty when no dump was written
};

namespace BlockGuard {
// Installs the guard for the calling thread, which becomes the frame thread.
// Not installed, every section simply runs its calls. Nothing is installed
// while a debugger is attached: it should stop at a block's fault itself.
bool Install(const BlockGuardSettings& settings);
void Uninstall();
bool Installed();
// For measuring: sections run their calls unguarded while inactive.
void SetActive(bool active);
double HangLimitSeconds();
// Whether a fault writes a minidump (on unless switched off); may change any time.
void SetWriteDumps(bool on);
bool WritesDumps();

// A block library's image, so a fault on a thread the block made itself can
// be pinned on it. Images stay registered: libraries are never unloaded.
BlockImage RegisterImage(HMODULE library);

// Runs body(context) as one section for the block in `image`. False when the
// block faulted; `fault` then says how. A section started inside another is
// part of it.
bool RunSection(const BlockImage& image, void (*body)(void*), void* context, BlockFault* fault);

template <typename Body>
bool Run(const BlockImage& image, Body& body, BlockFault* fault) {
    return RunSection(image, [](void* c) { (*static_cast<Body*>(c))(); }, &body, fault);
}

// The file name of the module an address lies in, and that module's base.
bool ModuleOfAddress(std::uintptr_t address, wchar_t* name, std::size_t size, std::uintptr_t* base);

// The folder minidumps go to: %LOCALAPPDATA%\Tavrin\CrashDumps.
bool DumpFolder(wchar_t* out, std::size_t size);
}  // namespace BlockGuard
