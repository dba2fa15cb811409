/*
 * Checks a delay line whose dl call reads the slot at the current position, stores the new input
 * there and moves on. The size passed with each call decides where the position returns to slot
 * zero, so it may change between calls while the stored samples stay. The tests compare outputs
 * with earlier inputs and write the position, history and gain directly to reach the edge cases.
 */
#include <climits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/maxiDelayline.h"

namespace {

// The line is 350 kB: keep it off the test's stack.
std::unique_ptr<maxiDelayline> newLine() { return std::make_unique<maxiDelayline>(); }

std::vector<double> randomSignal(std::size_t n, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) {
        x = uniform(rng);
    }
    return v;
}

TEST(MaxiDelayline, NewLine)
{
    const auto line = newLine();
    EXPECT_EQ(line->position, 0);
    EXPECT_EQ(line->lastOutput, 0.0);
    EXPECT_EQ(line->gain, 1.0f);
    for (const double h : line->history) {
        ASSERT_EQ(h, 0.0);
    }
}

TEST(MaxiDelayline, DelaysBySizeCalls)
{
    struct Case {
        int size, delay;
    };
    // Sizes of 0 or less reset the position on every call: a delay of one call, as size 1.
    const Case cases[] = {{64, 64}, {1, 1}, {0, 1}, {-1, 1}, {-100, 1}, {INT_MIN, 1}, {3, 3}, {44100, 44100}};
    for (const Case& k : cases) {
        const auto line = newLine();
        const std::size_t delay = static_cast<std::size_t>(k.delay);
        const std::vector<double> input = randomSignal(delay + 500, 3);
        for (std::size_t t = 0; t < input.size(); ++t) {
            const double y = line->dl(input[t], k.size);
            // The first outputs are the zeros of a new line; after that each input returns
            // exactly, with the gain at its initial 1.
            ASSERT_EQ(y, t < delay ? 0.0 : input[t - delay]) << "size " << k.size << " call " << t;
            ASSERT_EQ(line->lastOutput, y);
        }
    }
}

TEST(MaxiDelayline, SizeAboveCapacityActsAsCapacity)
{
    for (const int size : {44101, 100000, INT_MAX}) {
        const auto line = newLine();
        const auto same = newLine();
        // Longer than 44100 calls, so that the return to slot zero is also compared.
        const std::vector<double> input = randomSignal(44100 + 300, 5);
        for (std::size_t t = 0; t < input.size(); ++t) {
            ASSERT_EQ(line->dl(input[t], size), same->dl(input[t], maxiDelayline::capacity)) << size << " " << t;
            ASSERT_LE(line->position, maxiDelayline::capacity);
        }
    }
}

TEST(MaxiDelayline, ShrinkingSizeRestartsAtSlotZero)
{
    const auto line = newLine();
    for (int t = 0; t < 40; ++t) {
        line->dl(static_cast<double>(t + 1), 64);
    }
    EXPECT_EQ(line->position, 40);
    // Position 40 is outside a size of 32, so the call starts again at slot 0 before reading.
    EXPECT_EQ(line->dl(100.0, 32), 1.0);  // reads slot 0, the first input
    EXPECT_EQ(line->history[0], 100.0);
    EXPECT_EQ(line->position, 1);

    // Growing again: slots beyond the old size give what they last held, or zero.
    line->position = 39;
    // Slot 39 still holds the fortieth input, 40.0, while slot 40 was never written and gives 0.
    EXPECT_EQ(line->dl(0.0, 64), 40.0);
    EXPECT_EQ(line->dl(0.0, 64), 0.0);
}

TEST(MaxiDelayline, PositionOutsideTheLineRestartsAtSlotZero)
{
    const auto line = newLine();
    line->history[0] = 7.0;
    line->position = -5;
    EXPECT_EQ(line->dl(1.0, 64), 7.0);
    EXPECT_EQ(line->position, 1);
}

TEST(MaxiDelayline, GainIsWidenedToDouble)
{
    const auto line = newLine();
    line->gain = 0.1f;
    line->dl(0.3, 1);
    // 0.1f widened is slightly more than 0.1, so multiplying by the double 0.1 would not match.
    EXPECT_EQ(line->dl(0.0, 1), 0.3 * static_cast<double>(0.1f));
}

}  // namespace
