// What the process holds, counted in ways that also work under Wine, which
// fills neither PROCESS_MEMORY_COUNTERS_EX::PrivateUsage nor the handle count.
#pragma once

// Committed private pages, found by walking the address space.
unsigned long long CommittedPrivateBytes();
// Open handles, found by asking about every handle value.
unsigned long OpenHandles();
