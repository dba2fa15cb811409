#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include <immintrin.h>

#include "DORVANT.h"
#include "HalfbandKernels.h"

// The block is processed in chunks of frames, each in passes that give every output and every
// stored value the same bits as the per-sample chain computes them:
//  1. per frame: the parameter reads, the noise draws and the detector, the envelope step and the
//     refresh of the gain computer's fields (the serial part). A chunk whose attack, release,
//     ratio and detector pair stay as the gain computer holds them (the usual case) runs a lean
//     loop with all of those in registers; any other chunk the general one;
//  2. the level of every frame, then its curve and gain, with the needle ballistics beside them,
//     and the outputs of the frames without oversampling;
//  3. the half-band filters of the oversampled frames, many outputs at once (their inputs depend
//     on the gains only), the dry delays, and those frames' outputs.
// Each cached parameter is read as often as in the per-sample chain; only the work that uses the
// values comes later. The built-in generator's draws for a chunk are made ahead of pass 1 (they
// depend on nothing but its state); a draw function set in its place is called at its place in the
// chain, between the same reads as there. The passes are compiled twice: for the x86-64 baseline
// and, chosen at run time, for processors with AVX2.

namespace {

using dorvant::FastChain;
namespace hb = dorvant::halfband;

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kDryDelay = 64;                    // host samples: two half-band filters in cascade at 2x
constexpr double kDbPerNeper = 8.685889638065037;  // 20 / ln 10
constexpr double kNepersPerDb = 0.1151292546497;   // ln 10 / 20
constexpr int kHistory = FastChain::kHistory;

std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

// The gain computer's curve fields while pass 1 runs.
struct Curve {
    double ratio;
    double threshold;
    double knee;
    double kneeWidth;
    double kneeLow;
    double kneeHigh;
    std::int32_t limitFlag;
    double ratioSlope;  // 1 - 1/ratio, the gain computer's slope for this ratio
};

// What pass 1 leaves for pass 2.
struct Refreshed {
    int taken = -1;               // draws the chunk took from the built-in generator's buffer, or -1
    int curves = 0;               // runs recorded in FastChain::curves
    bool geometryAtLast = false;  // the last frame's refresh recomputed the knee geometry
    double geometrySlope = 0.0;   // the slope that recomputation stored
};

// The refresh's ratio, threshold and knee checks found something to do (rare: a parameter
// changed, or the first frame after a reset).
[[gnu::noinline]] void RefreshCurve(Curve& c, double r, double thresholdDb, double kneeFactor, int frame, int n,
                                    FastChain& s, Refreshed& out)
{
    bool geometry = false;
    if (c.ratio != r) {
        c.ratio = r;
        c.ratioSlope = 1.0 - 1.0 / c.ratio;
        geometry = true;
    }
    if (c.threshold != thresholdDb) {
        c.threshold = thresholdDb;
        geometry = true;
    }
    if (c.knee != kneeFactor) {
        c.knee = kneeFactor;
        geometry = true;
    }
    const std::int32_t limitBefore = c.limitFlag;
    if (geometry) {
        // Every recomputation sets all four from the current values: the last one stands.
        c.kneeWidth = (-c.threshold) * c.knee;
        c.kneeLow = c.threshold - c.kneeWidth * 0.5;
        c.kneeHigh = c.kneeWidth * 0.5 + c.threshold;
        out.geometrySlope = limitBefore != 0 ? 1.0 : c.ratioSlope;
    }
    c.limitFlag = 0;
    out.geometryAtLast = geometry;
    if ((geometry || limitBefore != 0) && frame + 1 < n) {
        s.curves[out.curves++] = {frame + 1, c.threshold, c.kneeWidth, c.kneeLow, c.kneeHigh, c.ratioSlope};
    }
}

// Makes every draw the chunk can take, as floats, from the built-in generator. The generator's
// words follow w[n] = w[n - 31] + w[n - 3] (modulo 2^32); unrolled, w[n] = w[n - 31] + w[n - 34] +
// w[n - 37] + w[n - 40] + w[n - 12], and sums modulo 2^32 may be grouped at will. So a vector of
// words forms at once from the words twelve before, held in registers, and older words long since
// stored. Every draw is below 2^31, so the signed conversion to float rounds as the unsigned one.
inline float DrawAsFloat(std::uint32_t word)
{
    return static_cast<float>(static_cast<std::int32_t>(word >> 1));
}

// The first `direct` words one by one; returns where the vectors start.
inline int FirstWords(std::uint32_t* w, float* out, int count, int direct)
{
    constexpr int kLag = FastChain::kLag;
    direct = std::min(count, direct);
    for (int j = 0; j < direct; ++j) {
        w[kLag + j] = w[j] + w[j + kLag - 3];
        out[j] = DrawAsFloat(w[kLag + j]);
    }
    return direct;
}

inline void LastWords(std::uint32_t* w, float* out, int j, int count)
{
    constexpr int kLag = FastChain::kLag;
    for (; j < count; ++j) {
        w[kLag + j] = w[j] + w[j + kLag - 3];
        out[j] = DrawAsFloat(w[kLag + j]);
    }
    out[count] = 0.0f;  // read by the last tick's spare lane
}

// x86-64 baseline: three vectors of four words, the twelve before them in registers.
void DrawAhead(const PinkNoise& noise, FastChain& s, int count)
{
    constexpr int kLag = FastChain::kLag;
    std::uint32_t* w = s.drawWords();  // w[kLag + j] is the word behind draw j
    noise.builtInGenerator().window(w);
    float* out = s.draws();
    int j = FirstWords(w, out, count, 12);
    if (count >= 24) {
        const auto load = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k)); };
        const auto older = [&](int q) {
            return _mm_add_epi32(_mm_add_epi32(load(q), load(q - 3)), _mm_add_epi32(load(q - 6), load(q - 9)));
        };
        const auto store = [&](int k, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + kLag + k), v);
            _mm_storeu_ps(out + k, _mm_cvtepi32_ps(_mm_srli_epi32(v, 1)));
        };
        __m128i p0 = load(kLag);
        __m128i p1 = load(kLag + 4);
        __m128i p2 = load(kLag + 8);
        for (; j + 12 <= count; j += 12) {
            p0 = _mm_add_epi32(older(j), p0);
            p1 = _mm_add_epi32(older(j + 4), p1);
            p2 = _mm_add_epi32(older(j + 8), p2);
            store(j, p0);
            store(j + 4, p1);
            store(j + 8, p2);
        }
    }
    LastWords(w, out, j, count);
}

