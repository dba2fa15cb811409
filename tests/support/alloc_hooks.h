#pragma once

// Hooks in the replaced global operator new/delete of a test executable that links
// alloc_hooks.cpp: counting, and per-thread injection of a failure or a callback into the n-th
// allocation.

#include <cstddef>
#include <cstdint>

namespace dorvant::test {

// Allocation and release calls counted while counting is on (any thread).
struct AllocationCounts {
    std::uint64_t allocations = 0;
    std::uint64_t releases = 0;
};
void StartCountingAllocations();
AllocationCounts StopCountingAllocations();
// Counted by the malloc family too where the executable also replaces it.
void CountAllocation();
void CountRelease();

// The n-th allocation through operator new on the calling thread from now on (1 = the next one)
// throws std::bad_alloc; 0 disarms.
void FailNthAllocationOnThisThread(int n);

// The n-th allocation through operator new on the calling thread calls hook(context, size) before
// it allocates; 0 disarms. The hook must not allocate.
using AllocationHook = void (*)(void* context, std::size_t size);
void HookNthAllocationOnThisThread(int n, AllocationHook hook, void* context);

} // namespace dorvant::test

namespace dorvant::test {
// true where the executable also counts malloc, calloc, realloc and free (malloc_counting.cpp,
// builds without a sanitizer).
bool CountsCAllocations();
} // namespace dorvant::test
