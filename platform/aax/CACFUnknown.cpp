#include "CACFUnknown.h"

namespace {
std::atomic<int32_t> sActiveObjects{0};
} // namespace

CACFUnknown::CACFUnknown()
{
    sActiveObjects.fetch_add(1, std::memory_order_relaxed);
}

CACFUnknown::~CACFUnknown()
{
    sActiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t CACFUnknown::InternalAddRef()
{
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CACFUnknown::InternalRelease()
{
    // acq_rel: every use of the object by other holders happens before its deletion.
    const uint32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        delete this;
    }
    return count;
}

int32_t CACFUnknown::ActiveObjects()
{
    return sActiveObjects.load(std::memory_order_relaxed);
}
