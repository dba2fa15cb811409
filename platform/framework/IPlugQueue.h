#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace iplug {

// Bounded single-producer / single-consumer queue, preallocated at construction. Push and Pop
// never allocate, lock or wait: one thread pushes, one other thread pops.
template <typename T>
class IPlugQueue {
public:
    explicit IPlugQueue(std::size_t capacity)
        : mCapacity(capacity > 0 ? capacity : 1), mSlots(std::make_unique<T[]>(mCapacity))
    {
    }

    // [producer] false when the queue is full; the item is then dropped.
    bool Push(const T& item)
    {
        const std::size_t write = mWrite.load(std::memory_order_relaxed);
        // acquire: the consumer has finished reading the slot it released
        if (write - mRead.load(std::memory_order_acquire) >= mCapacity) {
            return false;
        }
        mSlots[write % mCapacity] = item;
        mWrite.store(write + 1, std::memory_order_release);  // publishes the slot
        return true;
    }

    // [consumer] false when the queue is empty.
    bool Pop(T& item)
    {
        const std::size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire)) {
            return false;
        }
        item = mSlots[read % mCapacity];
        mRead.store(read + 1, std::memory_order_release);  // hands the slot back
        return true;
    }

    // [any] A snapshot; exact only when neither side is running.
    std::size_t ElementsAvailable() const
    {
        return mWrite.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire);
    }
    std::size_t Capacity() const { return mCapacity; }

private:
    const std::size_t mCapacity;
    std::unique_ptr<T[]> mSlots;
    std::atomic<std::size_t> mWrite{0};  // items pushed so far
    std::atomic<std::size_t> mRead{0};   // items popped so far
};

} // namespace iplug
