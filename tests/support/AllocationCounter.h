// Counts the program's operator new calls, for tests that prove a path allocates nothing.
#pragma once

long long AllocationCount();
