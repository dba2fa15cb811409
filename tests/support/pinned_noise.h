#pragma once

#include <cstdint>

namespace dorvant::test {

// A small deterministic source of uniform integers 0..2^31 - 1 (xorshift64*, top 31 bits) for
// pinning the detector noise: two objects with the same seed give the same sequence.
struct PinnedNoise {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;

    explicit PinnedNoise(std::uint64_t seed = 1) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}

    std::uint32_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 33);
    }

    // Fits PinkNoise::setGenerator and reference::Chain.
    static std::uint32_t Draw(void* context) { return static_cast<PinnedNoise*>(context)->next(); }
};

// Always the same value: a generator that returns 0 makes every noise sample exactly -offset.
struct ConstantNoise {
    std::uint32_t value = 0;
    static std::uint32_t Draw(void* context) { return static_cast<ConstantNoise*>(context)->value; }
};

} // namespace dorvant::test