// AVX2: vectors of eight words, every term of the unrolled sum held in registers. Words formed a
// few vectors before are still on their way to memory, and a load that spans two such stores
// waits for both, so the five vectors the terms come from are kept and shifted into place.
[[gnu::target("avx2")]] inline __m256i LoadWords(const std::uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2")]] void DrawAheadAvx2(const PinkNoise& noise, FastChain& s, int count)
{
    constexpr int kLag = FastChain::kLag;
    std::uint32_t* w = s.drawWords();
    noise.builtInGenerator().window(w);
    float* out = s.draws();
    int j = FirstWords(w, out, count, 16);
    if (count >= 24) {
        // v5 .. v1: the words of draws j - 40 .. j - 33, and so on to j - 8 .. j - 1.
        __m256i v5 = LoadWords(w + kLag + j - 40);
        __m256i v4 = LoadWords(w + kLag + j - 32);
        __m256i v3 = LoadWords(w + kLag + j - 24);
        __m256i v2 = LoadWords(w + kLag + j - 16);
        __m256i v1 = LoadWords(w + kLag + j - 8);
        __m256i mid54 = _mm256_permute2x128_si256(v5, v4, 0x21);  // upper half of v5, lower of v4
        for (; j + 8 <= count; j += 8) {
            const __m256i mid43 = _mm256_permute2x128_si256(v4, v3, 0x21);
            const __m256i back31 = _mm256_alignr_epi8(mid43, v4, 4);   // draws j - 31 ..
            const __m256i back34 = _mm256_alignr_epi8(v4, mid54, 8);   // j - 34 ..
            const __m256i back37 = _mm256_alignr_epi8(mid54, v5, 12);  // j - 37 ..
            const __m256i back12 = _mm256_permute2x128_si256(v2, v1, 0x21);
            const __m256i next = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_add_epi32(back31, back34), _mm256_add_epi32(back37, v5)), back12);
            // j is a multiple of 8, and both arrays start on a cache line.
            _mm256_store_si256(reinterpret_cast<__m256i*>(w + kLag + j), next);
            _mm256_store_ps(out + j, _mm256_cvtepi32_ps(_mm256_srli_epi32(next, 1)));
            v5 = v4;
            v4 = v3;
            v3 = v2;
            v2 = v1;
            v1 = next;
            mid54 = mid43;
        }
    }
    LastWords(w, out, j, count);
}

// The chunk's draws made ahead, if the generator is where they start and they are enough.
bool TakeAhead(const PinkNoise& noise, FastChain& s, int count)
{
    const int made = s.ahead;
    s.ahead = 0;
    if (made < count) {
        return false;
    }
    std::uint32_t window[FastChain::kLag];
    noise.builtInGenerator().window(window);
    const int other = 1 - s.current;
    if (std::memcmp(window, s.drawWords(other), sizeof window) != 0) {
        return false;
    }
    s.current = other;
    return true;
}

typedef std::uint32_t Words8 __attribute__((vector_size(32)));
typedef std::int32_t Ints8 __attribute__((vector_size(32)));
typedef float Floats8 __attribute__((vector_size(32)));

// The next chunk's draws, made into the buffer the chunk does not use, eight at a time between
// the exp calls of the chunk's gains. By then the words a vector adds up were stored long before,
// so they are loaded. Generic vectors, which compile for the loop they are inlined into (AVX2).
struct DrawsAhead {
    static constexpr int kLag = FastChain::kLag;
    FastChain& s;
    std::uint32_t* w;
    float* out;
    int count;
    int j;  // draws [0, j) are made; past count once all are

    // `taken`: the draws the chunk took, so the next chunk starts at the window after them.
    DrawsAhead(FastChain& chain, int taken, int n)
        : s(chain), w(chain.drawWords(1 - chain.current)), out(chain.draws(1 - chain.current)), count(n)
    {
        s.ahead = 0;  // none are whole until finish()
        std::memcpy(w, s.drawWords() + taken, kLag * sizeof *w);
        j = FirstWords(w, out, count, 16);
    }

    bool done() const { return j > count; }

    [[gnu::always_inline]] inline void advance()
    {
        if (j + 8 > count) {
            LastWords(w, out, j, count);
            j = count + 1;
            return;
        }
        Words8 a, b, c, d, before, last;
        std::memcpy(&a, w + j, sizeof a);
        std::memcpy(&b, w + j - 3, sizeof b);
        std::memcpy(&c, w + j - 6, sizeof c);
        std::memcpy(&d, w + j - 9, sizeof d);
        std::memcpy(&before, w + kLag + j - 16, sizeof before);
        std::memcpy(&last, w + kLag + j - 8, sizeof last);
        const Words8 next = ((a + b) + (c + d)) + __builtin_shufflevector(before, last, 4, 5, 6, 7, 8, 9, 10, 11);
        std::memcpy(w + kLag + j, &next, sizeof next);
        const Floats8 f = __builtin_convertvector((Ints8)(next >> 1), Floats8);  // below 2^31
        std::memcpy(out + j, &f, sizeof f);
        j += 8;
    }

    void finish()
    {
        while (!done()) {
            advance();
        }
        s.ahead = count;
    }
};

template <bool kAvx2>
void Draw(const PinkNoise& noise, FastChain& s, int count)
{
    if (TakeAhead(noise, s, count)) {
        return;
    }
    if constexpr (kAvx2) {
        DrawAheadAvx2(noise, s, count);
    } else {
        DrawAhead(noise, s, count);
    }
}

// PinkNoise::tick on draws made ahead. The three filters run side by side in the lanes of one
// vector (the fourth lane has pole and weight 0 and only follows the draws), each lane rounding
// exactly as the scalar steps do; the mix then adds the products in the scalar order.
struct BufferedNoise {
    __m128 b;  // b0, b1, b2, spare
    const float* next;

    float tick() noexcept
    {
        const __m128 poles = _mm_setr_ps(0.319f, 0.7756f, 0.9613f, 0.0f);
        const __m128 weights = _mm_setr_ps(0.02109238f, 0.07113478f, 0.6887356f, 0.0f);
        // r1, r2, r3 and, in the spare lane, the next tick's r1 (the draws hold one float more).
        const __m128 r = _mm_loadu_ps(next);
        next += 3;
        b = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, r), poles), r);
        const __m128 m = _mm_mul_ps(b, weights);
        const __m128 s = _mm_add_ss(_mm_shuffle_ps(m, m, 1), m);  // (b1 * w1) + (b0 * w0)
        const __m128 t = _mm_add_ss(_mm_movehl_ps(m, m), s);      // (b2 * w2) + s
        return _mm_cvtss_f32(_mm_sub_ss(_mm_mul_ss(t, _mm_set_ss(0x1p-30f)), _mm_set_ss(PinkNoise::offset)));
    }
    // Two ticks at once: x1 in the low lane, x2 in the high lane, widened to double. The filter
    // steps run one after the other as in two calls; the mixes of both share their instructions.
    __m128d tickTwice() noexcept
    {
        const __m128 poles = _mm_setr_ps(0.319f, 0.7756f, 0.9613f, 0.0f);
        const __m128 weights = _mm_setr_ps(0.02109238f, 0.07113478f, 0.6887356f, 0.0f);
        const __m128 r1 = _mm_loadu_ps(next);
        const __m128 r2 = _mm_loadu_ps(next + 3);
        next += 6;
        const __m128 first = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, r1), poles), r1);
        b = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(first, r2), poles), r2);
        const __m128 m1 = _mm_mul_ps(first, weights);
        const __m128 m2 = _mm_mul_ps(b, weights);
        const __m128 lo = _mm_unpacklo_ps(m1, m2);                  // b0 * w0 and b1 * w1 of both
        const __m128 hi = _mm_unpackhi_ps(m1, m2);                  // b2 * w2 of both
        const __m128 sum = _mm_add_ps(_mm_movehl_ps(lo, lo), lo);   // (b1 * w1) + (b0 * w0)
        const __m128 t = _mm_add_ps(hi, sum);                       // (b2 * w2) + s
        const __m128 out = _mm_sub_ps(_mm_mul_ps(t, _mm_set1_ps(0x1p-30f)), _mm_set1_ps(PinkNoise::offset));
        return _mm_cvtps_pd(out);
    }
    float lane(int k) const noexcept
    {
        alignas(16) float v[4];
        _mm_store_ps(v, b);
        return v[k];
    }
};

