/*
 * Copies the used part of a thread's stack into a buffer the caller supplied.
 */
#include "block/FaultSnapshot.h"

#include <cstring>

void CopyUsedStack(FaultSnapshot* snapshot, std::uintptr_t sp, std::uintptr_t stackBase) {
    // Set before any early return, so a skipped copy reads as empty.
    snapshot->stackStart = sp;
    snapshot->stackSize = 0;
    if (!snapshot->stackBytes || sp == 0 || stackBase <= sp) return;
    std::size_t size = stackBase - sp;
    if (size > snapshot->stackCapacity) size = snapshot->stackCapacity;
    std::memcpy(snapshot->stackBytes, reinterpret_cast<const void*>(sp), size);
    snapshot->stackSize = size;
}
