#pragma once

#include <cstdint>

#include "dsp/PinkNoise.h"
#include "MathKernels.h"

namespace dorvant {

// Fixed-size working memory and caches of DORVANT::ProcessBlock (DORVANT_Process.cpp), which
// processes a block in chunks of at most kChunk frames, each in passes. Nothing here is state that
// another part of the plug-in reads: after every chunk the units and work values of DORVANT hold
// exactly what the per-sample chain leaves in them.
struct FastChain {
    static constexpr int kChunk = 512;  // frames per chunk
    // Half-band history per polyphase stream: the 129-tap window spans 64 earlier frames.
    static constexpr int kHistory = 64;
    static constexpr int kStream = kHistory + kChunk;

    // The widest vectors the half-band filters may use: two doubles (the x86-64 baseline), four
    // (AVX2) or eight (AVX-512F). Read once per block on the real-time thread. Set at
    // construction from the processor and the system; tests and benchmarks lower it to run the
    // narrower paths.
    enum class Vectors { baseline, avx2, avx512 };
    Vectors vectors = Widest();

    // The log and exp of the gain computation, resolved at construction (main thread).
    MathKernels math = MathKernels::Resolve();

    // The attack and release coefficients of the last parameter values and compressor rate,
    // keyed on their bit patterns, so a cached value is the one pow would give.
    struct PowCache {
        std::uint64_t msBits = 0;
        std::uint64_t rateBits = 0;
        double coef = 0.0;
        bool valid = false;
    };
    PowCache attack;
    PowCache release;

    // The detector noise's uniform draws for the chunk, made ahead from the built-in generator:
    // its 31-word lag window followed by every draw a chunk can take (six per frame), and the
    // draws as the noise filters take them, in single precision. Two buffers: one serves the
    // chunk, and while its gains form, the next chunk's draws are made into the other from the
    // window the chunk leaves (the draws depend on nothing else). `ahead` counts them; the next
    // chunk takes them if the generator's window is still that one.
    static constexpr int kLag = AdditiveFeedbackGenerator::degree;
    static constexpr int kDraws = 6 * kChunk;
    // The words begin one place in, so that those behind the draws start on a cache line and so do
    // the draws: the vector stores that form them then never straddle two lines.
    static constexpr int kWordRow = (1 + kLag + kDraws + 15) / 16 * 16;
    static constexpr int kDrawRow = (kDraws + 1 + 15) / 16 * 16;
    alignas(64) std::uint32_t wordStore[2][kWordRow];
    alignas(64) float drawStore[2][kDrawRow];
    int current = 0;
    int ahead = 0;
    std::uint32_t* drawWords(int buffer) noexcept { return wordStore[buffer] + 1; }
    std::uint32_t* drawWords() noexcept { return drawWords(current); }
    float* draws(int buffer) noexcept { return drawStore[buffer]; }
    float* draws() noexcept { return draws(current); }

    // Per-frame values of the chunk, read or computed once.
    double envelope[kChunk];  // the gain computer's envelope after each frame's step
    double gain[kChunk];      // linear gain g of each frame
    double makeup[kChunk];
    double mix[kChunk];
    std::int32_t oversample[kChunk];  // oversampleFactor as read for the frame
    std::int32_t bypass[kChunk];      // bypass as read for the frame
    std::int32_t mode[kChunk];        // sidechainMode as read for the frame
    double attackMs[kChunk];          // attack, release and ratio as read for the frame
    double releaseMs[kChunk];
    double ratio[kChunk];

    // Runs of frames that share one gain curve (the refresh changes it between frames).
    struct Curve {
        int start;  // first frame of the run
        double threshold;
        double kneeWidth;
        double kneeLow;
        double kneeHigh;
        double slope;  // 1 - 1/ratio, or 1 in limit mode
    };
    Curve curves[kChunk + 1];

    // Oversampled frames of the chunk, in order: their frame index, and per channel the streams
    // of the two half-band filters split by sub-sample (first sub-sample: the host sample; second:
    // the stuffed zero), each value the filter's stored input (sample plus offset). Index
    // kHistory + p is oversampled frame p; the kHistory values before it come from the filter.
    int osFrame[kChunk];
    double osGain[kChunk];  // their gains, gathered when not every frame of the chunk is oversampled
    double upFirst[2][kStream];
    double upSecond[2][kStream];
    double downFirst[2][kStream];
    double downSecond[2][kStream];
    double upOutFirst[2][kChunk];   // the upsampling filter's two outputs per oversampled frame
    double upOutSecond[2][kChunk];
    double downIn[2][2][kChunk];    // [channel][sub-sample]: the downsampling filter's inputs
    double osOut[2][kChunk];        // the downsampling filter's first output
    double dry[2][kChunk];          // the oversampled frames' inputs, then their delayed dry samples

    // Any thread: the processor has the instructions of v and the system keeps their registers.
    static bool Supports(Vectors v) noexcept;
    static Vectors Widest() noexcept
    {
        return Supports(Vectors::avx512) ? Vectors::avx512 : Supports(Vectors::avx2) ? Vectors::avx2
                                                                                     : Vectors::baseline;
    }
};

} // namespace dorvant
