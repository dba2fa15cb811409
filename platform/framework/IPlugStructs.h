#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

// A growable byte buffer for the saved state: values are appended and read back in little-endian
// form, with no header. Reads never go past the end: a value the buffer does not hold whole is
// not read.
class IByteChunk {
public:
    int Size() const { return static_cast<int>(mBytes.size()); }
    const uint8_t* GetData() const { return mBytes.data(); }
    uint8_t* GetData() { return mBytes.data(); }
    void Clear() { mBytes.clear(); }
    void Resize(int size) { mBytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0); }

    // Appends size bytes; returns the new size.
    int PutBytes(const void* data, int size)
    {
        if (size > 0) {
            const auto* p = static_cast<const uint8_t*>(data);
            mBytes.insert(mBytes.end(), p, p + size);
        }
        return Size();
    }

    // Copies size bytes from startPos into out; returns startPos + size, or -1 (and copies nothing)
    // when startPos is negative or the buffer does not hold them all.
    int GetBytes(void* out, int size, int startPos) const
    {
        if (startPos < 0 || size < 0 || size > Size() - startPos) {
            return -1;
        }
        if (size > 0) {
            std::memcpy(out, mBytes.data() + startPos, static_cast<std::size_t>(size));
        }
        return startPos + size;
    }

    // One arithmetic value, little-endian.
    template <typename T>
    int Put(const T* value)
    {
        static_assert(std::is_arithmetic_v<T>, "values are numbers");
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, value, sizeof(T));
        ToLittleEndian(bytes, sizeof(T));
        return PutBytes(bytes, static_cast<int>(sizeof(T)));
    }

    template <typename T>
    int Get(T* value, int startPos) const
    {
        static_assert(std::is_arithmetic_v<T>, "values are numbers");
        uint8_t bytes[sizeof(T)];
        const int pos = GetBytes(bytes, static_cast<int>(sizeof(T)), startPos);
        if (pos >= 0) {
            ToLittleEndian(bytes, sizeof(T));
            std::memcpy(value, bytes, sizeof(T));
        }
        return pos;
    }

private:
    static void ToLittleEndian(uint8_t* bytes, std::size_t n)
    {
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = 0; i < n / 2; ++i) {
                const uint8_t t = bytes[i];
                bytes[i] = bytes[n - 1 - i];
                bytes[n - 1 - i] = t;
            }
        }
    }

    std::vector<uint8_t> mBytes;
};

} // namespace iplug
