// Counts the program's operator new calls, for tests that prove a path allocates nothing.
#pragma once

long long AllocationCount();
// This thread's alone: the frame loop's, without what worker threads (a
// picture decoding ahead) allocate beside it.
long long ThisThreadAllocationCount();
// Allocations made and not yet freed, by every thread: what a leak grows.
long long LiveAllocationCount();
