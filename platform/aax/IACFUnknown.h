#pragma once

#include <cstdint>

// The reference counting of every object a bundle hands its host. The creator's reference comes
// with the object; the holder of the last reference releases it and must not touch it after.
class IACFUnknown {
public:
    // [any] Both return the count after the change.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IACFUnknown() = default;
};
