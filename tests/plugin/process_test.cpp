/*
 * Runs the plug-in one block at a time and compares audio, detector, needle and latency with exact
 * expectations, mostly without tolerance. Determinism comes from pinned noise: the plug-in and the
 * reference model draw from separate generators with equal seeds, so both must consume the same
 * number of draws in the same order to stay in step. Parameters go in through the host's
 * normalised road, and the model is then given the values the plug-in holds. Some tests call
 * ProcessBlock directly with double buffers; others go through RenderAudio, where float
 * conversion, framework resets and the master bypass join in. Latency is settled at the end of a
 * block and reaches the recording host through OnTimer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "pinned_noise.h"
#include "plugin_test_util.h"
#include "test_host.h"

using dorvant::reference::Chain;
using dorvant::test::Buffers;
using dorvant::test::HostSet;
using dorvant::test::NewInstance;
using dorvant::test::PinnedNoise;
using dorvant::test::SettingsOf;
using dorvant::test::TestSignal;

namespace {

// A fresh stereo instance initialised at 48000 Hz with its noise pinned; the reference model
// draws the same sequence from its own copy of the generator.
class DorvantProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        plug = NewInstance();
        plug->SetHost(&host);
        plug->EffectInit(48000.0f);
        plug->noise.setGenerator(&PinnedNoise::Draw, &plugNoise);
    }

    // The chain draws from the fixture's refNoise, so two chains made in one test would share and
    // split a single sequence. The caller still has to call reset() and then apply() before the
    // first block.
    Chain MakeReference() { return Chain(48000.0, &PinnedNoise::Draw, &refNoise); }

    // Writes only inputs 0 and 1; the side-chain inputs 2 and 3 keep the zeros from the Buffers
    // constructor. Passing the running frame count as start continues the signal across blocks
    // without a jump.
    void Fill(Buffers& b, int start = 0)
    {
        for (int i = 0; i < b.frames; ++i) {
            b.in[0][i] = TestSignal(0, start + i);
            b.in[1][i] = TestSignal(1, start + i);
        }
    }

    // The units' whole state, to tell whether a block advanced anything.
    std::vector<double> UnitState() const
    {
        // Callers compare these vectors with exact equality, so a single sample of processing
        // shows up. For paired left and right units one side stands for both. A new unit with
        // state of its own needs an entry here, or its advance goes unnoticed.
        std::vector<double> s = {plug->comp.envelope, plug->comp.attackCoef, plug->comp.ratio,
                                 plug->noise.b0,      plug->noise.b1,        plug->noise.b2,
                                 plug->vu.level,      plug->meterLevel,      plug->detector,
                                 plug->gainChangeDb,  plug->upsampleFilterL.offset,
                                 plug->downsampleFilterR.delayLine[0],
                                 static_cast<double>(plug->dryDelayL.position), plug->dryDelayR.lastOutput,
                                 plug->outL, plug->wetR};
        return s;
    }

    // Members are destroyed in reverse order, so plug must stay last: it holds pointers to the
    // host and to plugNoise. Both generators need the same seed.
    dorvant::test::RecordingHost host;
    PinnedNoise plugNoise{7};
    PinnedNoise refNoise{7};
    std::unique_ptr<DORVANT> plug;
};

// The test signal stays within 0.95, so this value in an output can only mean that nothing wrote
// there.
constexpr double kSentinel = 12345.0;

} // namespace

TEST_F(DorvantProcess, AnEmptyBlockAdvancesNothingButStillEndsTheBlock)
{
    // With oversampling on, the expected latency differs from the initial 0. Reading 64 after a
    // block of no frames therefore proves that the end-of-block work ran.
    HostSet(*plug, kOversample, 1.0);
    Buffers b(4);
    b.out[0].assign(4, kSentinel);
    b.out[1].assign(4, kSentinel);
    const auto before = UnitState();
    plug->ProcessBlock(b.inPtrs, b.outPtrs, 0);
    EXPECT_EQ(UnitState(), before);
    EXPECT_EQ(b.out[0], std::vector<double>(4, kSentinel));
    EXPECT_EQ(plug->needleValue.load(), 0.0);  // meterLevel before any sample
    EXPECT_EQ(plug->GetLatency(), 64);
    // A negative frame count has to behave like zero: no loop over the samples and no state
    // change.
    plug->ProcessBlock(b.inPtrs, b.outPtrs, -5);
    EXPECT_EQ(UnitState(), before);
}

TEST_F(DorvantProcess, PluginBypassPassesTheInputAndFreezesTheChain)
{
    HostSet(*plug, kOversample, 1.0);
    Buffers b(64);
    Fill(b);
    plug->ProcessBlock(b.inPtrs, b.outPtrs, 64);
    plug->OnTimer();
    ASSERT_EQ(plug->GetLatency(), 64);
    ASSERT_GT(plug->needleValue.load(), 0.0);

    HostSet(*plug, kBypass, 1.0);
    // Taken after the parameter change, so that anything the switch itself touches is not counted
    // against the three bypassed blocks.
    const auto before = UnitState();
    for (int block = 0; block < 3; ++block) {
        Fill(b, 64 * (block + 1));
        plug->ProcessBlock(b.inPtrs, b.outPtrs, 64);
        plug->OnTimer();
        EXPECT_EQ(b.out[0], b.in[0]);
        EXPECT_EQ(b.out[1], b.in[1]);
        EXPECT_EQ(plug->needleValue.load(), 0.0);
        EXPECT_EQ(plug->GetLatency(), 0);
    }
    EXPECT_EQ(UnitState(), before);
    // OnTimer ran four times, but the host hears of a latency only when it differs from the last
    // one: 64 after the first block, then a single 0 for three bypassed blocks.
    EXPECT_EQ(host.latencies, (std::vector<int>{64, 0}));  // set to 0 once

    // Switched off again: the needle resumes from the level the ballistics kept.
    HostSet(*plug, kBypass, 0.0);
    // Read before the block, because its one frame moves the level again. The needle falls to 1 %
    // in 14400 samples, so one sample shifts it by about 0.03 % of the distance to its target,
    // well inside the 0.01 tolerance.
    const double kept = plug->vu.level;
    plug->ProcessBlock(b.inPtrs, b.outPtrs, 1);
    EXPECT_NEAR(plug->needleValue.load(), kept, 0.01);
    EXPECT_EQ(plug->GetLatency(), 64);
}

TEST_F(DorvantProcess, PluginBypassOfAMonoInstanceLeavesOutputOneAlone)
{
    ASSERT_TRUE(plug->SetMainChannelCounts(1, 1));
    HostSet(*plug, kBypass, 1.0);
    Buffers b(32);
    // Input 1 gets a signal too, so a mono instance that wrongly copied it would overwrite the
    // sentinel.
    Fill(b);
    b.out[1].assign(32, kSentinel);
    plug->ProcessBlock(b.inPtrs, b.outPtrs, 32);
    EXPECT_EQ(b.out[0], b.in[0]);
    EXPECT_EQ(b.out[1], std::vector<double>(32, kSentinel));
    EXPECT_EQ(plug->needleValue.load(), 0.0);
}

TEST_F(DorvantProcess, MixZeroGivesTheDryPathExactly)
{
    HostSet(*plug, kMix, 0.0);
    HostSet(*plug, kThreshold, -15.0);  // heavy compression on the wet path, which must not show
    HostSet(*plug, kMakeUp, 15.0);
    constexpr int n = 1000;
    Buffers b(n);
    Fill(b);
    plug->ProcessBlock(b.inPtrs, b.outPtrs, n);
    EXPECT_EQ(b.out[0], b.in[0]);
    EXPECT_EQ(b.out[1], b.in[1]);

    // Oversampled: the dry path is the input 64 samples later, and a fresh line starts silent.
    const auto fresh = NewInstance();
    // The noise stays unpinned here: it acts through the detector on the wet path, which mix 0
    // keeps out of the result.
    fresh->EffectInit(48000.0f);
    HostSet(*fresh, kMix, 0.0);
    HostSet(*fresh, kOversample, 1.0);
    Buffers o(n);
    Fill(o);
    // The split at frame 300 makes the delay carry its content from one block to the next: output
    // frame 300 has to be input frame 236, which arrived in the first block.
    fresh->ProcessBlock(o.inPtrs, o.outAt(0), 300);
    fresh->ProcessBlock(o.inAt(300), o.outAt(300), n - 300);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(o.out[c][i], i < 64 ? 0.0 : o.in[c][i - 64]) << "channel " << c << " frame " << i;
        }
    }
}

TEST_F(DorvantProcess, WithoutGainReductionMixOneHundredGivesTheInput)
{
    // Threshold 15 is 0 dB: the detector (two channels below 0.45 plus noise) never reaches it.
    constexpr int n = 2000;
    Buffers b(n);
    // The detector adds the two channels, so its peak is at most 0.45 + 0.4 = 0.85, about -1.4 dB,
    // which leaves room for the noise below 0 dB.
    for (int i = 0; i < n; ++i) {
        b.in[0][i] = 0.45 * std::sin(i * 0.01);
        b.in[1][i] = -0.4 * std::sin(i * 0.013);
    }
    plug->ProcessBlock(b.inPtrs, b.outPtrs, n);
    // Exactly zero, not merely small: any remaining gain change would make the sample comparisons
    // below fail.
    EXPECT_EQ(plug->gainChangeDb, 0.0);
    EXPECT_EQ(b.out[0], b.in[0]);
    EXPECT_EQ(b.out[1], b.in[1]);
}

TEST_F(DorvantProcess, TheDetectorSumsThePairAndTheNoiseDifference)
{
    struct Case {
        bool mono;
        bool external;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
        plug = NewInstance();
        plug->EffectInit(48000.0f);
        // Equal seeds let expectedNoise repeat the plug-in's pink noise. Both generators start
        // afresh in each case, so the cases do not depend on one another.
        PinnedNoise a{3}, twin{3};
        plug->noise.setGenerator(&PinnedNoise::Draw, &a);
        PinkNoise expectedNoise;
        expectedNoise.setGenerator(&PinnedNoise::Draw, &twin);
        if (c.mono) {
            ASSERT_TRUE(plug->SetMainChannelCounts(1, 1));
        }
        if (c.external) {
            HostSet(*plug, kExternalSidechain, 1.0);
        }
        constexpr int n = 64;
        float left[n], right[n], key[n], out0[n], out1[n];
        for (int i = 0; i < n; ++i) {
            left[i] = 0.3f * std::sin(0.2f * static_cast<float>(i));
            // A constant 0.7 would shift the detector plainly if a mono instance, or one keyed
            // externally, still added input 1.
            right[i] = 0.7f;
            key[i] = -0.25f + 0.01f * static_cast<float>(i);
        }
        // The detector field holds only the latest sample, so the audio is rendered one frame per
        // call and the field is read after each.
        for (int i = 0; i < n; ++i) {
            const float* ins[2] = {left + i, right + i};
            float* outs[2] = {out0 + i, out1 + i};
            plug->RenderAudio(ins, outs, key + i, 1);
            // The order of the two ticks matters: the first value is added and the second
            // subtracted. Swapping them would flip the sign of the noise.
            const double x1 = expectedNoise.tick();
            const double x2 = expectedNoise.tick();
            double pair = static_cast<double>(left[i]) + (c.mono ? 0.0 : static_cast<double>(right[i]));
            if (c.external) {
                pair = static_cast<double>(key[i]) + 0.0;  // input 3 is silent
            }
            // The grouping has to mirror the plug-in's own arithmetic. (x1 - x2) + pair is equal
            // on paper but can round differently, and this comparison is exact.
            ASSERT_EQ(plug->detector, x1 - (x2 - pair)) << "mono " << c.mono << " external " << c.external;
        }
    }
}

TEST_F(DorvantProcess, TheSideChainDrivesOnlyTheDetector)
{
    // Two instances, one key, the same noise, very different main pairs: the gain computer sees
    // the key alone, while each main pair goes through the gain stage.
    constexpr int n = 4800;
    std::vector<float> key(n), quietL(n), quietR(n), loudL(n), loudR(n);
    for (int i = 0; i < n; ++i) {
        key[i] = 0.9f * std::sin(0.01f * static_cast<float>(i));
        quietL[i] = 0.01f * std::sin(0.05f * static_cast<float>(i));
        // The quiet pair cancels to a sum of 0 while the loud pair sums to 1.7. Any leak of the
        // main inputs into the detector would therefore drive the two instances apart.
        quietR[i] = -quietL[i];
        loudL[i] = 0.9f;
        loudR[i] = 0.8f;
    }
    // Same seed as plugNoise in the fixture; without it the two detectors would differ by their
    // noise.
    PinnedNoise otherNoise{7};
    const auto other = NewInstance();
    other->EffectInit(48000.0f);
    other->noise.setGenerator(&PinnedNoise::Draw, &otherNoise);
    std::vector<float> out[4];
    for (auto& o : out) {
        o.assign(n, 0.0f);
    }
    DORVANT* instances[2] = {plug.get(), other.get()};
    for (DORVANT* p : instances) {
        HostSet(*p, kExternalSidechain, 1.0);
        HostSet(*p, kThreshold, -15.0);
        HostSet(*p, kRatio, 10.0);
    }
    for (int pos = 0; pos < n; pos += 480) {
        for (int k = 0; k < 2; ++k) {
            const float* ins[2] = {(k == 0 ? quietL.data() : loudL.data()) + pos,
                                   (k == 0 ? quietR.data() : loudR.data()) + pos};
            float* outs[2] = {out[2 * k].data() + pos, out[2 * k + 1].data() + pos};
            instances[k]->RenderAudio(ins, outs, key.data() + pos, 480);
        }
        ASSERT_EQ(plug->comp.envelope, other->comp.envelope) << pos;
        ASSERT_EQ(plug->detector, other->detector) << pos;
    }
    EXPECT_EQ(plug->gainChangeDb, other->gainChangeDb);
    EXPECT_EQ(plug->needleValue.load(), other->needleValue.load());
    // -20 dB is a factor of 0.1, the same bound the gain has to meet in the loop below.
    EXPECT_LT(plug->gainChangeDb, -20.0);
    // Both main pairs carry the same gain.
    for (int i = n - 48; i < n; ++i) {
        // The gain is taken from the loud channel, a constant 0.9, because the quiet sine passes
        // through zero and cannot serve as a divisor. The tolerance below absorbs the rounding to
        // float.
        const double gain = static_cast<double>(out[2][i]) / static_cast<double>(loudL[i]);
        EXPECT_LT(gain, 0.1);
        EXPECT_NEAR(static_cast<double>(out[0][i]), gain * static_cast<double>(quietL[i]), 1e-6);
    }
}

// The noise draw runs inside the sample loop, so a test can act at an exact sample of a block.
struct MidBlock {
    PinnedNoise noise{11};
    int draws = 0;
    int atDraw = -1;
    DORVANT* plug = nullptr;
    int paramIdx = 0;
    double value = 0.0;
    // The counter goes up before the comparison, so atDraw counts from 1 and the change happens
    // once; the default -1 matches no draw. The value returned still comes straight from the
    // generator, so the noise sequence is the same as without the change.
    static std::uint32_t Draw(void* context)
    {
        auto* m = static_cast<MidBlock*>(context);
        if (++m->draws == m->atDraw) {
            HostSet(*m->plug, m->paramIdx, m->value);
        }
        return m->noise.next();
    }
};

TEST_F(DorvantProcess, AThresholdMovedDuringABlockTakesEffectWithTheNextBlock)
{
    MidBlock mid;
    mid.plug = plug.get();
    mid.paramIdx = kThreshold;
    mid.value = -15.0;
    // One sample takes six draws, so draw 600 is the last one of the hundredth sample.
    mid.atDraw = 6 * 100;  // in sample 100 of 256
    plug->noise.setGenerator(&MidBlock::Draw, &mid);
    PinnedNoise twin{11};
    // Built by hand because MakeReference draws from seed 7, while this test uses 11. No apply()
    // comes before the first block, so the model's starting settings have to agree with the
    // plug-in's.
    Chain ref(48000.0, &PinnedNoise::Draw, &twin);
    ref.reset();

    Buffers b(512), r(512);
    Fill(b);
    Fill(r);
    plug->ProcessBlock(b.inPtrs, b.outPtrs, 256);
    ref.processBlock(r.inPtrs, r.outPtrs, 256, 2);
    // The parameter already holds the new value although the audio of this block did not use it:
    // the chain takes up a threshold at the start of a block.
    EXPECT_EQ(plug->GetParam(kThreshold)->Value(), -15.0);
    EXPECT_EQ(b.out[0], r.out[0]);  // the whole block ran on the old threshold

    ref.apply(SettingsOf(*plug));
    plug->ProcessBlock(b.inAt(256), b.outAt(256), 256);
    ref.processBlock(r.inAt(256), r.outAt(256), 256, 2);
    EXPECT_EQ(b.out[0], r.out[0]);
    EXPECT_EQ(b.out[1], r.out[1]);
    // On the compressor's scale the parameter value -15 is -50 dB, just as 15 is 0 dB.
    EXPECT_EQ(plug->comp.threshold, -50.0);
}

TEST_F(DorvantProcess, BypassSwitchedOnDuringABlockPassesTheRestAndReportsZeroAtItsEnd)
{
    HostSet(*plug, kOversample, 1.0);
    Buffers b(128);
    Fill(b);
    plug->ProcessBlock(b.inPtrs, b.outPtrs, 64);
    ASSERT_EQ(plug->GetLatency(), 64);

    MidBlock mid;
    mid.plug = plug.get();
    mid.paramIdx = kBypass;
    mid.value = 1.0;
    // Ten full samples use 60 draws, so draw 61 is the first one of frame 10. Frame 10 is then the
    // first to pass the input, and frame 9 the last to come from the chain.
    mid.atDraw = 6 * 10 + 1;  // during sample 10's detector
    plug->noise.setGenerator(&MidBlock::Draw, &mid);
    const double levelBefore = plug->vu.level;
    plug->ProcessBlock(b.inAt(64), b.outAt(64), 64);
    for (int i = 64 + 10; i < 128; ++i) {
        ASSERT_EQ(b.out[0][i], b.in[0][i]) << i;
        ASSERT_EQ(b.out[1][i], b.in[1][i]) << i;
    }
    EXPECT_NE(b.out[0][64 + 9], b.in[0][64 + 9]);
    // A block that starts in bypass freezes the ballistics and shows 0 at once. One that is
    // switched over midway finishes on the running level, so the needle equals meterLevel here.
    EXPECT_LT(plug->vu.level, levelBefore);  // the ballistics ran on with input 0
    EXPECT_EQ(plug->GetLatency(), 0);
    EXPECT_EQ(plug->needleValue.load(), plug->meterLevel);
}

TEST_F(DorvantProcess, LatencyIsReportedAtTheEndOfTheFirstBlockUnderTheNewSetting)
{
    Buffers b(32);
    Fill(b);
    auto block = [&] {
        plug->ProcessBlock(b.inPtrs, b.outPtrs, 32);
        plug->OnTimer();
    };
    block();
    // The initial latency of 0 is no change, so nothing is sent to the host.
    EXPECT_TRUE(host.latencies.empty());
    HostSet(*plug, kOversample, 1.0);
    EXPECT_EQ(plug->GetLatency(), 0);  // not before the block ends
    block();
    block();
    EXPECT_EQ(host.latencies, (std::vector<int>{64}));
    HostSet(*plug, kBypass, 1.0);
    block();
    block();
    EXPECT_EQ(host.latencies, (std::vector<int>{64, 0}));
    HostSet(*plug, kBypass, 0.0);
    block();
    HostSet(*plug, kOversample, 0.0);
    block();
    // Leaving bypass brings back 64 because oversampling is still on; turning oversampling off
    // then gives the last 0.
    EXPECT_EQ(host.latencies, (std::vector<int>{64, 0, 64, 0}));
}

namespace {
// Records what is sent towards the editor and then forwards it, so the plug-in behaves as usual.
// It is constructed directly because the factory would return a plain DORVANT without the
// override.
class NeedleProbe : public DORVANT {
public:
    NeedleProbe() : DORVANT(iplug::InstanceInfo{}) {}
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override
    {
        sent.push_back({paramIdx, value, normalized});
        DORVANT::SendParameterValueFromDelegate(paramIdx, value, normalized);
    }
    struct Sent {
        int idx;
        double value;
        bool normalized;
    };
    std::vector<Sent> sent;
};
} // namespace

TEST(DorvantNeedle, StartsNearOneAndFallsWithoutGainReductionAndReachesTheEditorOnIdle)
{
    auto probe = std::make_unique<NeedleProbe>();
    probe->EffectInit(48000.0f);
    Buffers b(480);  // 10 ms blocks of silence
    double previous = 1.0;
    for (int block = 1; block <= 30; ++block) {
        probe->ProcessBlock(b.inPtrs, b.outPtrs, 480);
        const double needle = probe->needleValue.load();
        EXPECT_LT(needle, previous);
        if (block == 1) {
            // A steady exponential fall to 0.01 over 30 blocks leaves 0.01^(1/30), about 0.858,
            // after the first one.
            EXPECT_GT(needle, 0.85);
        }
        previous = needle;
        probe->OnIdle();
        ASSERT_FALSE(probe->sent.empty());
        EXPECT_EQ(probe->sent.back().idx, kMeter);
        // The raw needle value is sent, not a normalised one, so it can be compared exactly.
        EXPECT_EQ(probe->sent.back().value, needle);
        EXPECT_FALSE(probe->sent.back().normalized);
    }
    // 300 ms: 1 % of the start is left.
    EXPECT_NEAR(previous, 0.01, 1e-9);
    EXPECT_EQ(probe->GetParam(kMeter)->Value(), 0.0);  // the hand-off leaves the parameter alone
}

// The end-to-end check: the plug-in and the plain model, bit for bit.
struct ChainCase {
    const char* name;
    double oversample;
    std::vector<int> blocks;  // block sizes, in order
    bool changeBetweenBlocks;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter access. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class DorvantAgainstReference : public DorvantProcess, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(DorvantAgainstReference, MatchesTheModelToTheLastBit)
{
    const ChainCase& c = GetParam();
    HostSet(*plug, kRatio, 4.0);
    HostSet(*plug, kThreshold, -5.0);
    HostSet(*plug, kKnee, 10.0);
    HostSet(*plug, kAttack, 5.0);
    HostSet(*plug, kRelease, 100.0);
    HostSet(*plug, kMakeUp, 3.0);
    HostSet(*plug, kMix, 80.0);
    HostSet(*plug, kOversample, c.oversample);
    ASSERT_NEAR(plug->GetParam(kThreshold)->Value(), -5.0, 1e-12);
    ASSERT_NEAR(plug->GetParam(kRatio)->Value(), 4.0, 1e-12);

    Chain ref = MakeReference();
    ref.reset();
    // The settings are read back from the plug-in instead of repeating the literals: the trip
    // through the normalised value can change the last bits, and the comparison below allows no
    // difference.
    ref.apply(SettingsOf(*plug));

    int total = 0;
    for (int n : c.blocks) {
        total += n;
    }
    // All blocks lie end to end in one buffer pair, so a mismatch is reported by its frame in the
    // whole run.
    Buffers b(total), r(total);
    Fill(b);
    Fill(r);
    int pos = 0;
    int k = 0;
    for (int n : c.blocks) {
        if (c.changeBetweenBlocks && k > 0) {
            // Something different before every block: the model takes the values the plug-in holds.
            switch (k % 5) {
            // In this case k is a multiple of 5, so k % 10 is 0 or 5 and the threshold alternates:
            // block 5 gets 0, block 10 gets -15. The other cases walk through their ranges in a
            // similar way; block 4 gets a mix of 40.
            case 0: HostSet(*plug, kThreshold, -15.0 + 3.0 * (k % 10)); break;
            case 1: HostSet(*plug, kKnee, static_cast<double>(k % 21)); break;
            case 2: HostSet(*plug, kRatio, 1.0 + (k % 9)); break;
            case 3: HostSet(*plug, kAttack, 1.5 + 7.0 * (k % 13)); break;
            case 4: HostSet(*plug, kMix, 10.0 * (k % 11)); break;
            }
            // Over 60 blocks this flips at 3, 10, 17 and so on, and the bypass below at 5, 16, 27,
            // 38 and 49. At 38 both switch before the same block.
            if (k % 7 == 3) {
                HostSet(*plug, kOversample, 1.0 - plug->GetParam(kOversample)->Value());
            }
            if (k % 11 == 5) {
                HostSet(*plug, kBypass, 1.0 - plug->GetParam(kBypass)->Value());
            }
            ref.apply(SettingsOf(*plug));
        }
        plug->ProcessBlock(b.inAt(pos), b.outAt(pos), n);
        ref.processBlock(r.inAt(pos), r.outAt(pos), n, 2);
        pos += n;
        // Raised before the checks, so the block number in a failure message counts from 1, while
        // the change pattern above counts from 0.
        ++k;
        ASSERT_EQ(plug->needleValue.load(), ref.needleValue()) << "block " << k;
        ASSERT_EQ(plug->GetLatency(), ref.reportedLatency()) << "block " << k;
    }
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < total; ++i) {
            ASSERT_EQ(b.out[ch][i], r.out[ch][i]) << c.name << " channel " << ch << " frame " << i;
        }
    }
    // The chain really compressed something.
    double maxReduction = 0.0;
    for (int i = 0; i < total; ++i) {
        maxReduction = std::max(maxReduction, std::fabs(b.out[0][i] - b.in[0][i]));
    }
    EXPECT_GT(maxReduction, 0.01);
}

// The direct ProcessBlock calls skip the framework's reset for longer blocks, so sizes such as
// 4096 need no reset of the model. The round brackets in std::vector<int>(60, 97) give 60 blocks
// of 97 frames; braces would give two blocks. The names become parts of test names and must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Chains, DorvantAgainstReference,
    ::testing::Values(ChainCase{"direct", 0.0, {4096}, false}, ChainCase{"oversampled", 1.0, {4096}, false},
                      ChainCase{"direct_blocks", 0.0, {1, 7, 64, 512, 300, 1, 999, 2}, false},
                      ChainCase{"oversampled_blocks", 1.0, {128, 3, 256, 500, 17, 1000}, false},
                      ChainCase{"changes", 0.0, std::vector<int>(60, 97), true},
                      ChainCase{"changes_oversampled", 1.0, std::vector<int>(60, 61), true}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Through the host's render call with float buffers.
class DorvantRender : public DorvantProcess {
protected:
    // Renders `frames` of the test signal in blocks, through the plug-in and the model, and
    // compares the float outputs. A block longer than any before makes the framework reset the
    // plug-in first; the model is reset at the same point.
    void RenderAndCompare(int nChannels, const std::vector<int>& blocks, bool oversample)
    {
        ASSERT_TRUE(plug->SetMainChannelCounts(nChannels, nChannels));
        HostSet(*plug, kThreshold, -9.0);
        HostSet(*plug, kRatio, 6.0);
        HostSet(*plug, kOversample, oversample ? 1.0 : 0.0);
        Chain ref = MakeReference();
        ref.reset();
        ref.apply(SettingsOf(*plug));
        // The block size an instance is prepared for at the start; only a longer block triggers a
        // reset.
        int prepared = 512;
        int t = 0;
        for (int n : blocks) {
            std::vector<float> in[2], out[2];
            std::vector<double> rin[4], rout[2];
            for (int c = 0; c < 2; ++c) {
                in[c].resize(n);
                out[c].assign(n, -7.0f);
                rout[c].assign(n, 0.0);
            }
            for (int c = 0; c < 4; ++c) {
                rin[c].assign(n, 0.0);
            }
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < 2; ++c) {
                    // The signal is rounded to float before it is widened for the model, so both
                    // sides process the same numbers. In mono the plug-in still receives a signal
                    // on channel 1, while the model's channel 1 stays silent.
                    in[c][i] = static_cast<float>(TestSignal(c, t + i));
                    if (c < nChannels) {
                        rin[c][i] = static_cast<double>(in[c][i]);
                    }
                }
            }
            const float* ins[2] = {in[0].data(), in[1].data()};
            float* outs[2] = {out[0].data(), out[1].data()};
            plug->RenderAudio(ins, outs, nullptr, n);
            // The plug-in has reset itself inside RenderAudio, so the model follows before it
            // processes the same block. No apply() is repeated: the reset has to keep the
            // settings, and the noise sequences simply run on.
            if (n > prepared) {
                prepared = n;
                ref.reset();
            }
            const double* rins[4] = {rin[0].data(), rin[1].data(), rin[2].data(), rin[3].data()};
            double* routs[2] = {rout[0].data(), rout[1].data()};
            ref.processBlock(rins, routs, n, nChannels);
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < n; ++i) {
                    const float expected = c < nChannels ? static_cast<float>(rout[c][i]) : -7.0f;
                    ASSERT_EQ(out[c][i], expected) << "channel " << c << " frame " << t + i;
                }
            }
            t += n;
        }
        EXPECT_EQ(plug->GetBlockSize(), prepared);
    }
};

TEST_F(DorvantRender, StereoInstanceMatchesTheModel)
{
    RenderAndCompare(2, {256, 512, 100, 512}, false);
}

TEST_F(DorvantRender, MonoInstanceMatchesTheModelAndLeavesOutputOneAlone)
{
    RenderAndCompare(1, {256, 512, 100}, true);
}

TEST_F(DorvantRender, ABlockLargerThan512ResetsThePluginFirst)
{
    // The first 1500 and the 2048 each cause a reset. The second 1500 does not, because the size
    // prepared for stays at the largest so far.
    RenderAndCompare(2, {512, 300, 1500, 700, 1500, 2048, 64}, true);
}

TEST_F(DorvantRender, MasterBypassCopiesTheInputDelayedByTheReportedLatency)
{
    for (double oversample : {0.0, 1.0}) {
        plug = NewInstance();
        plug->EffectInit(48000.0f);
        HostSet(*plug, kOversample, oversample);
        constexpr int block = 200;
        int t = 0;
        // Captures t by reference, so each call carries the signal on from where the last one
        // ended.
        auto render = [&](std::vector<float>& out0, std::vector<float>& out1) {
            std::vector<float> l(block), r(block);
            for (int i = 0; i < block; ++i, ++t) {
                l[i] = static_cast<float>(TestSignal(0, t));
                r[i] = static_cast<float>(TestSignal(1, t));
            }
            const float* ins[2] = {l.data(), r.data()};
            float* outs[2] = {out0.data(), out1.data()};
            plug->RenderAudio(ins, outs, nullptr, block);
        };
        std::vector<float> o0(block), o1(block);
        render(o0, o1);
        // Two blocks give 400 frames of history before the bypass, more than the 64 the delay
        // reaches back.
        render(o0, o1);
        const int latency = plug->GetLatency();
        ASSERT_EQ(latency, oversample == 1.0 ? 64 : 0);
        const auto frozen = plug->comp.envelope;

        // This ID addresses the framework's bypass, not kBypass. It keeps the reported latency and
        // delays the input to match, whereas the plug-in's own bypass drops the latency to 0.
        plug->UpdateParameterNormalizedValue("MasterBypass", 1.0);
        for (int b = 0; b < 3; ++b) {
            const int start = t;
            render(o0, o1);
            for (int i = 0; i < block; ++i) {
                // With oversampling on, the first bypassed frame is 400 - 64 = 336, rendered
                // before the switch. The bypass delay must therefore have been fed while the
                // plug-in was still running.
                ASSERT_EQ(o0[i], static_cast<float>(TestSignal(0, start + i - latency)));
                ASSERT_EQ(o1[i], static_cast<float>(TestSignal(1, start + i - latency)));
            }
        }
        EXPECT_EQ(plug->comp.envelope, frozen);  // the plug-in did not run
        EXPECT_EQ(plug->GetLatency(), latency);
    }
}
