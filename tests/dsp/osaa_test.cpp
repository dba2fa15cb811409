/*
 * Checks a symmetric 129-tap low-pass filter that stores 65 taps and adds a tiny offset of
 * alternating sign. Each process call puts one sample at index 0 of the history, weighs the
 * history with the taps and flips the offset, so output depends on the last 129 inputs and on
 * whether the call count is odd or even. The tests cover the tap table, the response, the spread
 * of bad input, and clear and restore. A long random run then compares it bit for bit with a
 * reference that also exposes its history, offset and coefficients.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/OSAA.h"
#include "tests/support/OSAAReference.h"

namespace {

constexpr std::uint64_t oneFemtoBits = 0x3CD203AF9EE75616;

// Mirrors the index around the centre tap 64, so j = 100 reads entry 28. j must not exceed 128:
// the unsigned subtraction would wrap and the minimum would then pick an index beyond the table.
double tapAt(std::size_t j) { return OSAA::taps[std::min(j, 128 - j)]; }

double tapSum()
{
    double sum = 0.0;
    for (std::size_t j = 0; j < 129; ++j) {
        sum += tapAt(j);
    }
    return sum;
}

// Equal bit for bit, or both NaN (a NaN's payload is not part of the result).
bool sameValue(double a, double b)
{
    // Comparing bits also tells 0.0 from -0.0, which == would not.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void expectCleared(const OSAA& f)
{
    for (std::size_t j = 0; j < OSAA::History::size(); ++j) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(f.delayLine[j]), 0u) << j;
    }
    // The coefficients count as state too: they start at zero and hold the taps only once the
    // filter has run.
    for (std::size_t k = 0; k < OSAA::storedTaps; ++k) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(f.coefficients[k]), 0u) << k;
    }
}

TEST(OSAA, NewFilter)
{
    const OSAA f;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(f.offset), oneFemtoBits);
    EXPECT_EQ(f.offset, 1e-15);
    expectCleared(f);
}

TEST(OSAA, TapTable)
{
    for (std::size_t k = 0; k < 64; k += 2) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(OSAA::taps[k]), 0u) << k;
    }
    EXPECT_EQ(OSAA::taps[64], 0.5);
    // Each tap is the double nearest to a six-decimal value: n / 1e6 rounds correctly.
    for (std::size_t k = 1; k < 64; k += 2) {
        EXPECT_EQ(OSAA::taps[k], std::round(OSAA::taps[k] * 1e6) / 1e6) << k;
        EXPECT_NE(OSAA::taps[k], 0.0) << k;
    }

    // The response, from the symmetric taps, catches a mistyped tap.
    const auto gainAt = [](double frequency) {
        std::complex<double> h = 0.0;
        for (std::size_t j = 0; j < 129; ++j) {
            // The frequency is in cycles per sample, so 0.5 is half the sample rate.
            h += tapAt(j) * std::polar(1.0, -2.0 * std::numbers::pi * frequency * static_cast<double>(j));
        }
        return std::abs(h);
    };
    EXPECT_NEAR(tapSum(), 1.0 - 6e-6, 1e-12);
    // At a quarter of the rate the odd taps, which lie an odd distance from the centre, contribute
    // nothing and only the centre's 0.5 remains. At half the rate they count negatively: 0.5 -
    // 0.499994 = 6e-6.
    EXPECT_NEAR(gainAt(0.25), 0.5, 1e-12);
    EXPECT_NEAR(gainAt(0.5), 6e-6, 1e-12);
    for (double f = 0.0; f <= 0.225; f += 0.0005) {
        EXPECT_NEAR(gainAt(f), 1.0, 2e-5) << f;
    }
    for (double f = 0.28; f <= 0.5; f += 0.0005) {
        EXPECT_LT(gainAt(f), std::pow(10.0, -96.0 / 20.0)) << f;
    }
    EXPECT_GT(gainAt(0.24), std::sqrt(0.5));  // -3 dB just below a quarter of the rate
    EXPECT_LT(gainAt(0.249), std::sqrt(0.5));
}

TEST(OSAA, SilenceCarriesTheAlternatingOffset)
{
    OSAA f;
    EXPECT_EQ(f.process(0.0), 1e-15);
    for (int n = 2; n <= 400; ++n) {
        const double y = f.process(0.0);
        // Negative on even calls, positive on odd ones. Once the history is full the filter
        // passes 6e-6 of the alternating offsets it holds, leaving just under 1e-15; while it
        // fills, a partial tap sum (at most the centre's 0.5 without its neighbours) remains.
        EXPECT_EQ(std::signbit(y), n % 2 == 0) << n;
        EXPECT_NEAR(std::fabs(y), 1e-15, 0.26e-15) << n;
        if (n >= 129) {
            EXPECT_LT(std::fabs(y), 1e-15) << n;
            // 1e-15 * (1 - 6e-6) is 0.999994e-15, which falls between the two bounds.
            EXPECT_GT(std::fabs(y), 0.99999e-15) << n;
        }
        // The stored sample carries the offset as well, so silence does not fill the history with
        // zeros.
        EXPECT_EQ(std::fabs(f.delayLine[0]), 1e-15) << n;
    }
}

TEST(OSAA, ImpulseResponseIsTheTaps)
{
    OSAA f;
    EXPECT_EQ(f.process(1.0), 1e-15);  // coefficients[0] is zero
    for (std::size_t n = 2; n <= 129; ++n) {
        const double y = f.process(0.0);
        // On call n the impulse is n - 1 samples old and meets that tap or its mirror image: call
        // 65 meets the centre, entry 64. The tolerance leaves room for the offset.
        EXPECT_NEAR(y, f.coefficients[std::min(n - 1, 129 - n)], 2e-15) << n;
    }
    for (std::size_t k = 0; k < OSAA::storedTaps; ++k) {
        EXPECT_EQ(f.coefficients[k], OSAA::taps[k]) << k;
    }

    OSAA g;
    double peak = 0.0;
    std::size_t peakCall = 0;
    for (std::size_t n = 1; n <= 129; ++n) {
        const double y = g.process(n == 1 ? 1.0 : 0.0);
        if (y > peak) {
            peak = y;
            peakCall = n;
        }
    }
    EXPECT_EQ(peakCall, 65u);  // 64 calls of delay
    EXPECT_NEAR(peak, 0.5, 2e-15);
}

TEST(OSAA, ConstantInputSettlesOnTheTapSum)
{
    OSAA f;
    // These 128 calls leave one slot unfilled; call 129 is the first whose whole history holds the
    // constant.
    for (int n = 1; n < 129; ++n) {
        f.process(1.0);
    }
    for (int n = 129; n < 400; ++n) {
        EXPECT_NEAR(f.process(1.0), tapSum(), 3e-15) << n;
    }
}

TEST(OSAA, NonFiniteInputSpoilsExactly129Outputs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {nan, inf, -inf}) {
        OSAA f;
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (int n = 0; n < 300; ++n) {
            ASSERT_TRUE(std::isfinite(f.process(uniform(rng))));
        }
        for (std::size_t j = 0; j < 129; ++j) {
            // The bad sample gets one place older with each call, so at step j it meets tap j.
            // After 129 steps it has left the history and the output is finite again.
            const double y = f.process(j == 0 ? bad : uniform(rng));
            ASSERT_FALSE(std::isfinite(y)) << bad << " call " << j;
            if (std::isinf(bad)) {
                // A zero tap times infinity is NaN; every other tap keeps the infinity.
                const bool zeroTap = tapAt(j) == 0.0;
                // Zero taps have to be multiplied like the others: leaving them out would make the
                // very first output finite, because tap 0 is zero.
                EXPECT_EQ(std::isnan(y), zeroTap) << bad << " call " << j;
                if (!zeroTap) {
                    EXPECT_EQ(std::signbit(y), std::signbit(bad * tapAt(j))) << bad << " call " << j;
                }
            }
        }
        EXPECT_TRUE(std::isfinite(f.process(uniform(rng)))) << bad;
    }
}

TEST(OSAA, ClearKeepsTheOffsetAndOtherwiseActsNew)
{
    // The counts cover an empty, a partly filled and a full history, with both signs of the
    // offset.
    for (const int callsBefore : {0, 1, 2, 129, 130}) {
        OSAA f;
        std::mt19937_64 rng(static_cast<std::uint64_t>(callsBefore));
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (int n = 0; n < callsBefore; ++n) {
            f.process(uniform(rng));
        }
        const double offsetBefore = f.offset;
        f.clear();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(f.offset), std::bit_cast<std::uint64_t>(offsetBefore));
        EXPECT_EQ(std::fabs(f.offset), 1e-15);
        EXPECT_EQ(std::signbit(f.offset), callsBefore % 2 == 1) << callsBefore;
        expectCleared(f);

        OSAA fresh;
        // A new filter starts with a positive offset, so after an odd number of calls it needs the
        // kept one to produce the same bits.
        fresh.offset = offsetBefore;
        for (int n = 0; n < 300; ++n) {
            const double x = uniform(rng);
            ASSERT_TRUE(sameValue(f.process(x), fresh.process(x))) << callsBefore << " call " << n;
        }
    }
}

TEST(OSAA, RestoredStateActsAsTheCallsThatLeftIt)
{
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // Calls on the source, and calls on the target before the restore (its ring position and
    // offset sign must not matter).
    const int cases[][2] = {{1, 0}, {2, 5}, {64, 1}, {129, 130}, {200, 77}, {301, 128}};
    for (const auto& c : cases) {
        OSAA source;
        for (int n = 0; n < c[0]; ++n) {
            source.process(uniform(rng));
        }
        OSAA target;
        for (int n = 0; n < c[1]; ++n) {
            target.process(uniform(rng));
        }
        double newestFirst[OSAA::length];
        for (std::size_t j = 0; j < OSAA::length; ++j) {
            // Index 0 is the newest sample wherever the ring currently starts, so the copy does
            // not depend on the source's position.
            newestFirst[j] = source.delayLine[j];
        }
        target.restore(newestFirst, source.offset);

        EXPECT_EQ(std::bit_cast<std::uint64_t>(target.offset), std::bit_cast<std::uint64_t>(source.offset));
        for (std::size_t j = 0; j < OSAA::length; ++j) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(target.delayLine[j]), std::bit_cast<std::uint64_t>(newestFirst[j]))
                << c[0] << " calls, index " << j;
        }
        for (std::size_t k = 0; k < OSAA::storedTaps; ++k) {
            // In the first case the target has never processed a sample and restore is given only
            // history and offset, so restore itself has to bring the coefficients into line.
            ASSERT_EQ(target.coefficients[k], source.coefficients[k]) << k;
        }
        // 300 calls are enough to push every restored sample through all 129 places and out.
        for (int n = 0; n < 300; ++n) {
            const double x = uniform(rng);
            ASSERT_TRUE(sameValue(target.process(x), source.process(x))) << c[0] << " calls, then call " << n;
        }
    }
}

TEST(OSAA, MatchesTheMovingArrayFormBitForBit)
{
    OSAA fast;
    OSAAReference reference;
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 9999);
    const double unusual[] = {
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e308, -1e308, 0.0, -0.0, 5e-324, -1e-15, 1e-15,
    };
    for (int n = 0; n < 200000; ++n) {
        const int p = pick(rng);
        double x = uniform(rng);
        // Only 3 draws in 10000 are non-finite, about 60 in the whole run. Each spoils 129
        // outputs, so a higher rate would leave few finite results to compare.
        if (p < 3) {
            x = unusual[static_cast<std::size_t>(p)];  // rare non-finite values
        } else if (p < 300) {
            // The remainder gives 0 to 6, which selects the finite entries 3 to 9.
            x = unusual[static_cast<std::size_t>(3 + p % 7)];
        } else if (p < 600) {
            // Scales by powers of two from -100 to 99, so very large and very small samples meet
            // in one history.
            x *= std::ldexp(1.0, static_cast<int>(pick(rng)) % 200 - 100);
        }
        const double expected = reference.process(x);
        const double actual = fast.process(x);
        ASSERT_TRUE(sameValue(actual, expected)) << "call " << n << ": " << actual << " vs " << expected;
        // 997 is odd and shares no factor with 129, so the state is inspected at both offset signs
        // and at shifting points of the 129-sample cycle.
        if (n % 997 == 0) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.offset), std::bit_cast<std::uint64_t>(reference.offset));
            for (std::size_t j = 0; j < 129; ++j) {
                ASSERT_TRUE(sameValue(fast.delayLine[j], reference.delayLine[j])) << "call " << n << " index " << j;
            }
            for (std::size_t k = 0; k < 65; ++k) {
                ASSERT_EQ(fast.coefficients[k], reference.coefficients[k]);
            }
        }
    }
}

}  // namespace
