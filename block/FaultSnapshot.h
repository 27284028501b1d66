// What a minidump needs of a faulted thread, copied while the thread is held:
// its registers, its exception and the used part of its stack. With the
// copies made, the thread can go on at once and the dump be written from
// them later, on another thread, without reading a stack that has moved on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

struct FaultSnapshot {
    DWORD threadId = 0;
    bool hasException = false;  // a hang or an abort has none
    EXCEPTION_RECORD record = {};
    CONTEXT context = {};
    // The copy of the stack from the stack pointer up: stackBytes[0] lay at
    // stackStart. The buffer is the caller's, so taking a copy allocates nothing.
    std::uint64_t stackStart = 0;
    std::size_t stackSize = 0;
    unsigned char* stackBytes = nullptr;
    std::size_t stackCapacity = 0;
};

// Copies the used stack, [sp, stackBase), into the snapshot's buffer; a
// stack larger than the buffer keeps its innermost part, where the fault is.
// Allocates nothing and takes no lock: it runs inside an exception filter or
// while the thread is suspended.
void CopyUsedStack(FaultSnapshot* snapshot, std::uintptr_t sp, std::uintptr_t stackBase);