// Selects a when the mask is set, else b, without a branch.
inline double Select(__m128d mask, double a, double b)
{
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(mask, _mm_set_sd(a)), _mm_andnot_pd(mask, _mm_set_sd(b))));
}

// Where pass 1 takes the per-frame parameter values from: the cached values themselves, read at
// their places in the chain (Live), or the chunk's values read ahead (Recorded).
struct LiveReads {
    DORVANT& plug;
    int mode(int) const { return plug.sidechainMode.load(kRelaxed); }
    double attackMs(int) const { return plug.attackMs.load(kRelaxed); }
    double releaseMs(int) const { return plug.releaseMs.load(kRelaxed); }
    double ratio(int) const { return plug.ratio.load(kRelaxed); }
    void rest(FastChain& s, int i) const
    {
        s.makeup[i] = plug.makeupGain.load(kRelaxed);
        s.oversample[i] = plug.oversampleFactor.load(kRelaxed);
        s.mix[i] = plug.mix.load(kRelaxed);
        s.bypass[i] = plug.bypass.load(kRelaxed);
    }
};

struct RecordedReads {
    const FastChain& s;
    int mode(int i) const { return s.mode[i]; }
    double attackMs(int i) const { return s.attackMs[i]; }
    double releaseMs(int i) const { return s.releaseMs[i]; }
    double ratio(int i) const { return s.ratio[i]; }
    void rest(FastChain&, int) const {}  // read ahead with the others
};

// One frame's attack, release and ratio as read.
struct TimeReads {
    double attackMs;
    double releaseMs;
    double ratio;
};

// Reads one frame's per-frame values after its mode: the attack, release and ratio are returned,
// the rest go into the chunk's records. The cached values are reached from the object's address
// afresh, which keeps the compiler from holding a register (and spilling it) for each address.
[[gnu::always_inline]] inline TimeReads ReadFrame(DORVANT& plug, int i)
{
    DORVANT* p = &plug;
    asm("" : "+r"(p));
    FastChain& s = p->fastChain;
    const TimeReads t{p->attackMs.load(kRelaxed), p->releaseMs.load(kRelaxed), p->ratio.load(kRelaxed)};
    s.makeup[i] = p->makeupGain.load(kRelaxed);
    s.oversample[i] = p->oversampleFactor.load(kRelaxed);
    s.mix[i] = p->mix.load(kRelaxed);
    s.bypass[i] = p->bypass.load(kRelaxed);
    return t;
}

inline void Record(FastChain& s, int i, int mode, const TimeReads& t)
{
    s.mode[i] = mode;
    s.attackMs[i] = t.attackMs;
    s.releaseMs[i] = t.releaseMs;
    s.ratio[i] = t.ratio;
}

// The chunk's per-frame reads, ahead of the work: one read per frame of each value, in the chain's
// order within the frame.
[[gnu::always_inline]] inline void ReadAhead(DORVANT& plug, int from, int n)
{
    for (int i = from; i < n; ++i) {
        const int mode = plug.sidechainMode.load(kRelaxed);
        Record(plug.fastChain, i, mode, ReadFrame(plug, i));
    }
}

// What lets a chunk run with its coefficients and curve held in registers, apart from the chunk's
// own reads: the gain computer runs with the coefficients of the cached attack and release at its
// rate, its curve is the current one, and it has no hold to count.
bool MaySteady(const DORVANT& plug)
{
    const FastChain& s = plug.fastChain;
    const compressor& comp = plug.comp;
    const std::uint64_t rate = Bits(comp.sampleRate);
    const bool coefficients = s.attack.valid && s.release.valid && s.attack.rateBits == rate &&
                              s.release.rateBits == rate && Bits(comp.attackCoef) == Bits(s.attack.coef) &&
                              Bits(comp.releaseCoef) == Bits(s.release.coef);
    // Equal bits give equal values unless the ratio is NaN, which changes the curve on every frame.
    const bool curve = !std::isnan(comp.ratio) && comp.threshold == plug.thresholdMap.result &&
                       comp.knee == plug.kneeMap.result && comp.limitFlag == 0;
    return coefficients && curve && comp.holdSamples == 0 && comp.holdCounter >= 0;
}

// Pass 1 of a chunk that may be steady (MaySteady): the reads, the noise, the detector and the
// envelope, the coefficients and the curve held fixed. The chunk is steady when every frame takes
// the pair of the first and the attack, release and ratio the gain computer already runs with;
// then the refresh would store what it already holds, and the pass leaves the units as the chain
// does. Otherwise nothing but the records of the reads is kept, and false is returned.
template <bool kAvx2>
[[gnu::always_inline]] inline bool SteadyEnvelope(DORVANT& plug, double** inputs, int start, int n, Refreshed& out)
{
    FastChain& s = plug.fastChain;
    compressor& comp = plug.comp;
    Draw<kAvx2>(plug.noise, s, 6 * n);
    BufferedNoise noise{_mm_setr_ps(plug.noise.b0, plug.noise.b1, plug.noise.b2, 0.0f), s.draws()};
    const std::uint64_t attackBits = s.attack.msBits;
    const std::uint64_t releaseBits = s.release.msBits;
    const std::uint64_t ratioBits = Bits(comp.ratio);

    const int mode0 = plug.sidechainMode.load(kRelaxed);  // the first read of frame 0
    const bool key = mode0 == 1;
    const double* pa = (key ? inputs[2] : inputs[0]) + start;
    const double* pb = (key ? inputs[3] : inputs[1]) + start;
    const __m128d attack = _mm_set_sd(comp.attackCoef);
    const __m128d release = _mm_set_sd(comp.releaseCoef);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set_epi64x(0, 0x7fffffffffffffff));
    __m128d envelope = _mm_set_sd(comp.envelope);
    __m128d attacked = _mm_setzero_pd();
    __m128d detector = _mm_set_sd(plug.detector);
    if (static_cast<std::uint32_t>(mode0) > 1u) {
        // No pair is selected: not steady.
        Record(s, 0, mode0, ReadFrame(plug, 0));
        ReadAhead(plug, 1, n);
        return false;
    }
    int mode = mode0;
    int i = 0;
    for (;;) {
        const __m128d x = noise.tickTwice();  // x1, x2
        const __m128d pair = _mm_add_sd(_mm_load_sd(pa + i), _mm_load_sd(pb + i));
        detector = _mm_sub_sd(x, _mm_sub_sd(_mm_unpackhi_pd(x, x), pair));  // x1 - (x2 - (a + b))
        const __m128d level = _mm_and_pd(detector, magnitude);
        // Attack when the input rises above the envelope, else release; one form, the coefficient selected.
        const __m128d rises = _mm_cmpgt_sd(level, envelope);
        const __m128d coef = _mm_or_pd(_mm_and_pd(rises, attack), _mm_andnot_pd(rises, release));
        envelope = _mm_add_sd(_mm_mul_sd(_mm_sub_sd(envelope, level), coef), level);
        attacked = _mm_or_pd(attacked, rises);
        _mm_store_sd(&s.envelope[i], envelope);
        const TimeReads t = ReadFrame(plug, i);
        const std::uint64_t changed = (Bits(t.attackMs) ^ attackBits) | (Bits(t.releaseMs) ^ releaseBits) |
                                      (Bits(t.ratio) ^ ratioBits) | static_cast<std::uint32_t>(mode ^ mode0);
        if (changed != 0) [[unlikely]] {
            // Not steady after all. Every earlier frame read exactly the values compared with, so
            // the records are complete once the rest of the chunk is read; nothing else is kept.
            for (int k = 0; k < i; ++k) {
                Record(s, k, mode0, {std::bit_cast<double>(attackBits), std::bit_cast<double>(releaseBits),
                                     std::bit_cast<double>(ratioBits)});
            }
            Record(s, i, mode, t);
            ReadAhead(plug, i + 1, n);
            return false;
        }
        if (++i == n) {
            break;
        }
        mode = plug.sidechainMode.load(kRelaxed);  // the next frame's first read
    }
    plug.noise.builtInGenerator().advance(s.drawWords(), static_cast<int>(noise.next - s.draws()));
    plug.noise.b0 = noise.lane(0);
    plug.noise.b1 = noise.lane(1);
    plug.noise.b2 = noise.lane(2);
    plug.detector = _mm_cvtsd_f64(detector);
    comp.envelope = _mm_cvtsd_f64(envelope);
    if (_mm_movemask_pd(attacked) & 1) {
        comp.holdCounter = 0;  // an attack step clears it
    }
    const double slope = comp.limitFlag != 0 ? 1.0 : 1.0 - 1.0 / comp.ratio;
    out = Refreshed{};
    out.taken = 6 * n;
    s.curves[out.curves++] = {0, comp.threshold, comp.kneeWidth, comp.kneeLow, comp.kneeHigh, slope};
    return true;
}

