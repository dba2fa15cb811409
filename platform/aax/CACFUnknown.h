#pragma once

#include <atomic>
#include <cstdint>

// The reference-counted base of every object the bundle hands the host. The object starts with one
// reference, owned by whoever created it; the final Release deletes it through this base's virtual
// destructor, so the whole object goes whichever base its owner held.
class CACFUnknown {
public:
    CACFUnknown();
    virtual ~CACFUnknown();
    CACFUnknown(const CACFUnknown&) = delete;
    CACFUnknown& operator=(const CACFUnknown&) = delete;

    // [any] Both return the count after the change; the object is gone when Release returns 0.
    uint32_t InternalAddRef();
    uint32_t InternalRelease();

    // [any] Objects of this kind alive in the process; the bundle may unload only at 0.
    static int32_t ActiveObjects();

private:
    std::atomic<uint32_t> mRefCount{1};
};
