#pragma once

#include <cmath>
#include <cstdint>

// Peak envelope follower: one-pole attack and release with an optional hold.
// Used from the processor's reset and block processing, one thread at a time.
class envFollower {
public:
    double attackCoef = 0.9793314582608171;   // init coefficient for 5 ms at 44100 Hz
    double releaseCoef = 0.9979136668688285;  // init coefficient for 50 ms at 44100 Hz
    double envelope = 0.0;                    // linear, in the input's units
    double sampleRate = 44100.0;              // Hz, as given to the last init
    std::int32_t holdCounter = 0;             // hold steps since the last attack step
    std::int32_t holdSamples = 0;             // hold length in calls

    // Times in milliseconds, rate in Hz. pow(0.01, 1/n) covers 99 % of a step in n samples.
    // Allocates nothing, so it may run on the real-time thread.
    virtual void init(double attackMs, double releaseMs, double holdMs, double rate) noexcept
    {
        sampleRate = rate;
        attackCoef = std::pow(0.01, 1.0 / ((attackMs * rate) * 0.001));
        releaseCoef = std::pow(0.01, 1.0 / ((releaseMs * rate) * 0.001));
        holdSamples = truncateToInt(holdMs / 1000.0 * rate);
        envelope = 0.0;
        holdCounter = 0;
    }

private:
    // Toward zero, saturating: a value outside the int range (or NaN) has no int to become.
    static std::int32_t truncateToInt(double v) noexcept
    {
        if (!(v > -2147483649.0)) {
            return v < 0.0 ? INT32_MIN : 0;
        }
        if (v >= 2147483648.0) {
            return INT32_MAX;
        }
        return static_cast<std::int32_t>(v);
    }
};

// Gain computer: the envelope in dB mapped through threshold, ratio and a quadratic
// soft knee centred on the threshold, giving a gain change in dB (0 or negative).
class compressor : public envFollower {
public:
    double gainReductionDb = 0.0;  // dB, result of the last processStereo
    double knee = 0.0;             // knee width in dB per dB of threshold below 0 dB
    double ratio = 4.0;
    double threshold = 0.0;        // dB
    double kneeWidth = 0.0;        // dB
    double kneeLow = 0.0;          // dB
    double kneeHigh = 0.0;         // dB
    double slope = 0.75;           // 1 - 1/ratio (1 in limit mode), scaled inside the knee
    std::int32_t limitFlag = 0;    // non-zero: slope 1 whatever the ratio

    // processStereo reads the knee edges as stored, so whoever changes ratio, threshold
    // or knee calls this before the next sample.
    void setKneeGeometry() noexcept
    {
        kneeWidth = (-threshold) * knee;
        kneeLow = threshold - kneeWidth * 0.5;
        kneeHigh = kneeWidth * 0.5 + threshold;
        slope = limitFlag != 0 ? 1.0 : 1.0 - 1.0 / ratio;
    }

    // Returns the gain change in dB. NaN in a makes the input NaN; NaN in b alone is ignored.
    double processStereo(double a, double b) noexcept
    {
        const double x = std::fabs(b > a ? b : a);
        if (x > envelope) {
            envelope = (envelope - x) * attackCoef + x;
            holdCounter = 0;
        } else if (holdCounter < holdSamples) {
            ++holdCounter;
        } else {
            envelope = (envelope - x) * releaseCoef + x;
        }

        // 20 / ln 10: the envelope in dB; an envelope of 0 gives -inf.
        const double level = std::log(std::fabs(envelope)) * 8.685889638065037;
        const double s = limitFlag != 0 ? 1.0 : 1.0 - 1.0 / ratio;
        slope = s;

        double result;
        if (kneeWidth > 0.0 && kneeLow < level && level < kneeHigh) {
            slope = s * (((level - kneeLow) / kneeWidth) * 0.5);
            result = (kneeLow - level) * slope;
        } else {
            const double r = (threshold - level) * s;
            result = r < 0.0 ? r : 0.0;  // NaN and both zeros give +0
        }
        gainReductionDb = result;
        return result;
    }
};
