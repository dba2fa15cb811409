// DORVANT's block processing: a stereo instance at 48000 Hz in 512-frame blocks under moderate
// compression (Ratio 4, Threshold 0 on its -15..15 scale, that is -25 dB, a -6 dBFS signal).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "DORVANT.h"

namespace {

constexpr int kFrames = 512;
constexpr double kSampleRate = 48000.0;

void SetParam(DORVANT& plug, int idx, double value)
{
    plug.UpdateParameterNormalizedValue(plug.GetParamHostID(idx), plug.GetParam(idx)->ToNormalized(value));
}

void ProcessBlock(benchmark::State& state)
{
    std::unique_ptr<DORVANT> plug(static_cast<DORVANT*>(MakePlug(iplug::InstanceInfo{})));
    plug->EffectInit(static_cast<float>(kSampleRate));
    SetParam(*plug, kRatio, 4.0);
    SetParam(*plug, kThreshold, 0.0);
    SetParam(*plug, kOversample, state.range(0) != 0 ? 1.0 : 0.0);

    // A 997 Hz tone at -6 dBFS on both channels, one block repeated.
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    std::vector<double> in[4], out[2];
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
    double* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    double* outs[2] = {out[0].data(), out[1].data()};

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        plug->ProcessBlock(ins, outs, kFrames);
        benchmark::DoNotOptimize(outs[0][kFrames - 1]);
        benchmark::ClobberMemory();
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["ns_per_frame"] = seconds * 1e9 / frames;
    // Seconds of audio per second of processing.
    state.counters["realtime_factor"] = frames / kSampleRate / seconds;
    state.counters["gain_reduction_db"] = plug->gainChangeDb;
}

} // namespace

BENCHMARK(ProcessBlock)->ArgName("oversample")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
