#pragma once

#include <cstddef>
#include <cstring>

// 129-tap linear-phase half-band low-pass FIR (every second tap zero, centre 0.5).
// Delay: 64 samples at the rate it runs. A tiny offset of alternating sign rides on
// every stored input and is taken off the output, so the history never holds subnormals.
class OSAA {
public:
    static constexpr std::size_t length = 129;     // taps, and history values
    static constexpr std::size_t storedTaps = 65;  // symmetric: tap j is taps[min(j, 128 - j)]

    static constexpr double taps[storedTaps] = {
        0.0, -0.000005, 0.0, 0.000012, 0.0, -0.000025, 0.0, 0.000045,
        0.0, -0.000075, 0.0, 0.000118, 0.0, -0.000180, 0.0, 0.000264,
        0.0, -0.000377, 0.0, 0.000524, 0.0, -0.000713, 0.0, 0.000954,
        0.0, -0.001255, 0.0, 0.001627, 0.0, -0.002082, 0.0, 0.002635,
        0.0, -0.003301, 0.0, 0.004099, 0.0, -0.005051, 0.0, 0.006187,
        0.0, -0.007542, 0.0, 0.009163, 0.0, -0.011119, 0.0, 0.013505,
        0.0, -0.016470, 0.0, 0.020254, 0.0, -0.025272, 0.0, 0.032309,
        0.0, -0.043056, 0.0, 0.061915, 0.0, -0.105047, 0.0, 0.317956,
        0.5,
    };

    // Read-only view of the input history, newest first (j below 129): [0] is this call's
    // input plus this call's offset, [128] the input of 128 calls earlier plus that call's
    // offset. No value moves per call: a ring stored twice over keeps the 129-value window
    // contiguous, and a reversed copy lines up the partner of every pair beside it.
    class History {
    public:
        double operator[](std::size_t j) const noexcept { return forward[head + j]; }
        static constexpr std::size_t size() noexcept { return length; }

    private:
        friend class OSAA;
        double forward[2 * length] = {};   // forward[i] == forward[i + 129], i below 129
        double reversed[2 * length] = {};  // reversed[257 - i] == forward[i]
        std::size_t head = 0;              // index of the newest value in forward
    };

    // Read-only view of the tap table in use: zero in a new or cleared filter, the taps
    // from the first call on. Every call would refill the same constants, so they are
    // loaded once and the arithmetic reads the constant table.
    class Coefficients {
    public:
        double operator[](std::size_t k) const noexcept { return loaded ? taps[k] : 0.0; }
        static constexpr std::size_t size() noexcept { return storedTaps; }

    private:
        friend class OSAA;
        bool loaded = false;
    };

    double offset = 1e-15;  // flips sign on every call before use; magnitude never changes
    History delayLine;
    Coefficients coefficients;

    // Real-time thread: one sample in, one sample out.
    double process(double x) noexcept
    {
        offset = -offset;
        coefficients.loaded = true;

        const std::size_t head = delayLine.head == 0 ? length - 1 : delayLine.head - 1;
        delayLine.head = head;
        const double u = x + offset;
        delayLine.forward[head] = u;
        delayLine.forward[head + length] = u;
        delayLine.reversed[2 * length - 1 - head] = u;
        delayLine.reversed[length - 1 - head] = u;
        const double* w = delayLine.forward + head;           // w[j]: history j
        const double* r = delayLine.reversed + length - head;  // r[j] == w[128 - j]

        // The sum runs from the outermost pair inwards and ends with the centre term.
        // Every product of a zero tap is +-0, or NaN when its pair is not finite. Adding
        // one changes a running sum by nothing but the sign of a zero, which the final
        // subtraction of the non-zero offset erases, and a NaN spoils the sum wherever it
        // joins. So those 32 products, all formed, are gathered on side sums that ride in
        // with the centre term, and the serial chain carries only the non-zero taps in
        // their order: the result is the same bit for bit, on a chain of half the length.
        //
        // Pair k and pair k + 1 (k odd) are formed side by side: the low lane holds the
        // chain's product, the high lane a zero tap's.
        Lanes zeroA = {0.0, 0.0};
        Lanes zeroB = {0.0, 0.0};
        const Lanes first = pairProducts(w, r, 1);
        double acc = first[0];
        zeroA = zeroA + first;
        for (std::size_t k = 3; k < 61; k += 4) {
            const Lanes p = pairProducts(w, r, k);
            acc = acc + p[0];
            zeroB = zeroB + p;
            const Lanes q = pairProducts(w, r, k + 2);
            acc = acc + q[0];
            zeroA = zeroA + q;
        }
        acc = acc + (w[63] + w[65]) * taps[63];
        const double zeroSum = ((w[0] + w[128]) * taps[0] + zeroA[1]) + zeroB[1];
        acc = acc + (w[64] * taps[64] + zeroSum);
        return acc - offset;
    }

    // The state a run of at least one call leaves: newestFirst[j] (j below 129) the value that
    // call stored j calls back, input plus offset; lastOffset the offset of the last call. Lets a
    // block of calls computed elsewhere hand its state over without replaying them.
    void restore(const double* newestFirst, double lastOffset) noexcept
    {
        for (std::size_t j = 0; j < length; ++j) {
            const double v = newestFirst[j];
            delayLine.forward[j] = v;
            delayLine.forward[j + length] = v;
            delayLine.reversed[2 * length - 1 - j] = v;
            delayLine.reversed[length - 1 - j] = v;
        }
        delayLine.head = 0;
        offset = lastOffset;
        coefficients.loaded = true;
    }

    // History and taps to zero; the offset keeps its sign, so the alternation continues.
    void clear() noexcept
    {
        delayLine = History{};
        coefficients = Coefficients{};
    }

private:
    // Two doubles in one register; each lane rounds exactly as a scalar operation does.
    typedef double Lanes __attribute__((vector_size(16)));

    static Lanes load(const double* p) noexcept
    {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // ((w[k] + w[128 - k]) * taps[k], (w[k + 1] + w[127 - k]) * taps[k + 1])
    static Lanes pairProducts(const double* w, const double* r, std::size_t k) noexcept
    {
        return (load(w + k) + load(r + k)) * load(taps + k);
    }
};
