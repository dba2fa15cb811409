#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Needle ballistics: a one-pole follower of |in| that covers 99 % of a step in 300 ms,
// aiming 1.25 % beyond the input in the direction of travel.
class VUClass {
public:
    double level = 1.0;  // needle level in the input's units; starts at full scale

    // sampleRate in Hz. Real-time thread.
    double Process(double in, double sampleRate) noexcept
    {
        // The coefficient depends on the rate alone; keyed on the bit pattern so that
        // every rate (signed zeros and NaN included) gives exactly the uncached value.
        const std::uint64_t rateBits = std::bit_cast<std::uint64_t>(sampleRate);
        if (rateBits != cachedRateBits) {
            cachedRateBits = rateBits;
            // -4.60517018599 is ln 0.01: 1 % of a step is left after sampleRate * 0.3 calls.
            coef = std::exp(-4.60517018599 / (sampleRate * 0.3));
        }
        const double a = std::fabs(in);
        const double target = level < a ? a * 1.0125 : a * 0.9875;
        level = (level - target) * coef + target;
        return level;
    }

private:
    std::uint64_t cachedRateBits = 0;  // +0.0, for which the coefficient is exp(-inf) = 0
    double coef = 0.0;
};
