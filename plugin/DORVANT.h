#pragma once

#include <atomic>

#include "IPlugAAX.h"
#include "WDL_Mutex.h"
#include "dsp/OSAA.h"
#include "dsp/PinkNoise.h"
#include "dsp/VUClass.h"
#include "dsp/compressor.h"
#include "dsp/maxiDelayline.h"
#include "FastChain.h"

// The parameter slots shared by the processor and the editor.
enum EParams {
    kReserved = 0,  // never defined
    kRatio,
    kMakeUp,
    kRelease,
    kAttack,
    kKnee,
    kMix,
    kThreshold,
    kBypass,
    kExternalSidechain,
    kOversample,
    kMeter,         // never defined: carries the needle level to the editor
    kNumParams
};

// A linear map of value from [inLow, inHigh] onto [outLow, outHigh], with its arguments kept.
struct RangeMap {
    double value = 0.0;
    double inLow = 0.0;
    double inHigh = 0.0;
    double outLow = 0.0;
    double outHigh = 0.0;
    double result = 0.0;

    void set(double v, double inL, double inH, double outL, double outH) noexcept
    {
        value = v;
        inLow = inL;
        inHigh = inH;
        outLow = outL;
        outHigh = outH;
        result = (value - inLow) / (inHigh - inLow) * (outHigh - outLow) + outLow;
    }
};

// The compressor plug-in. Every unit and work value is held by value: the object is the one
// allocation an instance makes of its own.
class DORVANT : public iplug::IPlugAAX {
public:
    explicit DORVANT(const iplug::InstanceInfo& info);  // [main]
    ~DORVANT() override;

    using iplug::IPlugAAX::OnParamChange;
    void OnParamChange(int paramIdx) override;                               // [any]
    // The saved state: the editor record, then every parameter's value (DORVANT_State.cpp). [main]
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
    bool CompareState(const uint8_t* data, int startPos) const override;
    void OnIdle() override;                                                  // [main]
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override;  // [real-time]
    void OnReset() override;  // [main, or real-time before a block that outgrew the buffers]

    // Oversampled gain stage: per channel one filter before the gain, one after it, both at twice
    // the sample rate. Two in cascade delay by 64 host samples.
    OSAA upsampleFilterL;
    OSAA downsampleFilterL;
    OSAA upsampleFilterR;
    OSAA downsampleFilterR;
    double osWorkL = 0.0;
    double osWorkR = 0.0;
    double osOutL = 0.0;
    double osOutR = 0.0;
    double meterInput = 0.0;  // 1 - gain, into the needle ballistics
    double wetL = 0.0;
    double wetR = 0.0;
    std::atomic<int> latencySamples{0};  // relaxed: 64 while Oversample is on, else 0
    VUClass vu;                          // starts at level 1.0: the needle falls from full scale
    double meterLevel = 0.0;
    RangeMap thresholdMap;  // Threshold -15..15 onto -50..0 dB
    RangeMap kneeMap;       // Knee 0..20 onto the knee factor 0.1..6

    // Parameter copies kept by OnParamChange and read by ProcessBlock; each is one word, accessed
    // with relaxed ordering: no other data travels with it.
    std::atomic<double> ratio{4.0};
    std::atomic<double> thresholdParam{15.0};  // -15..15, mapped once per block
    std::atomic<double> makeupGain{1.0};       // linear
    std::atomic<double> releaseMs{200.0};
    std::atomic<double> attackMs{10.0};
    std::atomic<double> kneeParam{0.0};        // 0..20, mapped once per block
    std::atomic<int> bypass{0};
    std::atomic<int> notBypassed{1};           // always 1 - bypass
    std::atomic<int> oversampleFactor{0};      // 2 on, 0 off
    std::atomic<int> sidechainMode{0};         // 0 main pair, 1 side-chain pair
    std::atomic<double> mix{1.0};              // share of the processed signal, 0..1

    PinkNoise noise;
    compressor comp;
    double detector = 0.0;
    double gainChangeDb = 0.0;
    maxiDelayline dryDelayL;  // aligns the dry path with the oversampled wet path
    maxiDelayline dryDelayR;
    double dryL = 0.0;
    double dryR = 0.0;
    double outL = 0.0;
    double outR = 0.0;

    // The needle level of the last block, for the editor: stored once per block on the real-time
    // thread and loaded by OnIdle, both relaxed.
    std::atomic<double> needleValue{0.0};

    dorvant::FastChain fastChain;  // ProcessBlock's working memory: no allocation on the real-time path
};

// The process-wide lock that serialises the creation of instances (recursive; made on first use,
// destroyed at exit).
WDL_Mutex& PlugCreationMutex();