// Pass 1, frames [0, n) of the chunk starting at `start`: every per-sample read, in the chain's
// order, the detector, the envelope, and the refresh of the gain computer's fields. kAhead: the
// noise filters run on draws made ahead from the built-in generator and the reads come from the
// records made ahead, else the noise unit's own draws are taken one call at a time between live
// reads.
template <bool kAhead, bool kAvx2>
[[gnu::always_inline]] inline Refreshed ReadAndRefresh(DORVANT& plug, double** inputs, int start, int n)
{
    FastChain& s = plug.fastChain;
    const double* in0 = inputs[0] + start;
    const double* in1 = inputs[1] + start;
    const double* in2 = inputs[2] + start;
    const double* in3 = inputs[3] + start;
    using Reads = std::conditional_t<kAhead, RecordedReads, LiveReads>;
    const Reads reads = [&] {
        if constexpr (kAhead) {
            return RecordedReads{s};
        } else {
            return LiveReads{plug};
        }
    }();

    // A local copy, so the noise state stays in registers around the draws and the reads.
    using Noise = std::conditional_t<kAhead, BufferedNoise, PinkNoise>;
    Noise noise = [&] {
        if constexpr (kAhead) {
            Draw<kAvx2>(plug.noise, s, 6 * n);
            return BufferedNoise{_mm_setr_ps(plug.noise.b0, plug.noise.b1, plug.noise.b2, 0.0f), s.draws()};
        } else {
            return plug.noise;
        }
    }();
    compressor& comp = plug.comp;
    Curve c{comp.ratio,   comp.threshold, comp.knee,      comp.kneeWidth,
            comp.kneeLow, comp.kneeHigh,  comp.limitFlag, 1.0 - 1.0 / comp.ratio};
    const double rate = comp.sampleRate;
    const double thresholdDb = plug.thresholdMap.result;
    const double kneeFactor = plug.kneeMap.result;
    double detector = plug.detector;

    // The coefficients of the last attack and release times, valid for this rate.
    const std::uint64_t rateBits = Bits(rate);
    std::uint64_t attackBits = s.attack.msBits;
    std::uint64_t releaseBits = s.release.msBits;
    double attackCoef = s.attack.coef;
    double releaseCoef = s.release.coef;
    bool attackKnown = s.attack.valid && s.attack.rateBits == rateBits;
    bool releaseKnown = s.release.valid && s.release.rateBits == rateBits;

    Refreshed out;
    s.curves[out.curves++] = {0, c.threshold, c.kneeWidth, c.kneeLow, c.kneeHigh,
                              c.limitFlag != 0 ? 1.0 : c.ratioSlope};
    double envelope = comp.envelope;
    std::int32_t holdCounter = comp.holdCounter;
    std::int32_t holdSamples = comp.holdSamples;
    double stepAttack = comp.attackCoef;
    double stepRelease = comp.releaseCoef;

    for (int i = 0; i < n; ++i) {
        const double L = in0[i];
        const double R = in1[i];

        // The pair is summed, not averaged. Any mode but 0 and 1 selects nothing and keeps the
        // previous detector sample.
        const int mode = reads.mode(i);
        if (mode == 0 || mode == 1) {
            const double a = mode == 0 ? L : in2[i];
            const double b = mode == 0 ? R : in3[i];
            const double x1 = noise.tick();
            const double x2 = noise.tick();
            detector = x1 - (x2 - (a + b));
        }

        // The envelope step of the gain computer, the detector as both of its inputs.
        const double x = std::fabs(detector);
        if (holdCounter < holdSamples) [[unlikely]] {
            if (x > envelope) {
                envelope = (envelope - x) * stepAttack + x;
                holdCounter = 0;
            } else {
                ++holdCounter;
            }
        } else {
            // Attack and release share one form; the coefficient is selected without a branch.
            const __m128d rises = _mm_cmpgt_sd(_mm_set_sd(x), _mm_set_sd(envelope));
            envelope = (envelope - x) * Select(rises, stepAttack, stepRelease) + x;
            holdCounter &= (_mm_movemask_pd(rises) & 1) - 1;  // an attack step clears it
        }
        s.envelope[i] = envelope;

        // The refresh follows the gain computation, so what it sets governs the next frame.
        const double attackMs = reads.attackMs(i);
        if (Bits(attackMs) != attackBits || !attackKnown) [[unlikely]] {
            attackKnown = true;
            attackBits = Bits(attackMs);
            attackCoef = std::pow(0.01, 1.0 / (attackMs * rate * 0.001));
        }
        const double releaseMs = reads.releaseMs(i);
        if (Bits(releaseMs) != releaseBits || !releaseKnown) [[unlikely]] {
            releaseKnown = true;
            releaseBits = Bits(releaseMs);
            releaseCoef = std::pow(0.01, 1.0 / (releaseMs * rate * 0.001));
        }
        stepAttack = attackCoef;
        stepRelease = releaseCoef;
        holdSamples = 0;
        const double r = reads.ratio(i);
        if (c.ratio != r || c.threshold != thresholdDb || c.knee != kneeFactor || c.limitFlag != 0) [[unlikely]] {
            RefreshCurve(c, r, thresholdDb, kneeFactor, i, n, s, out);
        } else {
            out.geometryAtLast = false;
        }
        reads.rest(s, i);
    }

    if constexpr (kAhead) {
        out.taken = static_cast<int>(noise.next - s.draws());
        plug.noise.builtInGenerator().advance(s.drawWords(), out.taken);
        plug.noise.b0 = noise.lane(0);
        plug.noise.b1 = noise.lane(1);
        plug.noise.b2 = noise.lane(2);
    } else {
        plug.noise = noise;
    }
    plug.detector = detector;
    comp.envelope = envelope;
    comp.holdCounter = holdCounter;
    if (n > 0) {
        comp.attackCoef = attackCoef;
        comp.releaseCoef = releaseCoef;
        comp.holdSamples = 0;
        comp.ratio = c.ratio;
        comp.threshold = c.threshold;
        comp.knee = c.knee;
        comp.kneeWidth = c.kneeWidth;
        comp.kneeLow = c.kneeLow;
        comp.kneeHigh = c.kneeHigh;
        comp.limitFlag = c.limitFlag;
        s.attack = {attackBits, rateBits, attackCoef, true};
        s.release = {releaseBits, rateBits, releaseCoef, true};
    }
    return out;
}

