// Counts the heap allocations this test binary makes while counting is switched on: every form of
// the global operator new is replaced here (each test area is a binary of its own, so no other
// test is affected), and, under AddressSanitizer, the C allocator's hook counts malloc-level
// requests too (the C library's formatting functions allocate with malloc, not new).
#pragma once

#include <cstddef>
#include <cstdint>

struct AllocationTally {
    uint64_t newCalls = 0;  // operator new, every form
    uint64_t newBytes = 0;
    uint64_t mallocCalls = 0;    // every allocation the allocator saw, new's included
    bool mallocCounted = false;  // false where the allocator offers no hook
};

// Starts counting from zero.
void StartCountingAllocations();
// Stops counting and returns what was counted since the start.
AllocationTally StopCountingAllocations();
