// DORVANT's block processing: a stereo instance at 48000 Hz in 512-frame blocks under moderate
// compression (Ratio 4, Threshold 0 on its -15..15 scale, that is -25 dB, a -6 dBFS signal).
// ProcessBlock is the plug-in; ProcessBlockReference is the same chain written plainly, sample by
// sample (tests/support/reference_chain.h), run in the same process so that their ratio holds on a
// noisy machine. ProcessBlockBaseline is the plug-in held to its x86-64 baseline path.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <numbers>
#include <vector>

#include "DORVANT.h"
#include "reference_chain.h"

namespace {

constexpr int kFrames = 512;
constexpr double kSampleRate = 48000.0;

void SetParam(DORVANT& plug, int idx, double value)
{
    plug.UpdateParameterNormalizedValue(plug.GetParamHostID(idx), plug.GetParam(idx)->ToNormalized(value));
}

// A 997 Hz tone at -6 dBFS on both channels, one block repeated; silent side-chain.
struct Signal {
    Signal()
    {
        const double amplitude = std::pow(10.0, -6.0 / 20.0);
        for (auto& c : in) {
            c.assign(kFrames, 0.0);
        }
        for (auto& c : out) {
            c.assign(kFrames, 0.0);
        }
        for (int i = 0; i < kFrames; ++i) {
            in[0][i] = amplitude * std::sin(2.0 * std::numbers::pi * 997.0 * i / kSampleRate);
            in[1][i] = in[0][i];
        }
        for (int c = 0; c < 4; ++c) {
            ins[c] = in[c].data();
        }
        for (int c = 0; c < 2; ++c) {
            outs[c] = out[c].data();
        }
    }
    std::vector<double> in[4], out[2];
    double* ins[4];
    double* outs[2];
};

// Times `block` and reports frames per second (items_per_second) and the real-time factor.
template <class Block>
void Run(benchmark::State& state, Signal& signal, Block block, double (*gainDb)(void*), void* context)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(signal.outs[0][kFrames - 1]);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["ns_per_frame"] = seconds * 1e9 / frames;
    // Seconds of audio per second of processing.
    state.counters["realtime_factor"] = frames / kSampleRate / seconds;
    state.counters["gain_reduction_db"] = gainDb(context);
}

void PluginCase(benchmark::State& state, bool baseline)
{
    std::unique_ptr<DORVANT> plug(static_cast<DORVANT*>(MakePlug(iplug::InstanceInfo{})));
    plug->EffectInit(static_cast<float>(kSampleRate));
    SetParam(*plug, kRatio, 4.0);
    SetParam(*plug, kThreshold, 0.0);
    SetParam(*plug, kOversample, state.range(0) != 0 ? 1.0 : 0.0);
    if (baseline) {
        plug->fastChain.vectors = dorvant::FastChain::Vectors::baseline;
    }
    Signal signal;
    Run(
        state, signal, [&] { plug->ProcessBlock(signal.ins, signal.outs, kFrames); },
        [](void* p) { return static_cast<DORVANT*>(p)->gainChangeDb; }, plug.get());
}

void ProcessBlock(benchmark::State& state)
{
    PluginCase(state, false);
}

void ProcessBlockBaseline(benchmark::State& state)
{
    PluginCase(state, true);
}

// The plug-in's own generator, drawn directly, as the plug-in's noise source does.
struct GeneratorDraw {
    AdditiveFeedbackGenerator* generator;
    std::uint32_t operator()() const { return generator->next(); }
};

void ProcessBlockReference(benchmark::State& state)
{
    AdditiveFeedbackGenerator generator;
    generator.seed(static_cast<std::uint32_t>(std::time(nullptr)));
    using Reference = dorvant::reference::BasicChain<GeneratorDraw>;
    auto ref = std::make_unique<Reference>(kSampleRate, GeneratorDraw{&generator});
    dorvant::reference::Settings settings;
    settings.ratio = 4.0;
    settings.threshold = 0.0;
    settings.oversample = state.range(0) != 0 ? 1.0 : 0.0;
    ref->apply(settings);
    ref->reset();
    Signal signal;
    Run(
        state, signal, [&] { ref->processBlock(signal.ins, signal.outs, kFrames, 2); },
        [](void* p) { return static_cast<Reference*>(p)->work().gainChangeDb; }, ref.get());
}

} // namespace

BENCHMARK(ProcessBlock)->ArgName("oversample")->Arg(0)->Arg(1);
BENCHMARK(ProcessBlockReference)->ArgName("oversample")->Arg(0)->Arg(1);
BENCHMARK(ProcessBlockBaseline)->ArgName("oversample")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
