/*
 * Replaces the global allocation operators with counting ones over malloc and free; array and
 * sized forms forward to the scalar ones, so each call counts once.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_live{0};
thread_local long long t_allocations = 0;
}

long long AllocationCount() { return g_allocations.load(); }
long long ThisThreadAllocationCount() { return t_allocations; }
long long LiveAllocationCount() { return g_live.load(); }

void* operator new(std::size_t size) {
    // Counted before malloc, so a failed attempt raises the totals but not g_live.
    ++g_allocations;
    ++t_allocations;
    // malloc(0) may return null, which would pass for exhausted memory, so zero asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) {
        ++g_live;
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    ++t_allocations;
    void* p = std::malloc(size ? size : 1);
    if (p) ++g_live;
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept {
    // Deleting null is legal and was never counted as live.
    if (p) --g_live;
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
