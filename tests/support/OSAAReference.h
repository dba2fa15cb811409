#pragma once

#include <cstddef>

#include "dsp/OSAA.h"

// The half-band filter in its plainest form: a newest-first array that moves 128 values
// per call and one running sum over all 65 symmetric products. Oracle and baseline for OSAA.
struct OSAAReference {
    double offset = 1e-15;
    double delayLine[129] = {};
    double coefficients[65] = {};

    double process(double x) noexcept
    {
        offset = -offset;
        for (std::size_t k = 0; k < 65; ++k) {
            coefficients[k] = OSAA::taps[k];
        }
        for (std::size_t k = 128; k >= 1; --k) {
            delayLine[k] = delayLine[k - 1];
        }
        delayLine[0] = x + offset;
        double acc = (delayLine[0] + delayLine[128]) * coefficients[0];
        for (std::size_t k = 1; k <= 63; ++k) {
            acc = acc + (delayLine[k] + delayLine[128 - k]) * coefficients[k];
        }
        acc = acc + delayLine[64] * coefficients[64];
        return acc - offset;
    }
};
