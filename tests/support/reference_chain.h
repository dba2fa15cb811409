/*
 * Models a stereo compressor sample by sample: a detector sum drives a gain computer, the gain
 * scales the input directly or between filters at twice the rate, and the wet signal is mixed with
 * a dry one while a needle follows the reduction. processBlock hands cached dynamics settings to
 * the gain computer after computing a sample's gain, so a change shows from the next sample. reset
 * leaves delay lines, noise and needle as they are. Because results are compared bit for bit, the
 * grouping and order of the arithmetic are part of the behaviour.
 */
#pragma once

// A plain, unoptimised model of DORVANT's processing chain: parameter copies, reset and block
// processing, with its own straightforward units (envelope and gain computer, 129-tap filter with
// a shifting history, delay line, noise source, needle ballistics). It serves as the oracle that
// the plug-in is compared with to the last bit; nothing in it is shared with the plug-in's code.
//
// The noise source draws from a source supplied by the caller (a function, or any callable for a
// benchmark that must not pay for an indirect call), so a test pins the plug-in's generator and
// this model to the same sequence. Every unit's state and every work value is readable, for tests
// that compare what persists from block to block.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dorvant::reference {

// Parameter values in the parameters' own units, as the framework holds them.
struct Settings {
    double ratio = 4.0;
    double makeUpDb = 0.0;
    double releaseMs = 200.0;
    double attackMs = 10.0;
    double knee = 0.0;         // 0..20
    double mixPercent = 100.0;
    double threshold = 15.0;   // -15..15
    double bypass = 0.0;
    double externalSidechain = 0.0;
    double oversample = 0.0;
};

using DrawFunction = std::uint32_t (*)(void* context);

// Draw: a callable returning uniform integers 0..2^31 - 1.
template <class Draw>
class BasicChain {
public:
    // Fresh instance state, before any reset; sampleRate as the host would set it.
    BasicChain(double sampleRate, Draw draw)
        : fs(sampleRate), draw(draw), delayL(kDelayCapacity, 0.0), delayR(kDelayCapacity, 0.0)
    {
        // The gain computer keeps its member defaults, 44100 Hz included, until reset hands it fs.
        apply(Settings{});
    }

    // What the plug-in caches from its parameters.
    void apply(const Settings& s)
    {
        ratio = s.ratio;
        makeupGain = std::pow(10.0, s.makeUpDb / 20.0);
        releaseMs = s.releaseMs;
        attackMs = s.attackMs;
        kneeParam = s.knee;
        mix = s.mixPercent / 100.0;
        thresholdParam = s.threshold;
        // The cast truncates, so 0.5 counts as 0. Other results, such as 2, keep the previous
        // pair, and bypass + notBypassed stays 1.
        const int b = static_cast<int>(s.bypass);
        if (b == 0 || b == 1) {
            bypass = b;
            notBypassed = 1 - b;
        }
        sidechainMode = static_cast<int>(s.externalSidechain);
        const int o = static_cast<int>(s.oversample);
        if (o == 1) {
            // Two passes through a symmetric 129-tap filter delay by 64 samples each at the
            // doubled rate, 128 in all, which is 64 at the input rate.
            oversampleFactor = 2;
            latencySamples = 64;
        } else if (o == 0) {
            oversampleFactor = 0;
            latencySamples = 0;
        }
    }

    // The needle follows the new rate at once; the gain computer needs a reset.
    void setSampleRate(double sampleRate) { fs = sampleRate; }

    // The reset: gain computer re-initialised at the current rate, filters cleared.
    void reset()
    {
        comp.sampleRate = fs;
        comp.attackCoef = std::pow(0.01, 1.0 / ((10.0 * fs) * 0.001));
        comp.releaseCoef = std::pow(0.01, 1.0 / ((100.0 * fs) * 0.001));
        comp.holdSamples = static_cast<int>(0.0 / 1000.0 * fs);
        comp.envelope = 0.0;
        comp.holdCounter = 0;
        comp.limitFlag = 0;
        // The first sample after a reset still runs with these values. The edges and slope are
        // what kneeEdges gives for them: width -0.0 * 10 = -0.0, slope 1 - 1/10 = 0.9.
        comp.ratio = 10.0;
        comp.threshold = 0.0;
        comp.gainReductionDb = 0.0;
        comp.knee = 10.0;
        comp.kneeWidth = -0.0;
        comp.kneeLow = 0.0;
        comp.kneeHigh = 0.0;
        comp.slope = 0.9;
        for (Filter* f : {&upL, &downL, &upR, &downR}) {
            std::memset(f->history, 0, sizeof f->history);
        }
    }