// The gain computer's level and curve for one envelope value: the gain change in dB, and the
// slope it applied.
struct CurveResult {
    double result;
    double slope;
};

// kKnee: the curve is known to have a knee (kneeWidth > 0).
template <bool kKnee = false>
inline CurveResult ApplyCurve(const FastChain::Curve& curve, double dB)
{
    if ((kKnee || curve.kneeWidth > 0.0) && curve.kneeLow < dB && dB < curve.kneeHigh) {
        const double slope = curve.slope * (((dB - curve.kneeLow) / curve.kneeWidth) * 0.5);
        return {(curve.kneeLow - dB) * slope, slope};
    }
    const double r = (curve.threshold - dB) * curve.slope;
    return {r < 0.0 ? r : 0.0, curve.slope};  // NaN and both zeros give +0
}

// VUClass::Process with its coefficient computed once: the target lies 1.25 % beyond the input in
// the direction of travel. The level is one long chain of steps; each step forms both candidates
// while the comparison that chooses between them runs, which takes the selection off the chain.
struct Needle {
    __m128d level;
    __m128d coef;

    void step(double g, bool passes) noexcept
    {
        const __m128d meterInput = passes ? _mm_sub_sd(_mm_set_sd(1.0), _mm_set_sd(g)) : _mm_setzero_pd();
        const __m128d a = _mm_and_pd(meterInput, _mm_castsi128_pd(_mm_set_epi64x(0, 0x7fffffffffffffff)));
        const __m128d up = _mm_mul_sd(a, _mm_set_sd(1.0125));
        const __m128d down = _mm_mul_sd(a, _mm_set_sd(0.9875));
        const __m128d below = _mm_cmplt_sd(level, a);
        const __m128d rising = _mm_add_sd(_mm_mul_sd(_mm_sub_sd(level, up), coef), up);
        const __m128d falling = _mm_add_sd(_mm_mul_sd(_mm_sub_sd(level, down), coef), down);
        level = _mm_or_pd(_mm_and_pd(below, rising), _mm_andnot_pd(below, falling));
    }
};

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

// The gain stage and the mix of one frame without oversampling, and its output.
inline void DirectFrame(const FastChain& s, const double* in0, const double* in1, double* out0, double* out1, int i)
{
    const double L = in0[i];
    const double R = in1[i];
    const double g = s.gain[i];
    const double m = s.mix[i];
    const double yL = (1.0 - m) * L + m * ((L * g) * s.makeup[i]);
    const double yR = (1.0 - m) * R + m * ((R * g) * s.makeup[i]);
    const bool passes = s.bypass[i] == 0;
    out0[i] = passes ? yL : L;
    out1[i] = passes ? yR : R;
}

// The outputs of frames [from, to) without oversampling, a vector of frames at a time; each lane is
// one frame's scalar expression. kBypassed: some frames pass their input.
template <class V, bool kBypassed>
[[gnu::always_inline]] inline void DirectOutputs(const FastChain& s, const double* in0, const double* in1, double* out0,
                                                double* out1, int from, int to)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    using Mask = typename hb::IntLanes<sizeof(V)>::type;
    V one;
    hb::SplatTo(one, 1.0);
    int i = from;
    for (; i + kLanes <= to; i += kLanes) {
        V L, R, g, m, k;
        hb::LoadTo(L, in0 + i);
        hb::LoadTo(R, in1 + i);
        hb::LoadTo(g, s.gain + i);
        hb::LoadTo(m, s.mix + i);
        hb::LoadTo(k, s.makeup + i);
        const V dry = one - m;
        V yL = dry * L + m * ((L * g) * k);
        V yR = dry * R + m * ((R * g) * k);
        if constexpr (kBypassed) {
            Mask passes;
            for (int w = 0; w < kLanes; ++w) {
                passes[w] = s.bypass[i + w] == 0 ? -1 : 0;
            }
            yL = reinterpret_cast<V>((reinterpret_cast<Mask>(yL) & passes) | (reinterpret_cast<Mask>(L) & ~passes));
            yR = reinterpret_cast<V>((reinterpret_cast<Mask>(yR) & passes) | (reinterpret_cast<Mask>(R) & ~passes));
        }
        hb::StoreFrom(out0 + i, yL);
        hb::StoreFrom(out1 + i, yR);
    }
    for (; i < to; ++i) {
        DirectFrame(s, in0, in1, out0, out1, i);
    }
}

// Where a chunk whose frames all take the plain gain stage writes its outputs as its gains form.
struct DirectIo {
    const FastChain& s;
    const double* in0;
    const double* in1;
    double* out0;
    double* out1;
};

// Pass 2a: the linear gain of every frame of [from, to), one curve for all, and the needle; and
// when `direct` is given, the outputs, which fill the time the exp calls leave.
template <class V, bool kKnee>
[[gnu::always_inline]] inline void Gains(const FastChain::Curve& curve, const double* envelope, double* gain,
                                         const std::int32_t* bypass, int from, int to, Needle& needle,
                                         dorvant::MathKernels::Function log, dorvant::MathKernels::Function exp,
                                         const DirectIo* direct, DrawsAhead* ahead)
{
    // The levels first, then the gains: each loop's calls are independent of one another, so the
    // processor overlaps more of them than with a log waiting on every exp.
    for (int i = from; i < to; ++i) {
        // The envelope in dB; an envelope of 0 gives -inf.
        gain[i] = log(std::fabs(envelope[i])) * kDbPerNeper;
    }
    const auto gainOf = [&](int i) {
        const double dB = gain[i];
        double result;
        if constexpr (kKnee) {
            result = ApplyCurve<true>(curve, dB).result;
        } else {
            const double r = (curve.threshold - dB) * curve.slope;
            result = r < 0.0 ? r : 0.0;
        }
        // exp of a zero of either sign is exactly 1.
        gain[i] = result == 0.0 ? 1.0 : exp(result * kNepersPerDb);
    };
    // Four gains, then their four needle steps: the needle's level waits in memory across the
    // calls once per four frames instead of once per frame.
    int i = from;
    for (; i + 4 <= to; i += 4) {
        gainOf(i);
        gainOf(i + 1);
        gainOf(i + 2);
        gainOf(i + 3);
        for (int k = i; k < i + 4; ++k) {
            needle.step(gain[k], bypass[k] == 0);
        }
        if (direct != nullptr) {
            DirectOutputs<V, false>(direct->s, direct->in0, direct->in1, direct->out0, direct->out1, i, i + 4);
        }
        if (ahead != nullptr && !ahead->done()) {
            // Four frames' worth: 24 draws.
            ahead->advance();
            ahead->advance();
            ahead->advance();
        }
    }
    for (; i < to; ++i) {
        gainOf(i);
        needle.step(gain[i], bypass[i] == 0);
        if (direct != nullptr) {
            DirectFrame(direct->s, direct->in0, direct->in1, direct->out0, direct->out1, i);
        }
    }
}

