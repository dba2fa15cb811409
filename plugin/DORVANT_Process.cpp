#include <cmath>

#include "DORVANT.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kDryDelay = 64;  // host samples: the two half-band filters in cascade at 2x
} // namespace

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
    for (int i = 0; i < nFrames; ++i) {
        const double L = inputs[0][i];
        const double R = inputs[1][i];

        // The pair is summed, not averaged. Any mode but 0 and 1 selects nothing and keeps the
        // previous detector sample.
        const int mode = sidechainMode.load(kRelaxed);
        if (mode == 0 || mode == 1) {
            const double a = mode == 0 ? L : inputs[2][i];
            const double b = mode == 0 ? R : inputs[3][i];
            const double x1 = noise.tick();
            const double x2 = noise.tick();
            detector = x1 - (x2 - (a + b));
        }

        gainChangeDb = comp.processStereo(detector, detector);

        // After the gain computation, so a change governs the next sample.
        comp.attackCoef = std::pow(0.01, 1.0 / (attackMs.load(kRelaxed) * comp.sampleRate * 0.001));
        comp.releaseCoef = std::pow(0.01, 1.0 / (releaseMs.load(kRelaxed) * comp.sampleRate * 0.001));
        comp.holdSamples = 0;
        const double r = ratio.load(kRelaxed);
        if (comp.ratio != r) {
            comp.ratio = r;
            comp.setKneeGeometry();
        }
        if (comp.threshold != thresholdMap.result) {
            comp.threshold = thresholdMap.result;
            comp.setKneeGeometry();
        }
        if (comp.knee != kneeMap.result) {
            comp.knee = kneeMap.result;
            comp.setKneeGeometry();
        }
        comp.limitFlag = 0;

        const double g = std::exp(gainChangeDb * 0.1151292546497);  // 10^(dB/20)
        const double makeup = makeupGain.load(kRelaxed);

        if (oversampleFactor.load(kRelaxed) == 2) {
            osWorkL = upsampleFilterL.process(L);
            osWorkR = upsampleFilterR.process(R);
            // Doubled to make up for the stuffed zero sub-sample.
            osWorkL = (g * osWorkL) * 2.0;
            osWorkR = (g * osWorkR) * 2.0;
            osOutL = downsampleFilterL.process(osWorkL);
            osOutR = downsampleFilterR.process(osWorkR);
            // The zero sub-sample: it runs every filter once more; its results are discarded.
            osWorkL = upsampleFilterL.process(0.0);
            osWorkR = upsampleFilterR.process(0.0);
            osWorkL = (g * osWorkL) * 2.0;
            osWorkR = (g * osWorkR) * 2.0;
            downsampleFilterL.process(osWorkL);
            downsampleFilterR.process(osWorkR);
            wetL = makeup * osOutL;
            wetR = makeup * osOutR;
            dryL = dryDelayL.dl(L, kDryDelay);
            dryR = dryDelayR.dl(R, kDryDelay);
        } else {
            wetL = (L * g) * makeup;
            wetR = (R * g) * makeup;
            dryL = L;
            dryR = R;
        }

        const double m = mix.load(kRelaxed);
        outL = (1.0 - m) * dryL + m * wetL;
        outR = (1.0 - m) * dryR + m * wetR;

        if (bypass.load(kRelaxed) == 0) {
            outputs[0][i] = outL;
            outputs[1][i] = outR;
            meterInput = 1.0 - g;
        } else {
            // Bypass switched on during the block: the chain runs on, the input passes.
            outputs[0][i] = L;
            outputs[1][i] = R;
            meterInput = 0.0;
        }

        meterLevel = vu.Process(meterInput, sampleRate);
    }

    needleValue.store(meterLevel, kRelaxed);
    const int latency = notBypassed.load(kRelaxed) * latencySamples.load(kRelaxed);
    if (latency != GetLatency()) {
        SetLatency(latency);
    }
}
