#pragma once

// Many outputs of a half-band filter (dsp/OSAA.h) at once, each bit for bit what OSAA::process
// returns. A filter fed one frame at a time as two sub-samples is split into two polyphase streams:
// first[q] and second[q] hold the values stored for the first and the second call of frame q. For
// the output of either call, the 32 odd non-zero taps meet values of one stream only and the centre
// tap a value of the other.
//
// The 32 zero-tap products are left out. Each is (a + b) * 0: a zero of either sign while a + b is
// finite. Adding a signed zero to a running sum changes at most the sign of a zero sum, and the
// final subtraction of the non-zero offset erases that sign, so the result is the same bit for bit
// as long as every zero-tap pair sum is finite. Callers check that (every value of magnitude at
// most 2^1022) and recompute the outputs whose window holds anything else with FullSum, which
// forms all 65 products in order: a NaN or an infinity there spoils the output as it does in OSAA.
//
// Lanes run over consecutive outputs; every lane forms its own sum in the filter's order.

#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/OSAA.h"

namespace dorvant::halfband {

// Magnitude bound under which two values always add to a finite sum.
inline bool Safe(double v) noexcept
{
    return std::fabs(v) <= 0x1p1022;
}

// Integer lanes as wide as a vector of doubles.
template <std::size_t Bytes>
struct IntLanes;
template <>
struct IntLanes<16> {
    typedef long long type __attribute__((vector_size(16)));
};
template <>
struct IntLanes<32> {
    typedef long long type __attribute__((vector_size(32)));
};
template <>
struct IntLanes<64> {
    typedef long long type __attribute__((vector_size(64)));
};

// True when every one of v[0 .. count) is Safe: the magnitude's bit pattern, read as an integer,
// orders the finite values, the infinities and the NaNs.
template <class V>
[[gnu::always_inline]] inline bool AllSafe(const double* v, int count) noexcept
{
    using Bits = typename IntLanes<sizeof(V)>::type;
    constexpr int W = static_cast<int>(sizeof(V) / sizeof(double));
    constexpr long long kMagnitude = 0x7FFFFFFFFFFFFFFFll;
    constexpr long long kBound = 0x7FD0000000000000ll;  // 2^1022
    Bits bad = {};
    int i = 0;
    for (; i + W <= count; i += W) {
        Bits b;
        std::memcpy(&b, v + i, sizeof b);
        bad |= (b & kMagnitude) > kBound;
    }
    long long any = 0;
    for (int k = 0; k < W; ++k) {
        any |= bad[k];
    }
    for (; i < count; ++i) {
        any |= Safe(v[i]) ? 0 : 1;
    }
    return any == 0;
}

// Vectors pass by reference only: wide vectors as values would change the calling convention
// between the baseline and the AVX2 code.
template <class V>
[[gnu::always_inline]] inline void LoadTo(V& v, const double* p) noexcept
{
    std::memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void StoreFrom(double* p, const V& v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void SplatTo(V& v, double x) noexcept
{
    for (std::size_t i = 0; i < sizeof(V) / sizeof(double); ++i) {
        v[i] = x;
    }
}

// acc = acc + (a[-r] + a[-63 + r]) * tap, lane by lane.
template <class V>
[[gnu::always_inline]] inline void AddPair(V& acc, const double* a, int r, const V& tap) noexcept
{
    V newer, older;
    LoadTo(newer, a - r);
    LoadTo(older, a - 63 + r);
    acc = acc + (newer + older) * tap;
}

// acc = (a[0] + a[-63]) * tap: the first term of the chain.
template <class V>
[[gnu::always_inline]] inline void FirstPair(V& acc, const double* a, const V& tap) noexcept
{
    V newer, older;
    LoadTo(newer, a);
    LoadTo(older, a - 63);
    acc = (newer + older) * tap;
}

// y = (acc + centre * half) - offset.
template <class V>
[[gnu::always_inline]] inline void Finish(double* y, V& acc, const double* centre, const V& half, const V& offset) noexcept
{
    V c;
    LoadTo(c, centre);
    acc = acc + c * half;
    const V out = acc - offset;
    StoreFrom(y, out);
}

// y[p] = (sum over r = 0..31 of (a[p - r] + a[p - 63 + r]) * taps[2r + 1], in increasing r)
//        + centre[p] * 0.5, then minus offset; for p in [0, n). a[p - r] is the newer value of
// pair r. a[p - 63] and centre[p] must be readable for every p.
template <class V, int Groups>
[[gnu::always_inline]] inline void OddTapChain(const double* a, const double* centre, double offset,
                                               double* y, int n) noexcept
{
    constexpr int W = static_cast<int>(sizeof(V) / sizeof(double));
    const double* taps = OSAA::taps;
    V tap[32];
    for (int r = 0; r < 32; ++r) {
        SplatTo(tap[r], taps[2 * r + 1]);
    }
    V half, o;
    SplatTo(half, taps[64]);
    SplatTo(o, offset);
    int p = 0;
    for (; p + Groups * W <= n; p += Groups * W) {
        V acc[Groups];
        for (int g = 0; g < Groups; ++g) {
            FirstPair(acc[g], a + p + g * W, tap[0]);
        }
        for (int r = 1; r < 32; ++r) {
            for (int g = 0; g < Groups; ++g) {
                AddPair(acc[g], a + p + g * W, r, tap[r]);
            }
        }
        for (int g = 0; g < Groups; ++g) {
            Finish(y + p + g * W, acc[g], centre + p + g * W, half, o);
        }
    }
    for (; p + W <= n; p += W) {
        V acc;
        FirstPair(acc, a + p, tap[0]);
        for (int r = 1; r < 32; ++r) {
            AddPair(acc, a + p, r, tap[r]);
        }
        Finish(y + p, acc, centre + p, half, o);
    }
    for (; p < n; ++p) {
        const double* at = a + p;
        double acc = (at[0] + at[-63]) * taps[1];
        for (int r = 1; r < 32; ++r) {
            acc = acc + (at[-r] + at[-63 + r]) * taps[2 * r + 1];
        }
        acc = acc + centre[p] * taps[64];
        y[p] = acc - offset;
    }
}

// The odd-tap chain of a stream whose 64 values in the window are all the same value c.
inline double ConstantChain(double c) noexcept
{
    double acc = (c + c) * OSAA::taps[1];
    for (int r = 1; r < 32; ++r) {
        acc = acc + (c + c) * OSAA::taps[2 * r + 1];
    }
    return acc;
}

// The output of one call as OSAA::process forms it, all 65 products in order. window(j) is the
// stored value j calls back (0: this call's).
template <class Window>
double FullSum(Window window, double offset) noexcept
{
    const double* c = OSAA::taps;
    double acc = (window(0) + window(128)) * c[0];
    for (int k = 1; k <= 63; ++k) {
        acc = acc + (window(k) + window(128 - k)) * c[k];
    }
    acc = acc + window(64) * c[64];
    return acc - offset;
}

// Output of the first call of frame p: first[p] is that call's value.
inline double FullSumFirst(const double* first, const double* second, int p, double offset) noexcept
{
    return FullSum([&](int j) { return j % 2 == 0 ? first[p - j / 2] : second[p - (j + 1) / 2]; }, offset);
}

// Output of the second call of frame p: second[p] is that call's value.
inline double FullSumSecond(const double* first, const double* second, int p, double offset) noexcept
{
    return FullSum([&](int j) { return j % 2 == 0 ? second[p - j / 2] : first[p - (j - 1) / 2]; }, offset);
}

// Recomputes, with full, the outputs y[p] (p in [0, n)) whose zero-tap window zero[p - 64 .. p]
// holds a value that is not Safe. zero[-64] must be readable.
template <class Full>
void RepairUnsafe(const double* zero, double* y, int n, Full full) noexcept
{
    int last = -65;  // last unsafe index seen, relative to output 0
    for (int q = -64; q < 0; ++q) {
        if (!Safe(zero[q])) {
            last = q;
        }
    }
    for (int p = 0; p < n; ++p) {
        if (!Safe(zero[p])) {
            last = p;
        }
        if (last >= p - 64) {
            y[p] = full(p);
        }
    }
}

} // namespace dorvant::halfband