// How the frames of a chunk divide: how many are oversampled, and whether any passes its input
// because Bypass was switched on during the block.
struct FrameKinds {
    int oversampled = 0;
    bool bypassed = false;
};

[[gnu::always_inline]] inline FrameKinds Classify(const FastChain& s, int n)
{
    // Four frames at a time.
    const __m128i two = _mm_set1_epi32(2);
    __m128i count = _mm_setzero_si128();
    __m128i bypassed = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i os = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.oversample + i));
        count = _mm_sub_epi32(count, _mm_cmpeq_epi32(os, two));
        bypassed = _mm_or_si128(bypassed, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.bypass + i)));
    }
    alignas(16) std::int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), count);
    FrameKinds kinds;
    kinds.oversampled = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    kinds.bypassed = _mm_movemask_epi8(_mm_cmpeq_epi32(bypassed, _mm_setzero_si128())) != 0xffff;
    for (; i < n; ++i) {
        kinds.oversampled += s.oversample[i] == 2;
        kinds.bypassed |= s.bypass[i] != 0;
    }
    return kinds;
}

// Four frames at a time, some of them passing their input.
[[gnu::target("avx2")]] void DirectOutputsAvx2(const FastChain& s, const double* in0, const double* in1, double* out0,
                                               double* out1, int n)
{
    DirectOutputs<Lanes4, true>(s, in0, in1, out0, out1, 0, n);
}

