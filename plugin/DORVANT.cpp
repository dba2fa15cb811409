/*
 * Sets up the compressor plug-in and keeps its settings ready for the audio thread. MakePlug
 * creates an instance under a process-wide lock; the constructor defines the parameters and runs
 * OnParamChange once for each. From then on OnParamChange converts a changed value and stores it
 * in an atomic that the processing reads, OnReset puts the compressor and filters into their
 * starting state, and OnIdle passes the needle level to the editor.
 */
#include "DORVANT.h"

#include <cmath>

#include "DORVANTEditor.h"
#include "DorvantInfo.h"

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the real-time thread reads the parameter copies without waiting");

namespace {

// Uses only constants, since it runs to feed the base constructor before any DORVANT member
// exists.
iplug::Config MakeConfig()
{
    iplug::Config config;
    // Counts slots 0 and 11 as well, which have no definition, so that the enum values serve
    // directly as parameter indices.
    config.nParams = kNumParams;
    config.nPresets = dorvant::kNumPresets;
    config.channelIOStr = dorvant::kChannelIOStr;
    config.pluginName = dorvant::kPluginName;
    config.productName = dorvant::kProductName;
    config.mfrName = dorvant::kMfrName;
    config.vendorVersion = dorvant::kVersion;
    config.uniqueID = static_cast<int>(dorvant::kUniqueID);
    config.mfrID = static_cast<int>(dorvant::kMfrID);
    // Fixed at construction; the figure that changes with Oversample is kept in latencySamples.
    config.latency = dorvant::kLatency;
    config.plugDoesMidiIn = false;
    config.plugDoesMidiOut = false;
    config.plugDoesMPE = false;
    config.plugDoesChunks = true;
    config.plugType = 0;  // an effect: the host's inputs are connected
    config.plugHasUI = true;
    config.plugWidth = dorvant::kEditorWidth;
    config.plugHeight = dorvant::kEditorHeight;
    config.plugMinWidth = dorvant::kEditorMinWidth;
    config.plugMaxWidth = dorvant::kEditorMaxWidth;
    config.plugMinHeight = dorvant::kEditorMinHeight;
    config.plugMaxHeight = dorvant::kEditorMaxHeight;
    config.plugHostResize = false;
    config.bundleID = dorvant::kBundleID;
    return config;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

} // namespace

WDL_Mutex& PlugCreationMutex()
{
    // A local static is initialised once even when two threads make their first plug-in together.
    static WDL_Mutex sMutex;
    return sMutex;
}

iplug::IPlugAAX* MakePlug(const iplug::InstanceInfo& info)
{
    // Held from before the allocation until the constructor returns or throws; the new-expression
    // frees the memory of a failed construction.
    WDL_MutexLock lock(PlugCreationMutex());
    return new DORVANT(info);
}

DORVANT::DORVANT(const iplug::InstanceInfo& info) : iplug::IPlugAAX(info, MakeConfig())
{
    using IParam = iplug::IParam;
    // The power curve spreads the low ratios over more of the control's travel: halfway gives
    // about 1 + 9 * 0.5^1.6 = 3.97.
    GetParam(kRatio)->InitDouble("Ratio", 4.0, 1.0, 10.0, 0.1, ":1", 0, "", IParam::ShapePowCurve(1.6),
                                 IParam::kUnitCustom, nullptr);
    // Kept on this scale and mapped onto -50..0 dB later: the default 15 becomes 0 dB, and 0
    // becomes -25 dB.
    GetParam(kThreshold)->InitDouble("Threshold", 15.0, -15.0, 15.0, 0.1, "dB", 0, "",
                                     IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
    GetParam(kMakeUp)->InitDouble("Make-Up", 0.0, 0.0, 15.0, 0.1, "dB", 0, "", IParam::ShapeLinear(),
                                  IParam::kUnitCustom, nullptr);
    GetParam(kRelease)->InitDouble("Release", 200.0, 50.0, 2000.0, 1.0, "ms", 0, "",
                                   IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
    GetParam(kAttack)->InitDouble("Attack", 10.0, 1.5, 100.0, 0.5, "ms", 0, "", IParam::ShapeLinear(),
                                  IParam::kUnitCustom, nullptr);
    GetParam(kKnee)->InitDouble("Knee", 0.0, 0.0, 20.0, 1.0, "dB", 0, "", IParam::ShapeLinear(),
                                IParam::kUnitCustom, nullptr);
    GetParam(kMix)->InitDouble("Mix", 100.0, 0.0, 100.0, 1.0, "%", 0, "", IParam::ShapeLinear(),
                               IParam::kUnitCustom, nullptr);
    GetParam(kBypass)->InitInt("Bypass", 0, 0, 1, "", 0, "");
    GetParam(kExternalSidechain)->InitInt("External Sidechain", 0, 0, 1, "", 0, "");
    GetParam(kOversample)->InitInt("Oversample", 0, 0, 1, "", 0, "");
    GetParam(kOversample)->SetDisplayText(0.0, "Oversampling Off");
    GetParam(kOversample)->SetDisplayText(1.0, "Oversampling On");

    // The member initialisers already hold these values; deriving them from the parameters keeps
    // the two from drifting apart.
    for (int i = kRatio; i <= kOversample; ++i) {
        // Within the constructor this virtual call reaches DORVANT's own version.
        OnParamChange(i);
    }

    // Last: the editor's graphics factory, then its layout function.
    mMakeGraphicsFunc = dorvant::MakeGraphicsFactory(*this);
    mLayoutFunc = dorvant::LayoutEditor;
}

DORVANT::~DORVANT() = default;

void DORVANT::OnParamChange(int paramIdx)
{
    // Slots 0 and 11 are turned away before GetParam is asked for them.
    if (paramIdx < kRatio || paramIdx > kOversample) {
        return;
    }
    // Constrained by the framework: the switches hold 0 or 1.
    const double v = GetParam(paramIdx)->Value();
    switch (paramIdx) {
    case kRatio:
        ratio.store(v, kRelaxed);
        break;
    case kMakeUp:
        // Decibels become a linear factor here, so the audio thread needs no power function for
        // it: 0 dB gives 1, 6 dB about 1.995.
        makeupGain.store(std::pow(10.0, v / 20.0), kRelaxed);
        break;
    case kRelease:
        releaseMs.store(v, kRelaxed);
        break;
    case kAttack:
        attackMs.store(v, kRelaxed);
        break;
    case kKnee:
        kneeParam.store(v, kRelaxed);
        break;
    case kMix:
        mix.store(v / 100.0, kRelaxed);
        break;
    case kThreshold:
        thresholdParam.store(v, kRelaxed);
        break;
    case kBypass: {
        const int n = static_cast<int>(v);
        // Any other value leaves both copies as they were.
        if (n == 1 || n == 0) {
            bypass.store(n, kRelaxed);
            notBypassed.store(1 - n, kRelaxed);
        }
        break;
    }
    case kExternalSidechain:
        sidechainMode.store(static_cast<int>(v), kRelaxed);
        break;
    case kOversample: {
        const int n = static_cast<int>(v);
        if (n == 1) {
            // The factor and its delay are set as a pair: 2 goes with 64 samples, 0 with none.
            oversampleFactor.store(2, kRelaxed);
            latencySamples.store(64, kRelaxed);
        } else if (n == 0) {
            oversampleFactor.store(0, kRelaxed);
            latencySamples.store(0, kRelaxed);
        }
        break;
    }
    default:
        break;
    }
}

void DORVANT::OnReset()
{
    const double fs = GetSampleRate();
    // Runs first, so the assignments below stand whatever it leaves in those fields.
    comp.init(10.0, 100.0, 0.0, fs);
    // The knee geometry for ratio 10, threshold 0 dB, knee factor 10: the width -0 * 10 is a
    // negative zero, so the knee is hard. The processing takes over from the second sample.
    comp.limitFlag = 0;
    comp.ratio = 10.0;
    comp.threshold = 0.0;
    comp.gainReductionDb = 0.0;
    comp.knee = 10.0;
    comp.kneeWidth = -0.0;
    comp.kneeLow = 0.0;
    comp.kneeHigh = 0.0;
    // Equals 1 - 1/10, for the ratio of 10 set above.
    comp.slope = 0.9;
    upsampleFilterL.clear();
    downsampleFilterL.clear();
    upsampleFilterR.clear();
    downsampleFilterR.clear();
}

void DORVANT::OnIdle()
{
    // The meter has no parameter of its own; its slot only carries the level, read here without
    // waiting for the audio thread.
    SendParameterValueFromDelegate(kMeter, needleValue.load(kRelaxed), false);
}