    // in: four channels (main L, main R, side-chain, spare); out: two. nOutputChannels is the
    // count of connected outputs, used by the whole-block bypass only.
    void processBlock(const double* const* in, double* const* out, int nFrames, int nOutputChannels)
    {
        // Maps -15..15 onto -50..0 dB, so 0 gives -25. The knee's 0..20 becomes a factor of
        // 0.1..6, so 10 gives 3.05.
        const double thresholdDb = (thresholdParam - -15.0) / (15.0 - -15.0) * (0.0 - -50.0) + -50.0;
        const double kneeFactor = (kneeParam - 0.0) / (20.0 - 0.0) * (6.0 - 0.1) + 0.1;

        // Returns before any unit advances: filters, delays, noise and envelope resume from where
        // they stood once bypass ends.
        if (bypass == 1) {
            for (int i = 0; i < nFrames; ++i) {
                for (int c = 0; c < nOutputChannels; ++c) {
                    out[c][i] = in[c][i];
                }
            }
            latency = 0;
            needle = 0.0;
            return;
        }

        for (int i = 0; i < nFrames; ++i) {
            const double L = in[0][i];
            const double R = in[1][i];
            // Any other mode draws no noise and leaves the detector at its last value.
            if (sidechainMode == 0 || sidechainMode == 1) {
                const double a = sidechainMode == 0 ? L : in[2][i];
                const double b = sidechainMode == 0 ? R : in[3][i];
                const double x1 = noiseTick();
                const double x2 = noiseTick();
                w.detector = x1 - (x2 - (a + b));
            }
            const double gainDb = gainComputer(w.detector, w.detector);
            w.gainChangeDb = gainDb;

            // Uses the rate from the last reset. 10 ms at 48000 Hz is 480 samples, after which 1%
            // of a step remains; 0 ms gives an infinite exponent and a coefficient of 0, an
            // instant jump.
            comp.attackCoef = std::pow(0.01, 1.0 / (attackMs * comp.sampleRate * 0.001));
            comp.releaseCoef = std::pow(0.01, 1.0 / (releaseMs * comp.sampleRate * 0.001));
            comp.holdSamples = 0;
            if (comp.ratio != ratio) {
                comp.ratio = ratio;
                kneeEdges();
            }
            if (comp.threshold != thresholdDb) {
                comp.threshold = thresholdDb;
                kneeEdges();
            }
            if (comp.knee != kneeFactor) {
                comp.knee = kneeFactor;
                kneeEdges();
            }
            comp.limitFlag = 0;

            const double g = std::exp(gainDb * 0.1151292546497);
            if (oversampleFactor == 2) {
                // Each input sample goes in followed by a zero, which halves the level; the factor
                // 2 restores it.
                double oL = filter(upL, L);
                double oR = filter(upR, R);
                oL = (g * oL) * 2.0;
                oR = (g * oR) * 2.0;
                const double yL = filter(downL, oL);
                const double yR = filter(downR, oR);
                double zL = filter(upL, 0.0);
                double zR = filter(upR, 0.0);
                zL = (g * zL) * 2.0;
                zR = (g * zR) * 2.0;
                // The output of this second pass is dropped to return to the input rate, yet the
                // call must stay because it advances the filter history.
                filter(downL, zL);
                filter(downR, zR);
                w.osWorkL = zL;
                w.osWorkR = zR;
                w.osOutL = yL;
                w.osOutR = yR;
                w.wetL = makeupGain * yL;
                w.wetR = makeupGain * yR;
                // The 64-sample delay lines the dry signal up with the filtered one. It advances
                // only in this branch, so it resumes with its old samples when oversampling
                // returns.
                w.dryL = delay(delayL, posL, L);
                w.dryR = delay(delayR, posR, R);
            } else {
                w.wetL = (L * g) * makeupGain;
                w.wetR = (R * g) * makeupGain;
                w.dryL = L;
                w.dryR = R;
            }
            w.outL = (1.0 - mix) * w.dryL + mix * w.wetL;
            w.outR = (1.0 - mix) * w.dryR + mix * w.wetR;
            if (bypass == 0) {
                out[0][i] = w.outL;
                out[1][i] = w.outR;
                w.meterInput = 1.0 - g;
            } else {
                out[0][i] = L;
                out[1][i] = R;
                w.meterInput = 0.0;
            }
            w.meterLevel = needleStep(w.meterInput);
        }
        // With nFrames 0 this republishes the last level, or 0.0 if no sample has run.
        needle = w.meterLevel;
        latency = notBypassed * latencySamples;
    }

