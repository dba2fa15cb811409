/*
 * Pins down the compressor's arithmetic by writing its public fields, calling processStereo and
 * comparing results, mostly for exact equality. Each call moves the envelope towards the input,
 * turns it into a level in decibels and maps that level through the knee curve to a gain. Since
 * the envelope lives on between calls, the curve tests first plant an envelope and then feed an
 * input equal to it, which leaves it in place. Changes to threshold or knee need setKneeGeometry
 * before the curve sees them, while init resets the follower and leaves the curve alone.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "dsp/compressor.h"

namespace {

constexpr double dbPerNeper = 8.685889638065037;  // 20 / ln 10

// An envelope whose level, as processStereo computes it, is exactly levelDb.
double envelopeAtLevel(double levelDb)
{
    // The power and the logarithm do not undo each other to the last bit, so the search walks
    // outward from this guess, one representable double at a time in both directions, until the
    // level matches exactly. Without that, the equality checks on the knee curve could fail on
    // rounding alone.
    const double guess = std::pow(10.0, levelDb / 20.0);
    double up = guess;
    double down = guess;
    for (int step = 0; step < 64; ++step) {
        if (std::log(up) * dbPerNeper == levelDb) {
            return up;
        }
        if (std::log(down) * dbPerNeper == levelDb) {
            return down;
        }
        up = std::nextafter(up, 2.0 * guess);
        down = std::nextafter(down, 0.0);
    }
    // This records a failure but does not stop the test, so a usable value must still be returned.
    ADD_FAILURE() << "no envelope gives exactly " << levelDb << " dB";
    return guess;
}

// An input equal to the envelope is a release step that keeps the envelope unchanged,
// so the curve sees exactly the level set here.
double gainAtEnvelope(compressor& c, double envelope)
{
    c.envelope = envelope;
    const double result = c.processStereo(envelope, envelope);
    // Guards the premise of the helper: had the envelope moved, the gain would belong to another
    // level.
    EXPECT_EQ(c.envelope, envelope);
    return result;
}

TEST(Compressor, ConstructionValues)
{
    const compressor c;
    envFollower fiveAndFifty;
    fiveAndFifty.init(5.0, 50.0, 0.0, 44100.0);
    EXPECT_EQ(c.attackCoef, fiveAndFifty.attackCoef);
    EXPECT_EQ(c.releaseCoef, fiveAndFifty.releaseCoef);
    // 5 ms at 44100 Hz is 220.5 samples and 0.01 to the power 1/220.5 gives this value; the
    // release uses 2205 samples in the same way.
    EXPECT_EQ(c.attackCoef, 0.9793314582608171);
    EXPECT_EQ(c.releaseCoef, 0.9979136668688285);
    EXPECT_EQ(c.envelope, 0.0);
    EXPECT_EQ(c.sampleRate, 44100.0);
    EXPECT_EQ(c.holdCounter, 0);
    EXPECT_EQ(c.holdSamples, 0);
    EXPECT_EQ(c.gainReductionDb, 0.0);
    EXPECT_EQ(c.knee, 0.0);
    EXPECT_EQ(c.ratio, 4.0);
    EXPECT_EQ(c.threshold, 0.0);
    EXPECT_EQ(c.kneeWidth, 0.0);
    EXPECT_EQ(c.kneeLow, 0.0);
    EXPECT_EQ(c.kneeHigh, 0.0);
    // The slope is 1 - 1/ratio, so a ratio of 4 gives 0.75.
    EXPECT_EQ(c.slope, 0.75);
    EXPECT_EQ(c.limitFlag, 0);
}

TEST(Compressor, InitSetsFollowerAndLeavesCurve)
{
    compressor c;
    c.envelope = 0.3;
    c.holdCounter = 7;
    c.ratio = 8.0;
    c.threshold = -12.0;
    c.knee = 2.0;
    c.setKneeGeometry();
    // Copied before init runs, so that the comparisons below show whether init touched any curve
    // field.
    const compressor curve = c;

    c.init(10.0, 100.0, 1.0, 48000.0);
    EXPECT_EQ(c.sampleRate, 48000.0);
    // 10 ms at 48000 Hz is 480 samples. With this coefficient, 480 steps leave 1% of the distance
    // to a constant input.
    EXPECT_EQ(c.attackCoef, std::pow(0.01, 1.0 / 480.0));
    EXPECT_EQ(c.releaseCoef, std::pow(0.01, 1.0 / 4800.0));
    EXPECT_EQ(c.holdSamples, 48);
    EXPECT_EQ(c.envelope, 0.0);
    EXPECT_EQ(c.holdCounter, 0);
    EXPECT_EQ(c.ratio, curve.ratio);
    EXPECT_EQ(c.threshold, curve.threshold);
    EXPECT_EQ(c.knee, curve.knee);
    EXPECT_EQ(c.kneeWidth, curve.kneeWidth);
    EXPECT_EQ(c.kneeLow, curve.kneeLow);
    EXPECT_EQ(c.kneeHigh, curve.kneeHigh);
    EXPECT_EQ(c.slope, curve.slope);

    // Truncated toward zero; hold lengths without an int saturate (NaN gives no hold).
    struct Hold {
        double ms;
        std::int32_t samples;
    };
    // 1 ms at 44100 Hz is 44.1 samples, cut to 44; the negative length becomes -44 rather than
    // -45.
    const Hold holds[] = {{1.0, 44}, {0.0, 0}, {-1.0, -44}, {1e12, INT32_MAX}, {-1e12, INT32_MIN},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Hold& h : holds) {
        c.init(5.0, 50.0, h.ms, 44100.0);
        EXPECT_EQ(c.holdSamples, h.samples) << h.ms;
    }
}

TEST(Compressor, InitIsReachedThroughTheBase)
{
    compressor c;
    envFollower& base = c;
    // The call through the base reference has to land in the compressor's own fields; 1 ms at
    // 96000 Hz is 96 samples.
    base.init(1.0, 2.0, 0.0, 96000.0);
    EXPECT_EQ(c.sampleRate, 96000.0);
    EXPECT_EQ(c.attackCoef, std::pow(0.01, 1.0 / 96.0));
}

TEST(Compressor, KneeGeometry)
{
    struct Case {
        double threshold, knee, ratio;
        int limitFlag;
        double width, low, high, slope;
    };
    // The width is -threshold * knee and the edges lie half a width either side of the threshold:
    // -20 and 0.5 give 10, hence -25 and -15. A threshold of 0 gives a width of negative zero. The
    // limit flag replaces the slope by 1 and leaves the edges alone.
    const Case cases[] = {
        {-20.0, 0.5, 4.0, 0, 10.0, -25.0, -15.0, 0.75},
        {-50.0, 6.0, 2.0, 0, 300.0, -200.0, 100.0, 0.5},
        {-50.0, 6.0, 2.0, 1, 300.0, -200.0, 100.0, 1.0},
        {0.0, 10.0, 10.0, 0, -0.0, 0.0, 0.0, 0.9},
    };
    for (const Case& k : cases) {
        compressor c;
        c.threshold = k.threshold;
        c.knee = k.knee;
        c.ratio = k.ratio;
        c.limitFlag = k.limitFlag;
        c.setKneeGeometry();
        EXPECT_EQ(c.kneeWidth, k.width) << k.threshold << " " << k.knee;
        // Equality treats 0.0 and -0.0 as the same, so the sign needs its own check.
        EXPECT_EQ(std::signbit(c.kneeWidth), std::signbit(k.width)) << k.threshold;
        EXPECT_EQ(c.kneeLow, k.low) << k.threshold;
        EXPECT_EQ(c.kneeHigh, k.high) << k.threshold;
        EXPECT_EQ(c.slope, k.slope) << k.threshold;
    }
}

TEST(Compressor, SoftKneeCurve)
{
    compressor c;
    c.ratio = 4.0;
    c.threshold = -20.0;
    c.knee = 0.5;
    c.setKneeGeometry();

    struct Case {
        double levelDb, gainDb, slope;
    };
    // Inside the knee the slope is 0.75 scaled by half the depth into the knee.
    const Case cases[] = {
        {-30.0, 0.0, 0.75},
        {-25.0, 0.0, 0.75},  // lower edge: straight line, (-20 + 25) * 0.75 > 0
        {-22.5, -15.0 / 64.0, 0.75 * 0.125},
        {-20.0, -15.0 / 16.0, 0.75 * 0.25},
        {-17.5, -135.0 / 64.0, 0.75 * 0.375},
        {-15.0, -3.75, 0.75},  // upper edge: straight line
        {-10.0, -7.5, 0.75},
        {0.0, -15.0, 0.75},
    };
    for (const Case& k : cases) {
        const double gain = gainAtEnvelope(c, envelopeAtLevel(k.levelDb));
        EXPECT_EQ(gain, k.gainDb) << k.levelDb << " dB";
        // A gain clamped to zero must be positive zero, which the equality above cannot tell from
        // -0.0.
        if (k.gainDb == 0.0) {
            EXPECT_FALSE(std::signbit(gain)) << k.levelDb << " dB";
        }
        EXPECT_EQ(c.gainReductionDb, gain) << k.levelDb << " dB";
        EXPECT_EQ(c.slope, k.slope) << k.levelDb << " dB";
    }
}

TEST(Compressor, RatioOneNeverChangesGain)
{
    compressor c;
    c.ratio = 1.0;
    c.threshold = -40.0;
    c.knee = 1.0;
    c.setKneeGeometry();
    // Includes an envelope of 0, where -inf times slope 0 is NaN and must still give 0.
    // Inside the knee the zero slope gives a zero of either sign.
    for (const double envelope : {0.0, 1e-6, 0.01, 0.1, 1.0, 10.0, 1e6}) {
        EXPECT_EQ(gainAtEnvelope(c, envelope), 0.0) << envelope;
        EXPECT_EQ(c.slope, 0.0) << envelope;
    }
}

TEST(Compressor, ThresholdZeroIsAHardKnee)
{
    for (const double knee : {0.1, 1.0, 6.0}) {
        compressor c;
        c.ratio = 4.0;
        c.threshold = 0.0;
        c.knee = knee;
        c.setKneeGeometry();
        EXPECT_EQ(c.kneeWidth, 0.0);
        for (const double envelope : {0.001, 0.5, 1.0, 1.5, 2.0, 100.0}) {
            const double level = std::log(envelope) * dbPerNeper;
            // With no knee width the gain is zero up to 0 dB and follows the straight line above
            // it, whatever the knee setting.
            const double expected = level > 0.0 ? -level * 0.75 : 0.0;
            const double gain = gainAtEnvelope(c, envelope);
            EXPECT_EQ(gain, expected) << knee << " " << envelope;
            EXPECT_FALSE(std::signbit(gain) && expected == 0.0) << knee << " " << envelope;
            EXPECT_EQ(c.slope, 0.75);
        }
    }
}

TEST(Compressor, LimitModeAndWrittenSlope)
{
    compressor c;
    c.ratio = 2.0;
    c.threshold = 0.0;
    c.slope = 123.0;  // recomputed on every call, so this has no effect
    const double level = std::log(4.0) * dbPerNeper;
    EXPECT_EQ(gainAtEnvelope(c, 4.0), -level * 0.5);
    EXPECT_EQ(c.slope, 0.5);

    // A slope of 1 takes off the whole excess over the threshold, so about 12.04 dB in gives 12.04
    // dB of reduction. The flag acts on the next call without setKneeGeometry.
    c.limitFlag = 1;
    EXPECT_EQ(gainAtEnvelope(c, 4.0), -level);
    EXPECT_EQ(c.slope, 1.0);
}

TEST(Compressor, FirstCallAfterInitIsAnAttackFromZero)
{
    compressor c;
    // A leftover envelope that init has to clear; otherwise the step below would not start from
    // zero.
    c.envelope = 0.7;
    c.init(10.0, 100.0, 0.0, 48000.0);
    const double gain = c.processStereo(1.0, 1.0);
    // From zero the attack step is (0 - 1) * coefficient + 1. That is about 0.0095, or -40.4 dB,
    // which lies below the threshold of 0 dB and so gives no reduction.
    EXPECT_EQ(c.envelope, 1.0 - c.attackCoef);
    EXPECT_NEAR(std::log(c.envelope) * dbPerNeper, -40.4, 0.05);
    EXPECT_EQ(gain, 0.0);
}

TEST(Compressor, SilenceAfterInitStaysAtZero)
{
    compressor c;
    c.threshold = -50.0;
    c.knee = 0.1;
    c.setKneeGeometry();
    c.init(5.0, 50.0, 0.0, 44100.0);
    for (int i = 0; i < 1000; ++i) {
        // The level of a zero envelope is minus infinity, so the straight line yields plus
        // infinity, which must be clamped to 0 even with a low threshold.
        ASSERT_EQ(c.processStereo(0.0, 0.0), 0.0) << i;
        ASSERT_EQ(c.envelope, 0.0) << i;
    }
}

TEST(Compressor, InputIsTheLargerSignedValueThenItsMagnitude)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b, x;
    };
    // The signed maximum is taken before the magnitude, so -0.8 with 0.1 gives 0.1 and not 0.8. A
    // NaN in second place loses the comparison and the first value is used.
    const Case cases[] = {
        {-0.5, -0.5, 0.5}, {-0.8, 0.1, 0.1}, {-0.8, -0.5, 0.5}, {0.2, 0.7, 0.7},
        {0.7, 0.2, 0.7},   {0.3, nan, 0.3},  {-0.3, nan, 0.3},
    };
    for (const Case& k : cases) {
        compressor c;
        c.init(0.0, 0.0, 0.0, 44100.0);  // coefficient 0: the envelope takes the input at once
        EXPECT_EQ(c.attackCoef, 0.0);
        c.processStereo(k.a, k.b);
        EXPECT_EQ(c.envelope, k.x) << k.a << " " << k.b;
    }
}

TEST(Compressor, NonFiniteInputSpoilsTheEnvelopeUntilInit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double a, b;
    };
    // A NaN in first place survives the maximum. An infinite input makes the step compute -inf +
    // inf, which is NaN. Either way the gain returned stays 0.
    const Case cases[] = {{nan, 0.5}, {nan, nan}, {inf, inf}, {-inf, -inf}, {0.1, inf}};
    for (const Case& k : cases) {
        compressor c;
        c.threshold = -40.0;
        c.knee = 0.5;
        c.setKneeGeometry();
        c.init(5.0, 50.0, 0.0, 44100.0);
        c.processStereo(0.5, 0.5);
        EXPECT_EQ(c.processStereo(k.a, k.b), 0.0) << k.a << " " << k.b;
        EXPECT_TRUE(std::isnan(c.envelope)) << k.a << " " << k.b;
        // Each step builds on the previous envelope, so a NaN there outlasts finite input until
        // init writes a zero.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(c.processStereo(1.0, 1.0), 0.0);
        }
        c.init(5.0, 50.0, 0.0, 44100.0);
        EXPECT_EQ(c.envelope, 0.0);
        c.processStereo(1.0, 1.0);
        EXPECT_EQ(c.envelope, 1.0 - c.attackCoef);
    }
}

TEST(Compressor, HoldDelaysTheRelease)
{
    compressor c;
    c.init(0.0, 0.0, 0.0, 44100.0);  // both coefficients 0: each step lands on its input
    // Set after init, because init computes this field from its own hold argument.
    c.holdSamples = 2;
    struct Step {
        double input, envelope;
        int holdCounter;
    };
    // Only an attack resets the counter. Once it has reached 2, further falling inputs release at
    // once instead of being held again.
    const Step steps[] = {
        {1.0, 1.0, 0},  // attack
        {0.5, 1.0, 1},  // hold
        {2.0, 2.0, 0},  // attack: the count starts again
        {2.0, 2.0, 1},  // equal to the envelope: not above, so hold
        {0.5, 2.0, 2},  // hold
        {0.5, 0.5, 2},  // release; the counter keeps its value
        {0.25, 0.25, 2},
    };
    int n = 0;
    for (const Step& s : steps) {
        c.processStereo(s.input, s.input);
        EXPECT_EQ(c.envelope, s.envelope) << "step " << n;
        EXPECT_EQ(c.holdCounter, s.holdCounter) << "step " << n;
        ++n;
    }
}

TEST(Compressor, ReleaseFollowsTheOnePoleStep)
{
    compressor c;
    c.init(5.0, 50.0, 0.0, 44100.0);
    double envelope = 0.0;
    const double inputs[] = {0.9, 0.4, 0.95, 0.0, 0.0, 0.3, 1.2};
    for (const double x : inputs) {
        // The model repeats the expected order of operations, since the comparison is exact. The
        // first step only reaches about 0.0186, so 0.4 is still an attack and the first release
        // comes with the 0.0.
        envelope = x > envelope ? (envelope - x) * c.attackCoef + x : (envelope - x) * c.releaseCoef + x;
        c.processStereo(x, x);
        EXPECT_EQ(c.envelope, envelope) << x;
    }
}

}  // namespace
