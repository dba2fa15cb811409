#pragma once

#include <mutex>

// A recursive process lock with the framework's naming: the thread that holds it may enter again.
class WDL_Mutex {
public:
    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }
    bool TryEnter() { return mMutex.try_lock(); }

    // For std::lock_guard / std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mMutex;
};

// Holds a WDL_Mutex for its scope, released on every path out of it (exceptions included).
class WDL_MutexLock {
public:
    explicit WDL_MutexLock(WDL_Mutex& mutex) : mMutex(mutex) { mMutex.Enter(); }
    ~WDL_MutexLock() { mMutex.Leave(); }
    WDL_MutexLock(const WDL_MutexLock&) = delete;
    WDL_MutexLock& operator=(const WDL_MutexLock&) = delete;

private:
    WDL_Mutex& mMutex;
};
