/*
 * Puts threads to sleep on a counter and wakes them through Linux futexes. A waiter takes the
 * count from Seen, checks its condition, then calls Wait with that count, so a Notify in between
 * is not missed. Separately, the kernel is advised on page size for big buffers.
 */
#include "Streaming.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace dorvant_host {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word is the atomic itself");

void WakeSignal::Notify()
{
    // Both sides use sequentially consistent operations: either this load sees the waiter, or the
    // waiter's futex call sees the new count and does not sleep.
    mSeq.fetch_add(1, std::memory_order_seq_cst);
    if (mWaiters.load(std::memory_order_seq_cst) != 0) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mSeq), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

void WakeSignal::Wait(uint32_t seen, std::chrono::nanoseconds timeout) const
{
    const int64_t ns = timeout.count() > 0 ? timeout.count() : 0;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    // Registered before the futex call: a Notify that finds no waiter has then already raised
    // mSeq, and the kernel, which compares it with seen again, does not sleep.
    mWaiters.fetch_add(1, std::memory_order_seq_cst);
    if (mSeq.load(std::memory_order_seq_cst) == seen) {
        syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&mSeq), FUTEX_WAIT_PRIVATE, seen, &ts, nullptr, 0);
    }
    mWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void PreferHugePages(void* data, std::size_t bytes)
{
    // Rounded inwards, so the advice covers only whole 2 MiB pages inside the buffer: 4 MiB
    // starting at address 3 MiB gives 4 to 6 MiB.
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (data != nullptr && end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

} // namespace dorvant_host
