#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "DORVANT.h"
#include "reference_chain.h"

namespace dorvant::test {

// A new instance as the host gets it: through the factory, under the creation lock.
inline std::unique_ptr<DORVANT> NewInstance()
{
    return std::unique_ptr<DORVANT>(static_cast<DORVANT*>(MakePlug(iplug::InstanceInfo{})));
}

// The host's road for a parameter change: its normalised value through the host ID.
inline AAX_Result HostSet(DORVANT& plug, int paramIdx, double value)
{
    return plug.UpdateParameterNormalizedValue(plug.GetParamHostID(paramIdx),
                                               plug.GetParam(paramIdx)->ToNormalized(value));
}

// The road of a restored value: stored exactly as given (then constrained), then OnParamChange.
inline void StoreValue(DORVANT& plug, int paramIdx, double value)
{
    plug.GetParam(paramIdx)->Set(value);
    plug.OnParamChange(paramIdx, iplug::kPresetRecall);
}

// The parameter values the instance holds, for the reference model.
inline reference::Settings SettingsOf(const DORVANT& plug)
{
    reference::Settings s;
    s.ratio = plug.GetParam(kRatio)->Value();
    s.makeUpDb = plug.GetParam(kMakeUp)->Value();
    s.releaseMs = plug.GetParam(kRelease)->Value();
    s.attackMs = plug.GetParam(kAttack)->Value();
    s.knee = plug.GetParam(kKnee)->Value();
    s.mixPercent = plug.GetParam(kMix)->Value();
    s.threshold = plug.GetParam(kThreshold)->Value();
    s.bypass = plug.GetParam(kBypass)->Value();
    s.externalSidechain = plug.GetParam(kExternalSidechain)->Value();
    s.oversample = plug.GetParam(kOversample)->Value();
    return s;
}

// Double channel buffers in the layout ProcessBlock takes: four inputs, two outputs.
struct Buffers {
    explicit Buffers(int frames) : frames(frames)
    {
        for (int c = 0; c < 4; ++c) {
            in[c].assign(frames, 0.0);
            inPtrs[c] = in[c].data();
        }
        for (int c = 0; c < 2; ++c) {
            out[c].assign(frames, 0.0);
            outPtrs[c] = out[c].data();
        }
    }
    // Pointers to frame `offset` of every channel.
    double** inAt(int offset)
    {
        for (int c = 0; c < 4; ++c) {
            inOffsetPtrs[c] = in[c].data() + offset;
        }
        return inOffsetPtrs;
    }
    double** outAt(int offset)
    {
        for (int c = 0; c < 2; ++c) {
            outOffsetPtrs[c] = out[c].data() + offset;
        }
        return outOffsetPtrs;
    }

    int frames;
    std::vector<double> in[4];
    std::vector<double> out[2];
    double* inPtrs[4];
    double* outPtrs[2];
    double* inOffsetPtrs[4];
    double* outOffsetPtrs[2];
};

// A short fixed test signal: two tones under a swelling envelope, loud enough to compress.
inline double TestSignal(int channel, int i)
{
    const double t = static_cast<double>(i);
    const double env = 0.05 + 0.9 * (0.5 - 0.5 * std::cos(t * 0.0021));
    return channel == 0 ? env * std::sin(t * 0.0613) : env * 0.8 * std::sin(t * 0.1371 + 0.4);
}

} // namespace dorvant::test
