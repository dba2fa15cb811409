/*
 * Checks the noise filter and its random generator for exact equality, not just plausible output.
 * The generator is compared with the C library's rand, and the filter with a model that repeats
 * its arithmetic in double and rounds after each operation. Fixed draw functions passed to
 * setGenerator push the filter to its limits, while seeded engines make the long runs repeatable.
 * The last test covers block drawing, where peekAhead fills a buffer and advance then consumes
 * part of it.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>

#include <gtest/gtest.h>

#include "dsp/PinkNoise.h"

namespace {

constexpr std::uint32_t maxDraw = 2147483647u;  // 2^31 - 1
constexpr float twoTo31 = 2147483648.0f;

std::uint32_t alwaysZero(void*) { return 0; }
std::uint32_t alwaysMax(void*) { return maxDraw; }
std::uint32_t fromRand(void*) { return static_cast<std::uint32_t>(std::rand()); }
std::uint32_t fromEngine(void* context)
{
    // The engine yields 32 bits; dropping the lowest leaves 0 to 2^31 - 1, the range of the other
    // draw functions. 0xFFFFFFFF becomes 2147483647.
    return static_cast<std::uint32_t>((*static_cast<std::mt19937*>(context))() >> 1);
}

// Rounding each step's exact value (held in double, wide enough for any float sum or
// product) to float is what single precision throughout must give.
struct RoundedEachStep {
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;

    static float r(double v) { return static_cast<float>(v); }
    static double d(float v) { return static_cast<double>(v); }

    // Each state moves towards its own draw: b = (b - r) * c + r, so a larger c means slower
    // movement. With all three states at 2^31 the weighted sum times 2^-30 is about 1.5619, and
    // taking off 0.78096277 leaves the upper bound. Zero states give the lower bound.
    float tick(std::uint32_t draw1, std::uint32_t draw2, std::uint32_t draw3)
    {
        const float r1 = static_cast<float>(static_cast<double>(draw1));
        const float r2 = static_cast<float>(static_cast<double>(draw2));
        const float r3 = static_cast<float>(static_cast<double>(draw3));
        b0 = r(d(r(d(r(d(b0) - d(r1))) * d(0.319f))) + d(r1));
        b1 = r(d(r(d(r(d(b1) - d(r2))) * d(0.7756f))) + d(r2));
        b2 = r(d(r(d(r(d(b2) - d(r3))) * d(0.9613f))) + d(r3));
        // The order of the additions matters, because float sums round differently when regrouped:
        // b1 and b0 first, then b2.
        const float s = r(d(r(d(b1) * d(0.07113478f))) + d(r(d(b0) * d(0.02109238f))));
        const float t = r(d(r(d(b2) * d(0.6887356f))) + d(s));
        return r(d(r(d(t) * 0x1p-30)) - d(0.78096277f));
    }
};

TEST(PinkNoise, GeneratorFollowsTheCLibrarySequence)
{
    // The seeds include 0 and both sides of 2^31, where a signed reading of the seed would change
    // sign.
    for (const std::uint32_t seed : {0u, 1u, 2u, 42u, 1700000000u, 2147483646u, 2147483647u, 2147483648u,
                                     3000000000u, 4294967295u}) {
        AdditiveFeedbackGenerator generator;
        generator.seed(seed);
        std::srand(seed);
        for (int n = 0; n < 2000; ++n) {
            ASSERT_EQ(generator.next(), static_cast<std::uint32_t>(std::rand())) << "seed " << seed << " draw " << n;
        }
    }
}

// Only the hooked instance may draw from rand here. If the built-in one did too, both would take
// turns on one sequence and differ. Comparing bits also tells 0.0 from -0.0.
TEST(PinkNoise, BuiltInGeneratorEqualsRandDrawnThroughTheHook)
{
    PinkNoise builtIn;
    builtIn.seed(12345);
    PinkNoise hooked;
    hooked.setGenerator(fromRand, nullptr);
    std::srand(12345);
    for (int n = 0; n < 5000; ++n) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(builtIn.tick()), std::bit_cast<std::uint32_t>(hooked.tick())) << n;
    }
}

TEST(PinkNoise, ConstructionSeedsFromTheClock)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        PinkNoise noise;
        // An unchanged second on both sides of the construction proves which time the constructor
        // read; otherwise the attempt is repeated.
        if (std::time(nullptr) != before) {
            continue;  // the second changed while it was built
        }
        PinkNoise expected;
        expected.seed(static_cast<std::uint32_t>(before));
        for (int n = 0; n < 100; ++n) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(noise.tick()), std::bit_cast<std::uint32_t>(expected.tick()));
        }
        return;
    }
    FAIL() << "the clock never held still for a construction";
}

TEST(PinkNoise, OffsetIsTheSumOfTheWeights)
{
    // The brackets repeat the filter's own order of summing, so the rounded constant matches
    // exactly.
    EXPECT_EQ(PinkNoise::offset, 0.6887356f + (0.07113478f + 0.02109238f));
}

TEST(PinkNoise, ZeroDrawsGiveTheLowerBound)
{
    PinkNoise noise;
    noise.setGenerator(alwaysZero, nullptr);
    for (int n = 0; n < 100; ++n) {
        ASSERT_EQ(noise.tick(), -0.78096277f);
        ASSERT_EQ(noise.b0, 0.0f);
        ASSERT_EQ(noise.b1, 0.0f);
        ASSERT_EQ(noise.b2, 0.0f);
    }
}

TEST(PinkNoise, MaximalDrawsRiseTowardsTheUpperBound)
{
    PinkNoise noise;
    noise.setGenerator(alwaysMax, nullptr);
    // Starts below the lower bound of -0.78096277, so the first comparison passes.
    float previous = -1.0f;
    for (int n = 0; n < 2000; ++n) {
        const float y = noise.tick();
        ASSERT_GE(y, previous) << n;
        ASSERT_LT(y, 0.78096277f) << n;
        previous = y;
    }
    // 2^31 - 1 rounds to 2^31 as a float; b0 lands on it, b1 and b2 settle one step below.
    EXPECT_EQ(noise.b0, twoTo31);
    EXPECT_LT(noise.b1, twoTo31);
    EXPECT_LT(noise.b2, twoTo31);
    // Floats just below 2^31 are 128 apart, so this allows 32 steps.
    EXPECT_GE(noise.b1, twoTo31 - 4096.0f);
    EXPECT_GE(noise.b2, twoTo31 - 4096.0f);
    EXPECT_GT(previous, 0.78096277f - 1e-5f);
}

// From zero states the first step gives b = r * (1 - c). At the largest draw the weighted sum is 2
// * (0.0387 * 0.6887 + 0.2244 * 0.0711 + 0.681 * 0.0211), about 0.114, so the output cannot exceed
// about -0.667.
TEST(PinkNoise, FirstOutputLiesWellBelowZero)
{
    std::mt19937 engine(99);
    struct Case {
        PinkNoise::DrawFunction draw;
        void* context;
    };
    // The null draw function selects the built-in generator, seeded from the clock. Its draws
    // change from run to run, but the bound holds for every possible draw.
    const Case cases[] = {{alwaysZero, nullptr}, {alwaysMax, nullptr}, {fromEngine, &engine}, {nullptr, nullptr}};
    for (const Case& k : cases) {
        PinkNoise noise;
        noise.setGenerator(k.draw, k.context);
        const float first = noise.tick();
        EXPECT_GE(first, -0.78096277f);
        EXPECT_LT(first, -0.66f);
    }
}

TEST(PinkNoise, EveryOperationIsRoundedToSinglePrecision)
{
    std::mt19937 engine(2024);
    std::mt19937 sameEngine(2024);
    PinkNoise noise;
    noise.setGenerator(fromEngine, &engine);
    RoundedEachStep oracle;
    for (int n = 0; n < 100000; ++n) {
        // Named variables fix the order of the draws; calls inside the argument list could be
        // evaluated in any order.
        const std::uint32_t d1 = fromEngine(&sameEngine);
        const std::uint32_t d2 = fromEngine(&sameEngine);
        const std::uint32_t d3 = fromEngine(&sameEngine);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(noise.tick()), std::bit_cast<std::uint32_t>(oracle.tick(d1, d2, d3)))
            << n;
        ASSERT_EQ(noise.b0, oracle.b0);
        ASSERT_EQ(noise.b1, oracle.b1);
        ASSERT_EQ(noise.b2, oracle.b2);
    }
}

TEST(PinkNoise, RestoringTheBuiltInGeneratorResumesItsSequence)
{
    PinkNoise interrupted;
    interrupted.seed(777);
    PinkNoise straight;
    straight.seed(777);
    for (int n = 0; n < 10; ++n) {
        interrupted.tick();
        straight.tick();
    }
    // The tick on the zero hook must not use up a built-in draw, and going back to null must not
    // reseed; either would shift the sequence compared below.
    interrupted.setGenerator(alwaysZero, nullptr);
    interrupted.tick();
    interrupted.setGenerator(nullptr, nullptr);
    // The states differ after the zero draws, but the draws continue where they stopped.
    interrupted.b0 = straight.b0;
    interrupted.b1 = straight.b1;
    interrupted.b2 = straight.b2;
    for (int n = 0; n < 100; ++n) {
        ASSERT_EQ(interrupted.tick(), straight.tick()) << n;
    }
}

TEST(PinkNoise, StatisticsOfTheBuiltInGenerator)
{
    PinkNoise noise;
    noise.seed(31337);
    for (int n = 0; n < 1000; ++n) {
        noise.tick();  // past the start-up bias
    }
    const int count = 400000;
    double sum = 0.0;
    double squares = 0.0;
    double differenceSquares = 0.0;
    // Gives the first difference a predecessor, so there are exactly as many differences as
    // samples.
    float previous = noise.tick();
    for (int n = 0; n < count; ++n) {
        const float y = noise.tick();
        ASSERT_GE(y, -0.78096277f);
        ASSERT_LE(y, 0.78096277f);
        sum += y;
        squares += static_cast<double>(y) * y;
        differenceSquares += static_cast<double>(y - previous) * (y - previous);
        previous = y;
    }
    const double mean = sum / count;
    // The draws average about 2^30, which the scaling turns into the sum of the weights, and the
    // offset cancels that.
    EXPECT_NEAR(mean, 0.0, 0.003);
    EXPECT_NEAR(std::sqrt(squares / count - mean * mean), 0.06, 0.006);
    // Neighbouring samples stay close: independent ones with a deviation of 0.06 would differ by
    // about 0.085.
    EXPECT_NEAR(std::sqrt(differenceSquares / count), 0.021, 0.002);
}

}  // namespace

TEST(PinkNoise, BulkDrawsEqualSingleDraws)
{
    // Counts around the regrouping threshold of 9 and the window length of 31, and takes of
    // fewer draws than were looked ahead.
    struct Case { int count; int taken; };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{8, 8}, Case{9, 5}, Case{10, 10}, Case{31, 30},
                         Case{100, 100}, Case{1536, 1000}}) {
        AdditiveFeedbackGenerator bulk;
        AdditiveFeedbackGenerator single;
        bulk.seed(12345);
        single.seed(12345);
        // The first degree words come before the looked-ahead draws, which start at index degree;
        // 1536 is the largest count below.
        std::uint32_t words[AdditiveFeedbackGenerator::degree + 1536];
        bulk.peekAhead(words, c.count);
        for (int j = 0; j < c.count; ++j) {
            ASSERT_EQ(words[AdditiveFeedbackGenerator::degree + j] >> 1, single.next()) << c.count << " draw " << j;
        }
        // Replays only the taken draws, so the single generator stands where advance must leave
        // the bulk one.
        single.seed(12345);
        for (int j = 0; j < c.taken; ++j) {
            single.next();
        }
        // Needs the words that peekAhead filled from this same generator. Looking ahead must not
        // move the generator by itself, or the draws below would come too late.
        bulk.advance(words, c.taken);
        for (int j = 0; j < 100; ++j) {
            ASSERT_EQ(bulk.next(), single.next()) << c.count << "/" << c.taken << " after, draw " << j;
        }
    }
}
