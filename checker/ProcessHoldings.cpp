/*
 * Counts memory and handles by asking Windows about one address region or one candidate handle
 * value after another.
 */
#include "checker/ProcessHoldings.h"

#include <windows.h>

unsigned long long CommittedPrivateBytes() {
    unsigned long long total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // Stops when the address wraps or does not advance, which would otherwise loop forever.
        if (next <= address) break;
        address = next;
    }
    return total;
}

unsigned long OpenHandles() {
    unsigned long count = 0;
    // Handle values are multiples of 4; the scan ends below 262144.
    for (ULONG_PTR value = 4; value < (1u << 18); value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}