    double needleValue() const { return needle; }
    int reportedLatency() const { return latency; }

    struct GainComputer {
        double attackCoef = 0.9793314582608171;
        double releaseCoef = 0.9979136668688285;
        double envelope = 0.0;
        double sampleRate = 44100.0;
        int holdCounter = 0;
        int holdSamples = 0;
        double gainReductionDb = 0.0;
        double knee = 0.0;
        double ratio = 4.0;
        double threshold = 0.0;
        double kneeWidth = 0.0;
        double kneeLow = 0.0;
        double kneeHigh = 0.0;
        double slope = 0.75;
        int limitFlag = 0;
    };

    struct Filter {
        double offset = 1e-15;
        double history[129] = {};
    };

    // The values the chain leaves from its last sample.
    struct Work {
        double detector = 0.0;
        double gainChangeDb = 0.0;
        // Written only while oversampling, so these four hold their last values after it is
        // switched off.
        double osWorkL = 0.0, osWorkR = 0.0;
        double osOutL = 0.0, osOutR = 0.0;
        double wetL = 0.0, wetR = 0.0;
        double dryL = 0.0, dryR = 0.0;
        double outL = 0.0, outR = 0.0;
        double meterInput = 0.0;
        double meterLevel = 0.0;
    };

    const GainComputer& gainComputer() const { return comp; }
    // 0 upsampling left, 1 downsampling left, 2 upsampling right, 3 downsampling right.
    const Filter& filterState(int which) const
    {
        const Filter* f[4] = {&upL, &downL, &upR, &downR};
        return *f[which];
    }
    const std::vector<double>& delayMemory(int channel) const { return channel == 0 ? delayL : delayR; }
    int delayPosition(int channel) const { return channel == 0 ? posL : posR; }
    float noiseState(int k) const { return k == 0 ? n0 : k == 1 ? n1 : n2; }
    double needleLevel() const { return vuLevel; }
    const Work& work() const { return w; }

private:
    // Only the first 64 slots are used, since delay wraps there.
    static constexpr int kDelayCapacity = 44100;

    void kneeEdges()
    {
        // Threshold -25 and factor 0.1 give width 2.5, low edge -26.25 and high edge -23.75. A
        // threshold of 0 gives zero width, which selects the hard knee.
        comp.kneeWidth = (-comp.threshold) * comp.knee;
        comp.kneeLow = comp.threshold - comp.kneeWidth * 0.5;
        comp.kneeHigh = comp.kneeWidth * 0.5 + comp.threshold;
        comp.slope = comp.limitFlag != 0 ? 1.0 : 1.0 - 1.0 / comp.ratio;
    }

    double gainComputer(double a, double b)
    {
        const double m = b > a ? b : a;
        const double x = std::fabs(m);
        if (x > comp.envelope) {
            comp.envelope = (comp.envelope - x) * comp.attackCoef + x;
            comp.holdCounter = 0;
        } else if (comp.holdCounter < comp.holdSamples) {
            comp.holdCounter = comp.holdCounter + 1;
        } else {
            comp.envelope = (comp.envelope - x) * comp.releaseCoef + x;
        }
        // An envelope of 0 gives minus infinity, which misses the knee and ends as 0 dB below.
        const double level = std::log(std::fabs(comp.envelope)) * 8.685889638065037;
        const double s = comp.limitFlag != 0 ? 1.0 : 1.0 - 1.0 / comp.ratio;
        comp.slope = s;
        double result;
        if (comp.kneeWidth > 0.0 && comp.kneeLow < level && level < comp.kneeHigh) {
            // The slope grows across the knee from 0 to half of s. With ratio 4 and edges -26.25
            // and -23.75, level -25 gives slope 0.1875 and -0.234375 dB; towards the high edge the
            // result nears -0.9375, where the hard line takes over.
            comp.slope = s * (((level - comp.kneeLow) / comp.kneeWidth) * 0.5);
            result = (comp.kneeLow - level) * comp.slope;
        } else {
            // Threshold -25, level -10 and ratio 4 give -11.25 dB. The comparison also turns the
            // NaN of infinity times 0, from ratio 1 with a zero envelope, into 0.
            const double r = (comp.threshold - level) * s;
            result = r < 0.0 ? r : 0.0;
        }
        comp.gainReductionDb = result;
        return result;
    }

