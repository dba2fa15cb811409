// The block processing against the plain per-sample chain (tests/support/reference_chain.h), to the
// last bit: outputs, needle, latency and every value that persists from block to block, over
// random settings, block sizes, resets, parameter changes between and within blocks, and
// non-finite or huge input. Both vector paths are checked: the one the processor allows, and the
// x86-64 baseline path forced.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/PinkNoise.h"
#include "pinned_noise.h"
#include "plugin_test_util.h"
#include "test_host.h"

using dorvant::reference::Chain;
using dorvant::reference::Settings;
using dorvant::test::Buffers;
using dorvant::test::HostSet;
using dorvant::test::NewInstance;
using dorvant::test::PinnedNoise;
using dorvant::test::SettingsOf;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Equal bit patterns; any NaN equals any NaN (which NaN an operation yields is not part of the
// arithmetic's contract, and the compiler may order the operands of a commutative add freely).
bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The settings the model needs to hold what the instance holds; the detector mode as stored,
// which a test may set to a value no parameter gives.
Settings HeldBy(const DORVANT& plug)
{
    Settings s = SettingsOf(plug);
    s.externalSidechain = static_cast<double>(plug.sidechainMode.load());
    return s;
}

// A parameter change made from inside the noise draws, so it lands at an exact point of a block:
// after the `draw`-th draw (6 draws per frame while the detector runs).
struct Change {
    int draw;
    int paramIdx;
    double value;
    Settings after;  // what the instance holds once the change is made, for the model
};

// The pinned noise of one side, which makes the scheduled changes as it draws; or, for the model
// of an instance on its built-in generator, a generator of the same kind seeded alike.
struct Drawing {
    PinnedNoise noise;
    AdditiveFeedbackGenerator* generator = nullptr;
    std::vector<Change>* changes = nullptr;
    std::size_t next = 0;
    long draws = 0;
    DORVANT* plug = nullptr;  // the plug-in side makes the change and records the settings
    Chain* model = nullptr;   // the model side applies the recorded settings

    explicit Drawing(std::uint64_t seed) : noise(seed) {}

    static std::uint32_t Draw(void* context)
    {
        auto* d = static_cast<Drawing*>(context);
        ++d->draws;
        if (d->generator != nullptr) {
            return d->generator->next();
        }
        while (d->changes != nullptr && d->next < d->changes->size() && (*d->changes)[d->next].draw == d->draws) {
            Change& c = (*d->changes)[d->next++];
            if (d->plug != nullptr) {
                HostSet(*d->plug, c.paramIdx, c.value);
                c.after = HeldBy(*d->plug);
            } else {
                d->model->apply(c.after);
            }
        }
        return d->noise.next();
    }
};

// The random choices of one run.
struct Scenario {
    std::mt19937_64 rng;
    explicit Scenario(std::uint64_t seed) : rng(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

    // A value of parameter idx in its range, switches mostly in their usual state.
    double Value(int idx)
    {
        switch (idx) {
        case kRatio: return Uniform(1.0, 10.0);
        case kMakeUp: return Uniform(0.0, 15.0);
        case kRelease: return Uniform(50.0, 2000.0);
        case kAttack: return Uniform(1.5, 100.0);
        case kKnee: return Uniform(0.0, 20.0);
        case kMix: return Uniform(0.0, 100.0);
        case kThreshold: return Uniform(-15.0, 15.0);
        case kBypass: return Chance(0.2) ? 1.0 : 0.0;
        case kExternalSidechain: return Chance(0.3) ? 1.0 : 0.0;
        case kOversample: return Chance(0.5) ? 1.0 : 0.0;
        default: return 0.0;
        }
    }
};

using Vectors = dorvant::FastChain::Vectors;

class FastChainAgainstModel : public ::testing::TestWithParam<Vectors> {
protected:
    void SetUp() override
    {
        if (!dorvant::FastChain::Supports(GetParam())) {
            GTEST_SKIP() << "the processor lacks these vector instructions";
        }
    }

    std::unique_ptr<DORVANT> NewPlug(float sampleRate)
    {
        auto plug = NewInstance();
        plug->SetHost(&host);
        plug->EffectInit(sampleRate);
        plug->fastChain.vectors = GetParam();
        if (standardMath) {
            plug->fastChain.math = dorvant::MathKernels::Standard();
        }
        return plug;
    }

    // Everything the two keep from block to block.
    static void ExpectSameState(const DORVANT& plug, const Chain& model, const std::string& where)
    {
        SCOPED_TRACE(where);
        const compressor& c = plug.comp;
        const Chain::GainComputer& m = model.gainComputer();
        const double compFields[][2] = {
            {c.attackCoef, m.attackCoef}, {c.releaseCoef, m.releaseCoef}, {c.envelope, m.envelope},
            {c.sampleRate, m.sampleRate}, {c.gainReductionDb, m.gainReductionDb}, {c.knee, m.knee},
            {c.ratio, m.ratio}, {c.threshold, m.threshold}, {c.kneeWidth, m.kneeWidth},
            {c.kneeLow, m.kneeLow}, {c.kneeHigh, m.kneeHigh}, {c.slope, m.slope},
        };
        for (std::size_t k = 0; k < std::size(compFields); ++k) {
            EXPECT_TRUE(Same(compFields[k][0], compFields[k][1]))
                << "compressor field " << k << ": " << compFields[k][0] << " vs " << compFields[k][1];
        }
        EXPECT_EQ(c.holdCounter, m.holdCounter);
        EXPECT_EQ(c.holdSamples, m.holdSamples);
        EXPECT_EQ(c.limitFlag, m.limitFlag);

        const OSAA* filters[4] = {&plug.upsampleFilterL, &plug.downsampleFilterL, &plug.upsampleFilterR,
                                  &plug.downsampleFilterR};
        for (int f = 0; f < 4; ++f) {
            const Chain::Filter& mf = model.filterState(f);
            EXPECT_TRUE(Same(filters[f]->offset, mf.offset)) << "filter " << f << " offset";
            for (std::size_t j = 0; j < OSAA::length; ++j) {
                ASSERT_TRUE(Same(filters[f]->delayLine[j], mf.history[j]))
                    << "filter " << f << " history " << j << ": " << filters[f]->delayLine[j] << " vs "
                    << mf.history[j];
            }
        }
        const maxiDelayline* lines[2] = {&plug.dryDelayL, &plug.dryDelayR};
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(lines[ch]->position, model.delayPosition(ch));
            for (int k = 0; k < 64; ++k) {
                ASSERT_TRUE(Same(lines[ch]->history[k], model.delayMemory(ch)[k])) << "delay " << ch << " slot " << k;
            }
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(plug.noise.b0), std::bit_cast<std::uint32_t>(model.noiseState(0)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(plug.noise.b1), std::bit_cast<std::uint32_t>(model.noiseState(1)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(plug.noise.b2), std::bit_cast<std::uint32_t>(model.noiseState(2)));
        EXPECT_TRUE(Same(plug.vu.level, model.needleLevel()));

        const Chain::Work& w = model.work();
        const double work[][2] = {
            {plug.detector, w.detector}, {plug.gainChangeDb, w.gainChangeDb}, {plug.osWorkL, w.osWorkL},
            {plug.osWorkR, w.osWorkR},   {plug.osOutL, w.osOutL},             {plug.osOutR, w.osOutR},
            {plug.wetL, w.wetL},         {plug.wetR, w.wetR},                 {plug.dryL, w.dryL},
            {plug.dryR, w.dryR},         {plug.outL, w.outL},                 {plug.outR, w.outR},
            {plug.meterInput, w.meterInput}, {plug.meterLevel, w.meterLevel},
        };
        for (std::size_t k = 0; k < std::size(work); ++k) {
            EXPECT_TRUE(Same(work[k][0], work[k][1])) << "work value " << k << ": " << work[k][0] << " vs " << work[k][1];
        }
        EXPECT_TRUE(Same(plug.needleValue.load(), model.needleValue()));
        EXPECT_EQ(plug.GetLatency(), model.reportedLatency());
    }

    // One random run: settings, blocks, changes and input all drawn from seed. builtIn: the
    // instance keeps its own generator, seeded from seed and now and then anew between blocks (no
    // changes within blocks then).
    void Run(std::uint64_t seed, bool nonFinite, bool builtIn = false)
    {
        Scenario sc(seed);
        const float rates[] = {44100.0f, 48000.0f, 96000.0f};
        const float rate = rates[sc.Int(0, 2)];
        auto plug = NewPlug(rate);
        std::vector<Change> changes;
        Drawing plugDraws(seed), modelDraws(seed);
        plugDraws.changes = &changes;
        plugDraws.plug = plug.get();
        AdditiveFeedbackGenerator generator;
        const auto generatorSeed = static_cast<std::uint32_t>(seed * 2654435761u);
        if (builtIn) {
            plug->noise.seed(generatorSeed);
            generator.seed(generatorSeed);
            modelDraws.generator = &generator;
        } else {
            plug->noise.setGenerator(&Drawing::Draw, &plugDraws);
        }
        Chain model(static_cast<double>(rate), &Drawing::Draw, &modelDraws);
        modelDraws.changes = &changes;
        modelDraws.model = &model;
        model.reset();

        for (int idx = kRatio; idx <= kOversample; ++idx) {
            HostSet(*plug, idx, sc.Value(idx));
        }
        model.apply(HeldBy(*plug));

        // A signal that compresses: a tone under a swelling envelope, a key of its own.
        int t = 0;
        const double keyLevel = sc.Uniform(0.1, 1.5);
        const double level = sc.Uniform(0.05, 1.2);
        const int blocks = sc.Int(6, 14);
        for (int b = 0; b < blocks; ++b) {
            const int kind = sc.Int(0, 9);
            const int n = kind == 0 ? 0 : kind == 1 ? sc.Int(1, 8) : kind < 5 ? sc.Int(9, 300) : sc.Int(300, 1300);
            Buffers pb(n + 1), mb(n + 1);
            for (int i = 0; i < n; ++i, ++t) {
                const double env = level * (0.55 + 0.45 * std::sin(t * 0.0007 + static_cast<double>(seed)));
                pb.in[0][i] = env * std::sin(t * 0.0613);
                pb.in[1][i] = env * 0.8 * std::sin(t * 0.1371 + 0.4);
                pb.in[2][i] = keyLevel * std::sin(t * 0.021);
            }
            if (nonFinite && n > 0) {
                // A few non-finite or huge values; the detector stays finite unless the key or the
                // main pair that feeds it carries one.
                const double odd[] = {kNaN, kInf, -kInf, 1.5e308, -3e307, 1e200};
                for (int k = sc.Int(0, 3); k > 0; --k) {
                    pb.in[sc.Int(0, 2)][sc.Int(0, n - 1)] = odd[sc.Int(0, 5)];
                }
            }
            for (int c = 0; c < 4; ++c) {
                mb.in[c] = pb.in[c];
            }

            // Changes within the block, at exact draws.
            changes.clear();
            plugDraws.next = modelDraws.next = 0;
            if (n > 0 && sc.Chance(0.4) && !builtIn) {
                for (int k = sc.Int(1, 4); k > 0; --k) {
                    const int idx = sc.Int(kRatio, kOversample);
                    changes.push_back({static_cast<int>(plugDraws.draws) + sc.Int(1, 6 * n), idx, sc.Value(idx), {}});
                }
                std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.draw < b.draw; });
            }

            plug->ProcessBlock(pb.inPtrs, pb.outPtrs, n);
            model.processBlock(mb.inPtrs, mb.outPtrs, n, 2);
            if (!builtIn) {
                ASSERT_EQ(plugDraws.draws, modelDraws.draws);
            }
            const std::string where = "seed " + std::to_string(seed) + " block " + std::to_string(b) +
                                      " frames " + std::to_string(n);
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < n; ++i) {
                    ASSERT_TRUE(Same(pb.out[c][i], mb.out[c][i]))
                        << where << " channel " << c << " frame " << i << ": " << pb.out[c][i] << " vs " << mb.out[c][i];
                }
            }
            ExpectSameState(*plug, model, where);
            if (HasFailure()) {
                return;
            }

            // Between blocks: new settings, a reset, or a direct store of a detector mode other
            // than the main or the side-chain pair.
            if (sc.Chance(0.5)) {
                const int idx = sc.Int(kRatio, kOversample);
                HostSet(*plug, idx, sc.Value(idx));
                model.apply(HeldBy(*plug));
            }
            if (sc.Chance(0.15)) {
                plug->OnReset();
                model.reset();
            }
            if (sc.Chance(0.08)) {
                // The host initialises the instance again at another rate, which resets it.
                const float newRate = rates[sc.Int(0, 2)];
                plug->EffectInit(newRate);
                model.setSampleRate(static_cast<double>(newRate));
                model.reset();
            }
            if (sc.Chance(0.05)) {
                plug->sidechainMode.store(2);
                model.apply(HeldBy(*plug));
            }
            if (builtIn && sc.Chance(0.15)) {
                // The generator seeded anew: the draws made ahead for the next block no longer hold.
                const auto reseed = static_cast<std::uint32_t>(sc.Int(1, 1 << 30));
                plug->noise.seed(reseed);
                generator.seed(reseed);
            }
        }
        if (builtIn) {
            // The generator is left as its own calls leave it: the sequence runs on draw by draw.
            PinkNoise expected = plug->noise;
            expected.setGenerator([](void* g) { return static_cast<AdditiveFeedbackGenerator*>(g)->next(); },
                                  &generator);
            for (int k = 0; k < 40; ++k) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(plug->noise.tick()), std::bit_cast<std::uint32_t>(expected.tick()))
                    << "seed " << seed << " tick " << k;
            }
        }
    }

    dorvant::test::RecordingHost host;
    bool standardMath = false;  // std::log and std::exp in place of the C library's inner functions
};

