/*
 * Routes the global operator new and delete forms defined below through one Allocate and one
 * Release, which sit on malloc, aligned_alloc and free. Counting is a process-wide switch with two
 * atomic totals, bracketed by a Start and a Stop call. The armed failure and hook are thread-local
 * countdowns, so an injection on one thread leaves the allocations of others alone.
 */
#include "alloc_hooks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace dorvant::test {

namespace {
std::atomic<bool> gCounting{false};
std::atomic<std::uint64_t> gAllocations{0};
std::atomic<std::uint64_t> gReleases{0};

thread_local int tFailCountdown = 0;
thread_local int tHookCountdown = 0;
thread_local AllocationHook tHook = nullptr;
thread_local void* tHookContext = nullptr;
} // namespace

void StartCountingAllocations()
{
    gAllocations.store(0);
    gReleases.store(0);
    gCounting.store(true);
}

AllocationCounts StopCountingAllocations()
{
    gCounting.store(false);
    return AllocationCounts{gAllocations.load(), gReleases.load()};
}

void CountAllocation()
{
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void CountRelease()
{
    if (gCounting.load(std::memory_order_relaxed)) {
        gReleases.fetch_add(1, std::memory_order_relaxed);
    }
}

void FailNthAllocationOnThisThread(int n)
{
    tFailCountdown = n > 0 ? n : 0;
}

void HookNthAllocationOnThisThread(int n, AllocationHook hook, void* context)
{
    tHookCountdown = n > 0 ? n : 0;
    tHook = hook;
    tHookContext = context;
}

namespace {

void* Allocate(std::size_t size, std::size_t alignment)
{
    // Counted before anything can throw, so a failed call counts too. Where malloc is replaced as
    // well, one new adds two.
    CountAllocation();
    // A countdown of 2 drops to 1 on the first allocation and fires on the second, then stays at
    // 0, so each arming fires once. The hook still runs when the same allocation is set to throw.
    if (tHookCountdown > 0 && --tHookCountdown == 0 && tHook) {
        tHook(tHookContext, size);
    }
    if (tFailCountdown > 0 && --tFailCountdown == 0) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for exhaustion below.
    if (size == 0) {
        size = 1;
    }
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc gets a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 =
        // 128.
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        p = std::aligned_alloc(alignment, rounded);
    }
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void Release(void* p)
{
    if (p) {
        CountRelease();
        std::free(p);
    }
}

} // namespace
} // namespace dorvant::test

using dorvant::test::Allocate;
using dorvant::test::Release;

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Turns a failure, injected ones included, into the null that nothrow callers expect.
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