// Pass 2: the level, the gain curve and the linear gain of every frame, with the needle
// ballistics and, where every frame takes the plain gain stage, the outputs beside them; else the
// outputs of the frames without oversampling after them. n is at least 1.
template <bool kAvx2>
[[gnu::always_inline]] inline void Follow(DORVANT& plug, const Refreshed& refreshed, const FrameKinds& frames,
                                          double** inputs, double** outputs, int start, int n, double sampleRate)
{
    FastChain& s = plug.fastChain;
    compressor& comp = plug.comp;
    const dorvant::MathKernels::Function log = s.math.log;
    const dorvant::MathKernels::Function exp = s.math.exp;
    // -4.60517018599 is ln 0.01: the needle covers 99 % of a step in 300 ms.
    Needle needle{_mm_set_sd(plug.vu.level), _mm_set_sd(std::exp(-4.60517018599 / (sampleRate * 0.3)))};
    using Lanes = std::conditional_t<kAvx2, Lanes4, Lanes2>;
    // Frames that all take the plain gain stage have their outputs written as their gains form.
    const bool fuse = frames.oversampled == 0 && !frames.bypassed;
    const DirectIo io{s, inputs[0] + start, inputs[1] + start, outputs[0] + start, outputs[1] + start};
    const DirectIo* direct = fuse ? &io : nullptr;
    // On AVX2, the next chunk's draws (as many as this one's frames take) between the exp calls.
    std::optional<DrawsAhead> draws;
    if constexpr (kAvx2) {
        if (refreshed.taken >= 0) {
            draws.emplace(s, refreshed.taken, 6 * n);
        }
    }
    DrawsAhead* ahead = draws ? &*draws : nullptr;
    // The last frame's input, for the work values; read before any output is written, which keeps
    // it right when the host hands the same buffers for both.
    const double lastL = inputs[0][start + n - 1];
    const double lastR = inputs[1][start + n - 1];
    for (int run = 0; run < refreshed.curves; ++run) {
        const FastChain::Curve& curve = s.curves[run];
        const int to = run + 1 < refreshed.curves ? s.curves[run + 1].start : n;
        if (curve.kneeWidth > 0.0) {
            Gains<Lanes, true>(curve, s.envelope, s.gain, s.bypass, curve.start, to, needle, log, exp, direct, ahead);
        } else {
            Gains<Lanes, false>(curve, s.envelope, s.gain, s.bypass, curve.start, to, needle, log, exp, direct, ahead);
        }
    }
    if (ahead != nullptr) {
        ahead->finish();
    }
    // The last frame's result and slope persist in the gain computer.
    const double lastDb = log(std::fabs(s.envelope[n - 1])) * kDbPerNeper;
    const CurveResult last = ApplyCurve(s.curves[refreshed.curves - 1], lastDb);
    comp.gainReductionDb = last.result;
    comp.slope = refreshed.geometryAtLast ? refreshed.geometrySlope : last.slope;
    plug.gainChangeDb = last.result;

    const __m128d level = needle.level;
    plug.vu.level = _mm_cvtsd_f64(level);
    plug.meterLevel = plug.vu.level;
    plug.meterInput = s.bypass[n - 1] == 0 ? 1.0 - s.gain[n - 1] : 0.0;

    // The outputs of the frames without oversampling, unless written with the gains. Reading each
    // input just before its output is written keeps the processing right when the host hands the
    // same buffers for both.
    const double* in0 = inputs[0] + start;
    const double* in1 = inputs[1] + start;
    double* out0 = outputs[0] + start;
    double* out1 = outputs[1] + start;
    if (frames.oversampled == n) {
        return;
    }
    if (s.oversample[n - 1] != 2) {
        const double L = lastL;
        const double R = lastR;
        const double m = s.mix[n - 1];
        plug.wetL = (L * s.gain[n - 1]) * s.makeup[n - 1];
        plug.wetR = (R * s.gain[n - 1]) * s.makeup[n - 1];
        plug.dryL = L;
        plug.dryR = R;
        plug.outL = (1.0 - m) * L + m * plug.wetL;
        plug.outR = (1.0 - m) * R + m * plug.wetR;
    }
    if (fuse) {
        return;
    }
    if (frames.oversampled == 0) {
        if constexpr (kAvx2) {
            DirectOutputsAvx2(s, in0, in1, out0, out1, n);
        } else {
            DirectOutputs<Lanes2, true>(s, in0, in1, out0, out1, 0, n);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (s.oversample[i] != 2) {  // the others are written after the filters
            DirectFrame(s, in0, in1, out0, out1, i);
        }
    }
}

// Hands the filter the state its calls for the P frames leave: newest first, the second call's
// value of the last frame, then its first call's, and so on back. The 129 values reach 65 frames
// back, one of them (at index -1) from the history before the chunk.
inline void Restore(OSAA& f, const double* first, const double* second, int P, double lastOffset)
{
    double newestFirst[OSAA::length];
    for (int m = 0; m < 64; ++m) {
        newestFirst[2 * m] = second[P - 1 - m];
        newestFirst[2 * m + 1] = first[P - 1 - m];
    }
    newestFirst[128] = second[P - 65];
    f.restore(newestFirst, lastOffset);
}

// Pass 3 for one channel: the two filters over the chunk's P oversampled frames. The filters' own
// state is read at the start and written back at the end, as the per-sample calls leave it (the
// offset, flipped twice per frame, ends where it started).
template <class V, int Groups>
[[gnu::always_inline]] inline void FilterChannel(FastChain& s, int ch, const double* x, const double* gains,
                                                 OSAA& up, OSAA& down, int P)
{
    double* upFirst = s.upFirst[ch];
    double* upSecond = s.upSecond[ch];
    double* downFirst = s.downFirst[ch];
    double* downSecond = s.downSecond[ch];
    double* outFirst = s.upOutFirst[ch];
    double* outSecond = s.upOutSecond[ch];
    double* w1 = s.downIn[ch][0];
    double* w2 = s.downIn[ch][1];
    double* y = s.osOut[ch];

    // History: the newest stored value is the second call of the last frame.
    for (int m = 0; m < kHistory; ++m) {
        upSecond[kHistory - 1 - m] = up.delayLine[2 * m];
        upFirst[kHistory - 1 - m] = up.delayLine[2 * m + 1];
        downSecond[kHistory - 1 - m] = down.delayLine[2 * m];
        downFirst[kHistory - 1 - m] = down.delayLine[2 * m + 1];
    }
    // The offset flips on every call and so is back to its value after every frame.
    const double upO1 = -up.offset;
    const double upO2 = up.offset;
    const double downO1 = -down.offset;
    const double downO2 = down.offset;

    double* uf = upFirst + kHistory;
    double* us = upSecond + kHistory;
    for (int p = 0; p < P; ++p) {
        uf[p] = x[p] + upO1;
        us[p] = 0.0 + upO2;
    }

    // Second call: its odd taps meet first-call values, its centre a second-call value.
    hb::OddTapChain<V, Groups>(uf, us - 32, upO2, outSecond, P);
    if (!hb::AllSafe<V>(upSecond, kHistory + P)) [[unlikely]] {
        hb::RepairUnsafe(us, outSecond, P, [&](int p) { return hb::FullSumSecond(uf, us, p, upO2); });
    }

    // First call: its odd taps meet second-call values, which are all upO2 once 64 frames have
    // run since the filter was cleared; their chain is then one constant.
    int constantFrom = 0;
    for (int q = -kHistory; q < 0; ++q) {
        if (Bits(us[q]) != Bits(upO2)) {
            constantFrom = q + kHistory + 1;
        }
    }
    constantFrom = std::min(constantFrom, P);
    hb::OddTapChain<V, Groups>(us - 1, uf - 32, upO1, outFirst, constantFrom);
    const double chain = hb::ConstantChain(upO2);
    for (int p = constantFrom; p < P; ++p) {
        outFirst[p] = (chain + uf[p - 32] * OSAA::taps[64]) - upO1;
    }
    if (!hb::AllSafe<V>(upFirst, kHistory + P)) [[unlikely]] {
        hb::RepairUnsafe(uf, outFirst, P, [&](int p) { return hb::FullSumFirst(uf, us, p, upO1); });
    }

    double* df = downFirst + kHistory;
    double* ds = downSecond + kHistory;
    {
        // Distinct arrays: the loop vectorises.
        double* __restrict v1 = w1;
        double* __restrict v2 = w2;
        double* __restrict f = df;
        double* __restrict t = ds;
        const double* __restrict o1 = outFirst;
        const double* __restrict o2 = outSecond;
        for (int p = 0; p < P; ++p) {
            const double g = gains[p];
            // Doubled to make up for the stuffed zero sub-sample.
            v1[p] = (g * o1[p]) * 2.0;
            v2[p] = (g * o2[p]) * 2.0;
            f[p] = v1[p] + downO1;
            t[p] = v2[p] + downO2;
        }
    }
    // Only the first call's output of the downsampling filter is used.
    hb::OddTapChain<V, Groups>(ds - 1, df - 32, downO1, y, P);
    if (!hb::AllSafe<V>(downFirst, kHistory + P)) [[unlikely]] {
        hb::RepairUnsafe(df, y, P, [&](int p) { return hb::FullSumFirst(df, ds, p, downO1); });
    }

    Restore(up, uf, us, P, upO2);
    Restore(down, df, ds, P, downO2);
}

template <class V, int Groups>
[[gnu::always_inline]] inline void FilterFrames(DORVANT& plug, const double* xL, const double* xR,
                                                const double* gains, int P)
{
    FilterChannel<V, Groups>(plug.fastChain, 0, xL, gains, plug.upsampleFilterL, plug.downsampleFilterL, P);
    FilterChannel<V, Groups>(plug.fastChain, 1, xR, gains, plug.upsampleFilterR, plug.downsampleFilterR, P);
}

// x86-64 baseline: two lanes.
void FilterFramesBaseline(DORVANT& plug, const double* xL, const double* xR, const double* gains, int P)
{
    FilterFrames<Lanes2, 4>(plug, xL, xR, gains, P);
}

// Chosen at run time on processors with AVX2; plain adds and multiplies, no fused multiply-add.
[[gnu::target("avx2")]] void FilterFramesAvx2(DORVANT& plug, const double* xL, const double* xR,
                                              const double* gains, int P)
{
    FilterFrames<Lanes4, 4>(plug, xL, xR, gains, P);
}

typedef double Lanes8 __attribute__((vector_size(64)));

// Chosen at run time on processors with AVX-512F; plain adds and multiplies as well.
[[gnu::target("avx512f")]] void FilterFramesAvx512(DORVANT& plug, const double* xL, const double* xR,
                                                   const double* gains, int P)
{
    FilterFrames<Lanes8, 6>(plug, xL, xR, gains, P);
}

// maxiDelayline::dl(x[p], kDryDelay) for p in [0, P), in place, in runs between the wraps of its
// position. P is at least 1.
void DelayAll(maxiDelayline& d, double* x, int P)
{
    static_assert(kDryDelay <= maxiDelayline::capacity);
    const double gain = static_cast<double>(d.gain);
    int position = d.position;
    double last = d.lastOutput;
    for (int p = 0; p < P;) {
        if (position >= kDryDelay || position < 0) {
            position = 0;
        }
        const int run = std::min(P - p, kDryDelay - position);
        double* __restrict h = d.history + position;
        double* __restrict y = x + p;
        for (int k = 0; k < run; ++k) {
            const double out = h[k];
            h[k] = y[k] * gain;
            y[k] = out;
        }
        last = y[run - 1];
        position += run;
        p += run;
    }
    d.position = position;
    d.lastOutput = last;
}

// Pass 3: the filters and dry delays of the P oversampled frames.
void Oversample(DORVANT& plug, double** inputs, int start, int n, int P, FastChain::Vectors vectors)
{
    FastChain& s = plug.fastChain;
    const double* in0 = inputs[0] + start;
    const double* in1 = inputs[1] + start;
    if (P < n) {
        for (int i = 0, p = 0; i < n; ++i) {
            if (s.oversample[i] == 2) {
                s.osFrame[p++] = i;
            }
        }
    }
    // The inputs of the oversampled frames, gathered (the dry arrays serve until the delays run).
    double* xL = s.dry[0];
    double* xR = s.dry[1];
    const double* gains = s.gain;
    if (P == n) {
        std::copy_n(in0, n, xL);
        std::copy_n(in1, n, xR);
    } else {
        for (int p = 0; p < P; ++p) {
            xL[p] = in0[s.osFrame[p]];
            xR[p] = in1[s.osFrame[p]];
            s.osGain[p] = s.gain[s.osFrame[p]];
        }
        gains = s.osGain;
    }
    switch (vectors) {
    case FastChain::Vectors::avx512: FilterFramesAvx512(plug, xL, xR, gains, P); break;
    case FastChain::Vectors::avx2: FilterFramesAvx2(plug, xL, xR, gains, P); break;
    default: FilterFramesBaseline(plug, xL, xR, gains, P); break;
    }
    plug.osWorkL = s.downIn[0][1][P - 1];
    plug.osWorkR = s.downIn[1][1][P - 1];
    plug.osOutL = s.osOut[0][P - 1];
    plug.osOutR = s.osOut[1][P - 1];
    DelayAll(plug.dryDelayL, xL, P);
    DelayAll(plug.dryDelayR, xR, P);
}

// Pass 3, last: the gain stage's result, the mix and the outputs of the oversampled frames.
void OversampledOutputs(DORVANT& plug, double** inputs, double** outputs, int start, int n, int P)
{
    const FastChain& s = plug.fastChain;
    const double* in0 = inputs[0] + start;
    const double* in1 = inputs[1] + start;
    double* out0 = outputs[0] + start;
    double* out1 = outputs[1] + start;
    double wetL = 0.0, wetR = 0.0, outL = 0.0, outR = 0.0;
    if (P == n) {
        // Every frame oversampled: one pass without gaps, which vectorises.
        for (int i = 0; i < n; ++i) {
            const double makeup = s.makeup[i];
            const double m = s.mix[i];
            const double yL = (1.0 - m) * s.dry[0][i] + m * (makeup * s.osOut[0][i]);
            const double yR = (1.0 - m) * s.dry[1][i] + m * (makeup * s.osOut[1][i]);
            const bool passes = s.bypass[i] == 0;
            out0[i] = passes ? yL : in0[i];
            out1[i] = passes ? yR : in1[i];
        }
        const double makeup = s.makeup[n - 1];
        const double m = s.mix[n - 1];
        wetL = makeup * s.osOut[0][n - 1];
        wetR = makeup * s.osOut[1][n - 1];
        plug.wetL = wetL;
        plug.wetR = wetR;
        plug.dryL = s.dry[0][n - 1];
        plug.dryR = s.dry[1][n - 1];
        plug.outL = (1.0 - m) * s.dry[0][n - 1] + m * wetL;
        plug.outR = (1.0 - m) * s.dry[1][n - 1] + m * wetR;
        return;
    }
    int p = 0;
    for (int i = 0; i < n; ++i) {
        if (s.oversample[i] != 2) {
            continue;
        }
        const double makeup = s.makeup[i];
        wetL = makeup * s.osOut[0][p];
        wetR = makeup * s.osOut[1][p];
        const double m = s.mix[i];
        outL = (1.0 - m) * s.dry[0][p] + m * wetL;
        outR = (1.0 - m) * s.dry[1][p] + m * wetR;
        // Bypass switched on during the block: the chain runs on, the input passes.
        const bool passes = s.bypass[i] == 0;
        out0[i] = passes ? outL : in0[i];
        out1[i] = passes ? outR : in1[i];
        ++p;
    }
    if (s.oversample[n - 1] == 2) {
        plug.wetL = wetL;
        plug.wetR = wetR;
        plug.dryL = s.dry[0][p - 1];
        plug.dryR = s.dry[1][p - 1];
        plug.outL = outL;
        plug.outR = outR;
    }
}


// One chunk of frames through the passes.
template <bool kAvx2>
[[gnu::always_inline]] inline void ProcessChunk(DORVANT& plug, double** inputs, double** outputs, int start, int n,
                                                double sampleRate, FastChain::Vectors vectors)
{
    Refreshed refreshed;
    if (!plug.noise.usesBuiltInGenerator()) {
        // A draw function of a test's own may do anything, so it is called at its place in the chain.
        refreshed = ReadAndRefresh<false, kAvx2>(plug, inputs, start, n);
    } else if (MaySteady(plug)) {
        if (!SteadyEnvelope<kAvx2>(plug, inputs, start, n, refreshed)) {
            refreshed = ReadAndRefresh<true, kAvx2>(plug, inputs, start, n);
        }
    } else {
        ReadAhead(plug, 0, n);
        refreshed = ReadAndRefresh<true, kAvx2>(plug, inputs, start, n);
    }
    const FrameKinds frames = Classify(plug.fastChain, n);
    Follow<kAvx2>(plug, refreshed, frames, inputs, outputs, start, n, sampleRate);
    if (frames.oversampled > 0) {
        Oversample(plug, inputs, start, n, frames.oversampled, vectors);
        OversampledOutputs(plug, inputs, outputs, start, n, frames.oversampled);
    }
}

// x86-64 baseline.
void ChunkBaseline(DORVANT& plug, double** inputs, double** outputs, int start, int n, double sampleRate,
                   FastChain::Vectors vectors)
{
    ProcessChunk<false>(plug, inputs, outputs, start, n, sampleRate, vectors);
}

// The same passes compiled for processors with AVX2 (chosen at run time): wider draws and
// outputs, and three-operand forms of every instruction; plain adds and multiplies throughout.
[[gnu::target("avx2")]] void ChunkAvx2(DORVANT& plug, double** inputs, double** outputs, int start, int n,
                                       double sampleRate, FastChain::Vectors vectors)
{
    ProcessChunk<true>(plug, inputs, outputs, start, n, sampleRate, vectors);
}

} // namespace