TEST_P(FastChainAgainstModel, RandomSettingsBlocksAndChangesMatchToTheLastBit)
{
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Run(seed, false);
        if (HasFatalFailure() || HasFailure()) {
            return;
        }
    }
}

TEST_P(FastChainAgainstModel, NonFiniteAndHugeInputMatchToTheLastBit)
{
    for (std::uint64_t seed = 101; seed <= 130; ++seed) {
        Run(seed, true);
        if (HasFatalFailure() || HasFailure()) {
            return;
        }
    }
}

// The instance's own generator, drawn ahead a chunk at a time, against one drawn call by call:
// over many blocks, any draw made or kept wrongly shows in the outputs and the noise filters.
TEST_P(FastChainAgainstModel, BuiltInGeneratorMatchesToTheLastBit)
{
    for (std::uint64_t seed = 201; seed <= 230; ++seed) {
        Run(seed, seed % 3 == 0, true);
        if (HasFatalFailure() || HasFailure()) {
            return;
        }
    }
}

// A fixed case for each hazard of the chunked passes, so a failure names it.
TEST_P(FastChainAgainstModel, MidBlockSwitchesMatchTheModel)
{
    struct Case {
        const char* name;
        int paramIdx;
        double from;
        double to;
        int atFrame;
        int frames;
    };
    const Case cases[] = {
        {"oversample on mid-block", kOversample, 0.0, 1.0, 300, 1000},
        {"oversample off mid-block", kOversample, 1.0, 0.0, 700, 1000},
        {"bypass on mid-block, oversampled", kBypass, 0.0, 1.0, 257, 600},
        {"side-chain on mid-block", kExternalSidechain, 0.0, 1.0, 100, 300},
        {"ratio mid-block", kRatio, 4.0, 9.0, 255, 512},
        {"attack mid-block", kAttack, 10.0, 1.5, 256, 512},
        {"release mid-block", kRelease, 200.0, 50.0, 1, 40},
        {"mix mid-block", kMix, 100.0, 20.0, 80, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plug = NewPlug(48000.0f);
        std::vector<Change> changes{{6 * c.atFrame + 1, c.paramIdx, c.to, {}}};
        Drawing plugDraws(5), modelDraws(5);
        plugDraws.changes = modelDraws.changes = &changes;
        plugDraws.plug = plug.get();
        plug->noise.setGenerator(&Drawing::Draw, &plugDraws);
        Chain model(48000.0, &Drawing::Draw, &modelDraws);
        modelDraws.model = &model;
        model.reset();
        HostSet(*plug, kThreshold, -12.0);
        HostSet(*plug, kKnee, 6.0);
        HostSet(*plug, kOversample, 1.0);  // a warm filter history before the switch
        HostSet(*plug, kExternalSidechain, 0.0);
        model.apply(SettingsOf(*plug));
        Buffers warm(200), warmModel(200);
        dorvant::test::Buffers* both[2] = {&warm, &warmModel};
        for (auto* b : both) {
            for (int i = 0; i < 200; ++i) {
                b->in[0][i] = dorvant::test::TestSignal(0, i);
                b->in[1][i] = dorvant::test::TestSignal(1, i);
            }
        }
        std::vector<Change> none;
        plugDraws.changes = modelDraws.changes = &none;
        plug->ProcessBlock(warm.inPtrs, warm.outPtrs, 200);
        model.processBlock(warmModel.inPtrs, warmModel.outPtrs, 200, 2);

        HostSet(*plug, c.paramIdx, c.from);
        model.apply(SettingsOf(*plug));
        for (auto& ch : changes) {
            ch.draw += static_cast<int>(plugDraws.draws);
        }
        plugDraws.changes = modelDraws.changes = &changes;
        Buffers pb(c.frames), mb(c.frames);
        for (int i = 0; i < c.frames; ++i) {
            for (auto* b : {&pb, &mb}) {
                b->in[0][i] = dorvant::test::TestSignal(0, 200 + i);
                b->in[1][i] = dorvant::test::TestSignal(1, 200 + i);
                b->in[2][i] = 0.7 * std::sin(i * 0.05);
            }
        }
        plug->ProcessBlock(pb.inPtrs, pb.outPtrs, c.frames);
        model.processBlock(mb.inPtrs, mb.outPtrs, c.frames, 2);
        ASSERT_EQ(plugDraws.next, 1u) << "the change was made";
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < c.frames; ++i) {
                ASSERT_TRUE(Same(pb.out[ch][i], mb.out[ch][i])) << "channel " << ch << " frame " << i;
            }
        }
        ExpectSameState(*plug, model, c.name);
    }
}

