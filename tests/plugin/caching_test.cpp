/*
 * Checks that the plug-in's cached fields follow its parameters, and that a reset clears the
 * compressor and filters but leaves other state alone. The caching tests take a Cached snapshot,
 * change a parameter through StoreValue, HostSet or a host call, and compare the fields with an
 * expectation. The reset tests fill an instance with running state, call OnReset and compare with
 * copies taken before. Many comparisons are exact, so expected values use the same form of
 * calculation as the plug-in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "plugin_test_util.h"

using dorvant::test::HostSet;
using dorvant::test::NewInstance;

namespace {

// Every cached field, read at once.
struct Cached {
    double ratio, thresholdParam, makeupGain, releaseMs, attackMs, kneeParam, mix;
    int bypass, notBypassed, oversampleFactor, sidechainMode, latencySamples;

    // The values fill the members by position, so this list must keep the declaration order;
    // swapping two doubles would still compile. Each field is loaded separately, so the snapshot
    // is coherent only while no other thread changes parameters.
    static Cached Of(const DORVANT& p)
    {
        return {p.ratio.load(),         p.thresholdParam.load(), p.makeupGain.load(),
                p.releaseMs.load(),     p.attackMs.load(),       p.kneeParam.load(),
                p.mix.load(),           p.bypass.load(),         p.notBypassed.load(),
                p.oversampleFactor.load(), p.sidechainMode.load(), p.latencySamples.load()};
    }
    bool operator==(const Cached&) const = default;
};

} // namespace

TEST(DorvantCaching, EachParameterKeepsItsFieldAndNoOther)
{
    struct Case {
        int idx;
        double value;
        std::function<void(Cached&)> expect;  // applied to the defaults: the only fields to change
    };
    // A make-up of 15 dB becomes the factor 10^(15/20), about 5.62, and a mix of 33 percent
    // becomes 0.33. Bypass sets two opposing fields, and Oversample sets the factor together with
    // a latency of 64 samples. The empty functions go with values equal to the defaults, where
    // nothing may change.
    const Case cases[] = {
        {kRatio, 2.0, [](Cached& c) { c.ratio = 2.0; }},
        {kMakeUp, 0.0, [](Cached& c) { c.makeupGain = 1.0; }},
        {kMakeUp, 15.0, [](Cached& c) { c.makeupGain = std::pow(10.0, 15.0 / 20.0); }},
        {kRelease, 2000.0, [](Cached& c) { c.releaseMs = 2000.0; }},
        {kAttack, 1.5, [](Cached& c) { c.attackMs = 1.5; }},
        {kKnee, 20.0, [](Cached& c) { c.kneeParam = 20.0; }},
        {kMix, 100.0, [](Cached& c) { c.mix = 1.0; }},
        {kMix, 33.0, [](Cached& c) { c.mix = 0.33; }},
        {kMix, 0.0, [](Cached& c) { c.mix = 0.0; }},
        {kThreshold, -15.0, [](Cached& c) { c.thresholdParam = -15.0; }},
        {kBypass, 1.0, [](Cached& c) { c.bypass = 1; c.notBypassed = 0; }},
        {kBypass, 0.0, [](Cached&) {}},
        {kExternalSidechain, 1.0, [](Cached& c) { c.sidechainMode = 1; }},
        {kOversample, 1.0, [](Cached& c) { c.oversampleFactor = 2; c.latencySamples = 64; }},
        {kOversample, 0.0, [](Cached&) {}},
    };
    for (const Case& c : cases) {
        const auto plug = NewInstance();
        plug->EffectInit(48000.0f);
        Cached expected = Cached::Of(*plug);
        c.expect(expected);
        dorvant::test::StoreValue(*plug, c.idx, c.value);
        // The stored value must be exactly the case's value, or the derived field would be checked
        // against the wrong input.
        ASSERT_EQ(plug->GetParam(c.idx)->Value(), c.value) << c.idx;
        EXPECT_TRUE(Cached::Of(*plug) == expected) << "index " << c.idx << " value " << c.value;
        // A repeated call for the unchanged value, as when the host echoes an editor edit.
        plug->OnParamChange(c.idx);
        EXPECT_TRUE(Cached::Of(*plug) == expected) << "repeat, index " << c.idx;
    }
}

TEST(DorvantCaching, HostUpdatesDeriveTheFieldFromTheStoredValue)
{
    const auto plug = NewInstance();
    plug->EffectInit(48000.0f);
    ASSERT_EQ(HostSet(*plug, kRatio, 2.0), AAX_SUCCESS);
    ASSERT_EQ(HostSet(*plug, kMakeUp, 15.0), AAX_SUCCESS);
    // Host IDs are text and one above the parameter index, so 9 is index 8.
    ASSERT_EQ(plug->UpdateParameterNormalizedValue("9", 0.6), AAX_SUCCESS);  // Bypass, rounded to 1
    // The host path works with normalised values, so the stored ratio may miss 2.0 by a rounding
    // error. The field is therefore compared exactly with the stored value instead.
    EXPECT_NEAR(plug->GetParam(kRatio)->Value(), 2.0, 1e-12);
    EXPECT_EQ(plug->ratio.load(), plug->GetParam(kRatio)->Value());
    EXPECT_EQ(plug->makeupGain.load(), std::pow(10.0, plug->GetParam(kMakeUp)->Value() / 20.0));
    EXPECT_NEAR(plug->makeupGain.load(), 5.62, 0.005);
    EXPECT_EQ(plug->bypass.load(), 1);
    EXPECT_EQ(plug->notBypassed.load(), 0);
}

// Both switches are on together before either goes off, so a switch that disturbed the other's
// pair (bypass with notBypassed, oversampleFactor with latencySamples) would leave a difference at
// the end.
TEST(DorvantCaching, SwitchingBackRestoresThePairs)
{
    const auto plug = NewInstance();
    const Cached defaults = Cached::Of(*plug);
    HostSet(*plug, kBypass, 1.0);
    HostSet(*plug, kOversample, 1.0);
    HostSet(*plug, kBypass, 0.0);
    HostSet(*plug, kOversample, 0.0);
    EXPECT_TRUE(Cached::Of(*plug) == defaults);
    EXPECT_EQ(std::pow(10.0, 15.0 / 20.0), std::pow(10.0, 0.75));
}

TEST(DorvantCaching, IndicesWithoutAFieldChangeNothing)
{
    const auto plug = NewInstance();
    const Cached before = Cached::Of(*plug);
    // Values other than the default 0, so a field wrongly derived from either parameter would
    // show. Set stores the value without calling OnParamChange.
    plug->GetParam(kReserved)->Set(1.0);
    plug->GetParam(kMeter)->Set(1.0);
    for (int idx : {0, 11, 12, -1, 1000}) {
        plug->OnParamChange(idx);
        plug->OnParamChange(idx, iplug::kHost, 3);
    }
    EXPECT_TRUE(Cached::Of(*plug) == before);
    // A full reset pass derives every field from its parameter again.
    plug->OnParamReset(iplug::kPresetRecall);
    EXPECT_TRUE(Cached::Of(*plug) == before);
}

class DorvantReset : public ::testing::Test {
protected:
    // The expected state is fixed and does not follow the parameters: attack 10 ms, release 100
    // ms, ratio 10. Each coefficient is the per-sample factor that decays to 0.01 over its time;
    // at 48000 Hz the attack spans 480 samples, giving 0.01^(1/480), about 0.9905. The products
    // keep this grouping because another order could round differently.
    static void ExpectResetCompressor(const compressor& c, double fs)
    {
        EXPECT_EQ(c.sampleRate, fs);
        EXPECT_EQ(c.attackCoef, std::pow(0.01, 1.0 / ((fs * 10.0) * 0.001)));
        EXPECT_EQ(c.releaseCoef, std::pow(0.01, 1.0 / ((fs * 100.0) * 0.001)));
        EXPECT_EQ(c.holdSamples, 0);
        EXPECT_EQ(c.envelope, 0.0);
        EXPECT_EQ(c.holdCounter, 0);
        EXPECT_EQ(c.limitFlag, 0);
        EXPECT_EQ(c.ratio, 10.0);
        EXPECT_EQ(c.threshold, 0.0);
        EXPECT_EQ(c.gainReductionDb, 0.0);
        EXPECT_EQ(c.knee, 10.0);
        EXPECT_EQ(c.kneeWidth, 0.0);
        // The width is negative zero, which compares equal to 0.0, so the sign needs its own
        // check.
        EXPECT_TRUE(std::signbit(c.kneeWidth));
        EXPECT_EQ(c.kneeLow, 0.0);
        EXPECT_EQ(c.kneeHigh, 0.0);
        EXPECT_EQ(c.slope, 0.9);
    }

    // Runs a few oversampled blocks so every unit holds something a reset might wrongly touch.
    static void Dirty(DORVANT& plug)
    {
        HostSet(plug, kOversample, 1.0);
        HostSet(plug, kThreshold, -10.0);
        dorvant::test::Buffers b(100);
        for (int i = 0; i < 100; ++i) {
            b.in[0][i] = 0.5 * std::sin(i * 0.3);
            b.in[1][i] = 0.4 * std::cos(i * 0.2);
        }
        plug.ProcessBlock(b.inPtrs, b.outPtrs, 100);
        plug.ProcessBlock(b.inPtrs, b.outPtrs, 99);
        // A sample runs each filter twice; one more call leaves this offset's sign flipped.
        plug.upsampleFilterL.process(0.0);
    }
};

TEST_F(DorvantReset, ReinitialisesTheCompressorAtTheCurrentRate)
{
    {
        const auto plug = NewInstance();
        // The compressor's constructor leaves it at 44100 Hz, so finding 48000 here shows that the
        // reset passes on the instance's own default rate.
        plug->OnReset();  // no rate set yet
        ExpectResetCompressor(plug->comp, 48000.0);
    }
    for (float fs : {44100.0f, 48000.0f}) {
        const auto plug = NewInstance();
        plug->EffectInit(fs);
        ExpectResetCompressor(plug->comp, static_cast<double>(fs));
    }
}

TEST_F(DorvantReset, ClearsOnlyTheFiltersAndTheCompressor)
{
    const auto plug = NewInstance();
    plug->EffectInit(44100.0f);
    dorvant::test::StoreValue(*plug, kRatio, 2.0);
    Dirty(*plug);

    const Cached cached = Cached::Of(*plug);
    const double offsets[4] = {plug->upsampleFilterL.offset, plug->downsampleFilterL.offset,
                               plug->upsampleFilterR.offset, plug->downsampleFilterR.offset};
    // Makes sure the sign really is flipped; otherwise an offset put back to its starting value
    // could pass unnoticed below.
    ASSERT_LT(offsets[0], 0.0);
    const maxiDelayline delayL = plug->dryDelayL;
    const float noise[3] = {plug->noise.b0, plug->noise.b1, plug->noise.b2};
    const double vu = plug->vu.level;
    const double work[] = {plug->detector, plug->gainChangeDb, plug->wetL, plug->dryR, plug->outL,
                           plug->meterLevel, plug->thresholdMap.result, plug->kneeMap.result};

    plug->OnReset();
    plug->OnReset();  // twice is once

    ExpectResetCompressor(plug->comp, 44100.0);
    const OSAA* filters[4] = {&plug->upsampleFilterL, &plug->downsampleFilterL, &plug->upsampleFilterR,
                              &plug->downsampleFilterR};
    // The histories and stored taps must read zero, while the offset keeps its value and sign.
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(filters[f]->offset, offsets[f]);
        for (std::size_t j = 0; j < OSAA::length; ++j) {
            EXPECT_EQ(filters[f]->delayLine[j], 0.0);
        }
        for (std::size_t k = 0; k < OSAA::storedTaps; ++k) {
            EXPECT_EQ(filters[f]->coefficients[k], 0.0);
        }
    }
    EXPECT_TRUE(Cached::Of(*plug) == cached);
    EXPECT_EQ(plug->dryDelayL.position, delayL.position);
    EXPECT_TRUE(std::equal(std::begin(delayL.history), std::end(delayL.history), std::begin(plug->dryDelayL.history)));
    EXPECT_EQ(plug->noise.b0, noise[0]);
    EXPECT_EQ(plug->noise.b1, noise[1]);
    EXPECT_EQ(plug->noise.b2, noise[2]);
    EXPECT_EQ(plug->vu.level, vu);
    // Same members in the same order as in work, since the loop pairs them by position; 8 is the
    // length of both.
    const double workAfter[] = {plug->detector, plug->gainChangeDb, plug->wetL, plug->dryR, plug->outL,
                                plug->meterLevel, plug->thresholdMap.result, plug->kneeMap.result};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(workAfter[i], work[i]) << i;
    }
}

TEST_F(DorvantReset, TheFirstSampleRunsOnTheResetCurveThenTheParametersTakeOver)
{
    const auto plug = NewInstance();
    plug->EffectInit(44100.0f);
    dorvant::test::StoreValue(*plug, kRatio, 2.0);
    HostSet(*plug, kThreshold, -15.0);  // -50 dB: anything audible is compressed from sample 2 on
    plug->OnReset();
    EXPECT_EQ(plug->comp.ratio, 10.0);
    EXPECT_EQ(plug->ratio.load(), 2.0);

    // Full-scale input on both channels: the detector is about 2, which one attack step from a
    // cleared envelope keeps far below the reset's 0 dB threshold.
    dorvant::test::Buffers b(2);
    for (int i = 0; i < 2; ++i) {
        b.in[0][i] = 1.0;
        b.in[1][i] = 1.0;
    }
    // One frame per call lets the test look between the two samples. The first gain is computed on
    // the reset's curve and the parameters reach the compressor afterwards, so the gain change is
    // 0 while ratio and threshold already read 2 and -50.
    plug->ProcessBlock(b.inPtrs, b.outPtrs, 1);
    EXPECT_EQ(plug->gainChangeDb, 0.0);
    EXPECT_EQ(plug->comp.ratio, 2.0);
    EXPECT_EQ(plug->comp.threshold, -50.0);
    plug->ProcessBlock(b.inAt(1), b.outAt(1), 1);
    EXPECT_LT(plug->gainChangeDb, 0.0);
}