bool dorvant::FastChain::Supports(Vectors v) noexcept
{
    switch (v) {
    case Vectors::avx512: return __builtin_cpu_supports("avx512f");
    case Vectors::avx2: return __builtin_cpu_supports("avx2");
    default: return true;
    }
}

void DORVANT::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
    thresholdMap.set(thresholdParam.load(kRelaxed), -15.0, 15.0, -50.0, 0.0);
    kneeMap.set(kneeParam.load(kRelaxed), 0.0, 20.0, 0.1, 6.0);

    if (bypass.load(kRelaxed) == 1) {
        // Nothing advances: the units, the meter and the work values stay as they were.
        const int nChannels = NChannelsConnected(iplug::kOutput);
        for (int i = 0; i < nFrames; ++i) {
            for (int c = 0; c < nChannels; ++c) {
                outputs[c][i] = inputs[c][i];
            }
        }
        if (GetLatency() != 0) {
            SetLatency(0);
        }
        needleValue.store(0.0, kRelaxed);
        return;
    }

    const double sampleRate = GetSampleRate();
    const FastChain::Vectors vectors = fastChain.vectors;
    for (int start = 0; start < nFrames; start += FastChain::kChunk) {
        const int n = std::min(FastChain::kChunk, nFrames - start);
        if (vectors == FastChain::Vectors::baseline) {
            ChunkBaseline(*this, inputs, outputs, start, n, sampleRate, vectors);
        } else {
            ChunkAvx2(*this, inputs, outputs, start, n, sampleRate, vectors);
        }
    }

    needleValue.store(meterLevel, kRelaxed);
    const int latency = notBypassed.load(kRelaxed) * latencySamples.load(kRelaxed);
    if (latency != GetLatency()) {
        SetLatency(latency);
    }
}
