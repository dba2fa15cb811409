/*
 * Checks a level meter that moves exponentially towards a target set slightly beyond its input:
 * 1.25 % above when rising, 1.25 % below otherwise. The tests pin its timing in calls, its exact
 * arithmetic for changing rates, and its treatment of sign and ties.
 */
#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "dsp/VUClass.h"

namespace {

// After 0.3 s of calls (13230 at 44100 Hz) the distance to the target has shrunk to 1 %. A rate of
// 0 gives exp(-infinity) = 0, so the level lands on its target at once.
double coefficientAt(double sampleRate) { return std::exp(-4.60517018599 / (sampleRate * 0.3)); }

TEST(VUClass, StartsAtFullScale) { EXPECT_EQ(VUClass{}.level, 1.0); }

TEST(VUClass, FallsBelowOnePercentIn300ms)
{
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        VUClass vu;
        const long calls = std::lround(rate * 0.3);
        // Stops one call short, so the crossing must happen in the very last call.
        for (long n = 1; n < calls; ++n) {
            vu.Process(0.0, rate);
        }
        EXPECT_GT(vu.level, 0.01) << rate;
        EXPECT_LT(vu.Process(0.0, rate), 0.01) << rate;
        EXPECT_GT(vu.level, 0.0099) << rate;
    }
    EXPECT_GT(coefficientAt(48000.0), coefficientAt(44100.0));
}

// From 0 the target is 0.50625, and the level reaches 0.5 when the distance has shrunk to 0.00625,
// which is 1/81 of the start.
TEST(VUClass, RisesOntoTheInputInAbout286ms)
{
    const double rate = 44100.0;
    const double a = 0.5;
    VUClass vu;
    vu.level = 0.0;
    long reached = -1;
    for (long n = 1; n <= 44100 && reached < 0; ++n) {
        if (vu.Process(a, rate) >= a) {
            reached = n;
        }
    }
    // 0.3 s * ln 81 / ln 100 is 12624.6 calls at 44100 Hz.
    EXPECT_NEAR(static_cast<double>(reached), 0.3 * std::log(81.0) / std::log(100.0) * rate, 2.0);
    for (int n = 0; n < 44100; ++n) {
        // Around the input the level steps up and down by about 0.0125 * a * 0.00035, or 4.4e-6 *
        // a, just inside the tolerance.
        ASSERT_NEAR(vu.Process(a, rate), a, a * 5e-6) << n;
    }
}

TEST(VUClass, EachStepUsesTheCoefficientOfItsRate)
{
    // Rates change between calls; each step must equal the formula for its own rate.
    const double rates[] = {44100.0, 44100.0, 48000.0, 44100.0, 96000.0, 96000.0, 22050.0, 0.0, 44100.0};
    const double inputs[] = {0.3, 0.6, -0.2, 0.9, 0.0, 0.4, 0.4, 0.1, 0.7};
    VUClass vu;
    double level = 1.0;
    for (std::size_t i = 0; i < std::size(rates); ++i) {
        const double a = std::fabs(inputs[i]);
        const double target = level < a ? a * 1.0125 : a * 0.9875;
        level = (level - target) * coefficientAt(rates[i]) + target;
        EXPECT_EQ(vu.Process(inputs[i], rates[i]), level) << i;
        EXPECT_EQ(vu.level, level) << i;
    }
}

TEST(VUClass, NegativeInputActsAsItsMagnitude)
{
    VUClass positive;
    VUClass negative;
    for (int n = 0; n < 2000; ++n) {
        const double x = n < 1000 ? 0.5 : 0.05;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(positive.Process(x, 44100.0)),
                  std::bit_cast<std::uint64_t>(negative.Process(-x, 44100.0)));
    }
}

TEST(VUClass, InputEqualToTheLevelMovesItDown)
{
    VUClass vu;
    vu.level = 0.5;
    const double target = 0.5 * 0.9875;
    EXPECT_EQ(vu.Process(0.5, 44100.0), (0.5 - target) * coefficientAt(44100.0) + target);
    EXPECT_LT(vu.level, 0.5);
}

}  // namespace
