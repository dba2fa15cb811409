#pragma once

namespace dorvant {

// The C library's natural logarithm and exponential for the block processing. glibc's exported
// log and exp are wrappers that only set errno around the functions that compute the value; the
// processing reaches those functions directly, which saves a call per sample and gives the same
// bits (the wrappers return the inner result unchanged). Where they cannot be found, or do not
// agree with std::log and std::exp on a set of probes, std::log and std::exp serve.
struct MathKernels {
    using Function = double (*)(double);
    Function log;
    Function exp;
    bool direct;  // the functions behind the wrappers are used

    // Main thread (it may load symbols): the fastest functions that give std::log's and std::exp's bits.
    static MathKernels Resolve() noexcept;
    // std::log and std::exp themselves.
    static MathKernels Standard() noexcept;
};

} // namespace dorvant
