/*
 * Times the per-sample DSP classes one call at a time with Google Benchmark. Each benchmark builds
 * its own object and passes every result to DoNotOptimize, so the compiler cannot drop the call
 * being measured. Those that take an input step through one shared table, which they fetch before
 * the timed loop so that filling it is not counted.
 */
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/OSAA.h"
#include "dsp/PinkNoise.h"
#include "dsp/VUClass.h"
#include "dsp/compressor.h"
#include "dsp/maxiDelayline.h"
#include "tests/support/OSAAReference.h"

namespace {

// A power-of-two table of audio-like samples, cycled so the inputs are not constant.
const std::vector<double>& signal()
{
    static const std::vector<double> samples = [] {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        std::vector<double> v(4096);
        for (double& x : v) {
            x = uniform(rng);
        }
        return v;
    }();
    return samples;
}

// Table size minus one: index 4095 steps to 4096 & 4095 = 0. It has to change together with the
// 4096 in signal().
constexpr std::size_t mask = 4095;

void CompressorProcessStereo(benchmark::State& state)
{
    compressor c;
    c.init(10.0, 100.0, 0.0, 48000.0);
    c.ratio = 4.0;
    c.threshold = -20.0;
    c.knee = 0.5;
    // Must follow the three assignments above, since it derives the knee from them: the width is
    // 20 * 0.5 = 10 dB, so the edges lie at -25 and -15 dB.
    c.setKneeGeometry();
    const std::vector<double>& x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.processStereo(x[i], x[i]));
        i = (i + 1) & mask;
    }
}
BENCHMARK(CompressorProcessStereo);

template <class Filter>
void FilterProcess(benchmark::State& state)
{
    Filter f;
    const std::vector<double>& x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.process(x[i]));
        i = (i + 1) & mask;
    }
}
// The plain moving-array form is the baseline for the ring-buffer filter.
BENCHMARK(FilterProcess<OSAAReference>)->Name("OSAAReference_process");
BENCHMARK(FilterProcess<OSAA>)->Name("OSAA_process");

void DelaylineDl(benchmark::State& state)
{
    // The object holds 44100 doubles, about 350 kB, so it lives on the heap rather than the stack.
    auto line = std::make_unique<maxiDelayline>();
    const std::vector<double>& x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(line->dl(x[i], 64));
        i = (i + 1) & mask;
    }
}
BENCHMARK(DelaylineDl);

void PinkNoiseTick(benchmark::State& state)
{
    PinkNoise noise;
    // Replaces the time-based seed set by the constructor, so each run draws the same sequence.
    noise.seed(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise.tick());
    }
}
BENCHMARK(PinkNoiseTick);

void VUClassProcess(benchmark::State& state)
{
    VUClass vu;
    const std::vector<double>& x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        // The rate stays constant, so the exponential is computed on the first call only and the
        // loop times the cached path.
        benchmark::DoNotOptimize(vu.Process(x[i], 44100.0));
        i = (i + 1) & mask;
    }
}
BENCHMARK(VUClassProcess);

}  // namespace