    static double tap(int k)
    {
        static const double odd[32] = {
            -0.000005, 0.000012, -0.000025, 0.000045, -0.000075, 0.000118, -0.000180, 0.000264,
            -0.000377, 0.000524, -0.000713, 0.000954, -0.001255, 0.001627, -0.002082, 0.002635,
            -0.003301, 0.004099, -0.005051, 0.006187, -0.007542, 0.009163, -0.011119, 0.013505,
            -0.016470, 0.020254, -0.025272, 0.032309, -0.043056, 0.061915, -0.105047, 0.317956,
        };
        if (k == 64) {
            return 0.5;
        }
        // Even taps other than the centre are zero; 1, 3 and so on up to 63 map to entries 0..31.
        return k % 2 == 1 ? odd[k / 2] : 0.0;
    }

    static double filter(Filter& f, double x)
    {
        // The sign flips on each call, so silence stores alternating plus and minus 1e-15 instead
        // of zeros; the same offset is taken off the result.
        f.offset = -f.offset;
        for (int k = 128; k >= 1; --k) {
            f.history[k] = f.history[k - 1];
        }
        f.history[0] = x + f.offset;
        double acc = (f.history[0] + f.history[128]) * tap(0);
        for (int k = 1; k <= 63; ++k) {
            acc = acc + (f.history[k] + f.history[128 - k]) * tap(k);
        }
        acc = acc + f.history[64] * tap(64);
        return acc - f.offset;
    }

    static double delay(std::vector<double>& memory, int& position, double x)
    {
        const int size = 64;
        if (position >= size) {
            position = 0;
        }
        // Read before the slot is overwritten: the value returned is 64 calls old, and zero for
        // the first 64.
        const double y = memory[position];
        memory[position] = x * static_cast<double>(1.0f);
        position = position + 1;
        return y;
    }

    float noiseTick()
    {
        // Three one-pole smoothers in single precision, each with its own draw, so a tick takes
        // three draws in fixed order. Draws of 0 from fresh state give -0.78096277 each time,
        // which the detector's two ticks cancel up to rounding.
        const float r1 = static_cast<float>(draw());
        n0 = ((n0 - r1) * 0.319f) + r1;
        const float r2 = static_cast<float>(draw());
        n1 = ((n1 - r2) * 0.7756f) + r2;
        const float r3 = static_cast<float>(draw());
        n2 = ((n2 - r3) * 0.9613f) + r3;
        const float s = (n1 * 0.07113478f) + (n0 * 0.02109238f);
        const float t = (n2 * 0.6887356f) + s;
        return (t * 9.313225746154785e-10f) - 0.78096277f;
    }

    double needleStep(double in)
    {
        const double c = std::exp(-4.60517018599 / (fs * 0.3));
        const double a = std::fabs(in);
        // The target overshoots by 1.25% in the direction of travel: for 0.8 it is 0.81 from below
        // and 0.79 from above, so the level hovers around a steady input.
        const double target = vuLevel < a ? a * 1.0125 : a * 0.9875;
        vuLevel = (vuLevel - target) * c + target;
        return vuLevel;
    }

    double fs;
    Draw draw;

    // Parameter copies.
    double ratio = 4.0;
    double makeupGain = 1.0;
    double releaseMs = 200.0;
    double attackMs = 10.0;
    double kneeParam = 0.0;
    double mix = 1.0;
    double thresholdParam = 15.0;
    int bypass = 0;
    int notBypassed = 1;
    int sidechainMode = 0;
    int oversampleFactor = 0;
    int latencySamples = 0;

    GainComputer comp;
    Filter upL, downL, upR, downR;
    std::vector<double> delayL;
    std::vector<double> delayR;
    int posL = 0;
    int posR = 0;
    float n0 = 0.0f, n1 = 0.0f, n2 = 0.0f;
    double vuLevel = 1.0;
    Work w;
    double needle = 0.0;
    int latency = 0;  // the latency the framework holds after the last block
};

// context is borrowed and must stay alive as long as the chain draws from it.
struct FunctionDraw {
    DrawFunction function;
    void* context;
    std::uint32_t operator()() const { return function(context); }
};

class Chain : public BasicChain<FunctionDraw> {
public:
    Chain(double sampleRate, DrawFunction draw, void* drawContext)
        : BasicChain<FunctionDraw>(sampleRate, FunctionDraw{draw, drawContext})
    {
    }
};

} // namespace dorvant::reference
