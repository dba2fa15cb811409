#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

// What the host's threads share while audio streams through them: a file being read, the render,
// the file being written and the idle loop.

namespace dorvant_host {

// A wake-up call between the host's threads. Notify makes a system call only while a thread waits,
// so a thread that publishes progress often pays an atomic add for it, and a waiter that is not
// told comes back after its timeout and looks for itself.
class WakeSignal {
public:
    // Read before checking the condition waited for; pass it to Wait.
    uint32_t Seen() const { return mSeq.load(std::memory_order_acquire); }
    void Notify();
    // Returns once Notify has been called since seen was read, after timeout, or spuriously.
    void Wait(uint32_t seen, std::chrono::nanoseconds timeout) const;

private:
    std::atomic<uint32_t> mSeq{0};
    mutable std::atomic<uint32_t> mWaiters{0};
};

// Frames put into buffers made for the whole length, front to back, by one thread while others
// read what is there. A reader loads done first, then frames: once done, frames is final.
struct FrameProgress {
    std::atomic<int64_t> frames{0};  // release: the frames before it are written
    std::atomic<bool> done{false};   // release: frames is final
    WakeSignal signal;               // notified on each step and at the end

    void Publish(int64_t total)
    {
        frames.store(total, std::memory_order_release);
        signal.Notify();
    }
    void Complete()
    {
        done.store(true, std::memory_order_release);
        signal.Notify();
    }
};

// Asks for huge pages under a large buffer not yet touched: its first writes then take a few page
// faults instead of thousands, and releasing it costs as little. Advice only; nothing changes if
// the system says no.
void PreferHugePages(void* data, std::size_t bytes);

} // namespace dorvant_host