// Where the C library's inner log and exp cannot be found, std::log and std::exp serve: that path
// matches the plain chain as well.
TEST_P(FastChainAgainstModel, StandardLogAndExpMatchToTheLastBit)
{
    standardMath = true;
    for (std::uint64_t seed = 301; seed <= 308; ++seed) {
        Run(seed, seed % 2 == 0, seed % 3 == 0);
        if (HasFatalFailure() || HasFailure()) {
            return;
        }
    }
}

// A host may hand the same buffers for input and output. Each pass reads a frame's input before
// its output is written, so the results equal those into separate buffers: with and without
// oversampling, with Oversample and Bypass switched within a block (chunks with both kinds of
// frame), on the built-in generator and on scheduled draws.
TEST_P(FastChainAgainstModel, SameBuffersForInputAndOutputGiveTheSameResults)
{
    struct Case {
        const char* name;
        double oversample;
        int paramIdx;  // switched within the second block, or -1
        double to;
        int atFrame;
    };
    const Case cases[] = {
        {"direct", 0.0, -1, 0.0, 0},
        {"oversampled", 1.0, -1, 0.0, 0},
        {"oversample on within the block", 0.0, kOversample, 1.0, 300},
        {"oversample off within the block", 1.0, kOversample, 0.0, 600},
        {"bypass on within the block", 1.0, kBypass, 1.0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inPlace = NewPlug(48000.0f);
        auto separate = NewPlug(48000.0f);
        std::vector<Change> changesA, changesB;
        Drawing drawsA(9), drawsB(9);
        drawsA.changes = &changesA;
        drawsB.changes = &changesB;
        drawsA.plug = inPlace.get();
        drawsB.plug = separate.get();
        const bool scheduled = c.paramIdx >= 0;
        if (scheduled) {
            inPlace->noise.setGenerator(&Drawing::Draw, &drawsA);
            separate->noise.setGenerator(&Drawing::Draw, &drawsB);
        } else {
            inPlace->noise.seed(77);
            separate->noise.seed(77);
        }
        for (DORVANT* p : {inPlace.get(), separate.get()}) {
            HostSet(*p, kThreshold, -10.0);
            HostSet(*p, kRatio, 5.0);
            HostSet(*p, kMix, 70.0);
            HostSet(*p, kOversample, c.oversample);
        }
        for (int block = 0; block < 3; ++block) {
            const int n = block == 1 ? 1100 : 257;
            if (block == 1 && scheduled) {
                changesA = {{static_cast<int>(drawsA.draws) + 6 * c.atFrame + 1, c.paramIdx, c.to, {}}};
                changesB = {{static_cast<int>(drawsB.draws) + 6 * c.atFrame + 1, c.paramIdx, c.to, {}}};
                drawsA.next = drawsB.next = 0;
            }
            Buffers a(n), b(n);
            for (int i = 0; i < n; ++i) {
                for (Buffers* buf : {&a, &b}) {
                    buf->in[0][i] = dorvant::test::TestSignal(0, block * 2000 + i);
                    buf->in[1][i] = dorvant::test::TestSignal(1, block * 2000 + i);
                }
            }
            double* same[2] = {a.inPtrs[0], a.inPtrs[1]};
            inPlace->ProcessBlock(a.inPtrs, same, n);
            separate->ProcessBlock(b.inPtrs, b.outPtrs, n);
            for (int ch = 0; ch < 2; ++ch) {
                for (int i = 0; i < n; ++i) {
                    ASSERT_TRUE(Same(a.in[ch][i], b.out[ch][i]))
                        << "block " << block << " channel " << ch << " frame " << i;
                }
            }
        }
    }
}

// The C library's inner log and exp give std::log's and std::exp's bits: over every binade the
// gain computer can meet, and the values that take their special paths.
TEST(MathKernels, InnerFunctionsGiveTheStandardBits)
{
    const dorvant::MathKernels direct = dorvant::MathKernels::Resolve();
    if (!direct.direct) {
        GTEST_SKIP() << "this C library's inner log and exp are not reachable; std::log and std::exp serve";
    }
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    std::uniform_int_distribution<int> binade(-1074, 1023);
    std::uniform_real_distribution<double> exponent(-760.0, 720.0);
    std::vector<double> logs, exps;
    for (int k = 0; k < 200000; ++k) {
        logs.push_back(std::ldexp(unit(rng), binade(rng)));
        exps.push_back(exponent(rng));
    }
    // Near 1, where log takes its other path, and the gain's own range of exponents.
    for (int k = 0; k < 20000; ++k) {
        logs.push_back(1.0 + (unit(rng) - 1.5) * 0.2);
        exps.push_back(-(unit(rng) - 1.0) * 10.0);
    }
    const double specials[] = {0.0, -0.0, kInf, -kInf, kNaN, -1.0, 4.9e-324, 1.0, 709.782712893384, -745.1332191019412};
    for (const double x : specials) {
        logs.push_back(x);
        exps.push_back(x);
    }
    for (const double x : logs) {
        ASSERT_TRUE(Same(direct.log(x), std::log(x))) << "log " << x;
    }
    for (const double x : exps) {
        ASSERT_TRUE(Same(direct.exp(x), std::exp(x))) << "exp " << x;
    }
}

std::string PathName(const ::testing::TestParamInfo<Vectors>& info)
{
    switch (info.param) {
    case Vectors::avx512: return "Avx512";
    case Vectors::avx2: return "Avx2";
    default: return "Baseline";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FastChainAgainstModel,
                         ::testing::Values(Vectors::baseline, Vectors::avx2, Vectors::avx512), PathName);

} // namespace
