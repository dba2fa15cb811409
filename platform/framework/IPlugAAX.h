#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "AAX_Errors.h"
#include "IPlugAPIBase.h"
#include "IPlugConfig.h"
#include "IPlugProcessor.h"

namespace iplug {

// What the plug-in asks of the AAX host. The host sets one with IPlugAAX::SetHost; without one
// these requests go nowhere. Every call comes on the host's main thread.
class IPlugAAXHost {
public:
    virtual ~IPlugAAXHost() = default;
    // An editor gesture or a restore asks the host to set a host parameter (normalised 0..1); the
    // host applies it through IPlugAAX::UpdateParameterNormalizedValue. An unknown ID is refused.
    virtual AAX_Result PostSetValueRequest(const char* hostID, double normalized) = 0;
    virtual void TouchParameter(const char* hostID) = 0;    // an editor gesture starts
    virtual void ReleaseParameter(const char* hostID) = 0;  // and ends
    // The plug-in's processing delay changed (samples).
    virtual void SetSignalLatency(int samples) = 0;
    // true: the host handled a press on the control of hostID (modifier bits: EModifierKeys).
    virtual bool HandleParameterMouseDown(const char* hostID, uint32_t modifiers) = 0;
    // The editor wants a view of width x height points; true when the host resized it.
    virtual bool ResizeView(int width, int height) = 0;
};

// The AAX plug-in base: the host-facing entry points and the render path.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor {
public:
    static constexpr const char* kMasterBypassID = "MasterBypass";
    static constexpr const char* kMasterBypassName = "Master Bypass";
    // The pass-through's longest delay; a longer latency is still reported, the copy is delayed
    // by this much. A power of two.
    static constexpr int kMaxPassThroughDelay = 4096;

    // [main] Makes the Config's parameter objects at their defaults; throws when the Config's
    // channel-I/O string is malformed or memory runs out.
    IPlugAAX(const InstanceInfo& info, const Config& config);
    ~IPlugAAX() override;

    // [main] The creation function the host description registers: one new instance, owned by
    // the caller.
    static IPlugAAX* Create();

    // [main] Before EffectInit. Not owned; nullptr detaches.
    void SetHost(IPlugAAXHost* host) { mHost.store(host, std::memory_order_release); }
    IPlugAAXHost* GetHost() const { return mHost.load(std::memory_order_acquire); }

    // [main] Before the host renders: the channel counts of the main input and output bus (the
    // stem format of the instance). false, and nothing changes, when no configuration has them.
    // A new instance has the widest main buses.
    bool SetMainChannelCounts(int nInputs, int nOutputs);
    int GetMainInputChannels() const { return mNMainIn.load(std::memory_order_relaxed); }
    int GetMainOutputChannels() const { return mNMainOut.load(std::memory_order_relaxed); }

    // [main] The host's initialisation: registers the host parameters ("Master Bypass", then each
    // defined parameter with ID index + 1), takes the sample rate (a rate that is not a positive
    // number leaves the current one) and calls OnReset.
    AAX_Result EffectInit(float sampleRate);

    // [any; one thread at a time] A host parameter change. AAX_ERROR_INVALID_PARAMETER_ID for an
    // ID that names no registered host parameter. A NaN leaves the value as it was.
    AAX_Result UpdateParameterNormalizedValue(const char* hostID, double normalized);
    // [any] The host parameter's normalised value.
    AAX_Result GetParameterNormalizedValue(const char* hostID, double* normalized) const;

    // [any] The registered host parameters, "Master Bypass" first; none before EffectInit.
    int NHostParameters() const;
    const char* GetHostParameterID(int hostParamIdx) const;      // nullptr out of range
    int GetHostParameterParamIdx(int hostParamIdx) const;        // -1 for Master Bypass or out of range
    // [any] The host ID of a parameter index ("1" for index 0), registered or not; nullptr out of range.
    const char* GetParamHostID(int paramIdx) const;
    // [any] The host's master bypass: its normalised value above 0.5.
    bool IsMasterBypassed() const { return mMasterBypass.load(std::memory_order_relaxed) > 0.5; }

    // [real-time] One block from the host: inputs holds the main input channels, outputs the main
    // output channels (GetMain...Channels each), sideChain the key channel or nullptr when the host
    // routes none. A null channel pointer reads as silence or is skipped.
    void RenderAudio(const float* const* inputs, float* const* outputs, const float* sideChain,
                     int nFrames);

    // [main] The host's 20 ms idle tick: a changed latency to the host, queued values to the
    // editor, then OnIdle.
    void OnTimer() override;

    // Editor requests that go on to the host. [main]
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    bool HostHandlesParameterMouseDown(int paramIdx, uint32_t modifiers) override;
    bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override;

private:
    int FindHostParam(const char* hostID) const;  // parameter index, -1 when not registered
    void PrepareBuffers(int blockSize);
    void PassThrough(const float* const* inputs, float* const* outputs, int nFrames);

    std::atomic<IPlugAAXHost*> mHost{nullptr};
    std::vector<std::string> mParamHostIDs;      // per parameter index
    std::vector<int> mHostParams;                // parameter indices, registration order
    std::atomic<bool> mHostParamsRegistered{false};
    std::atomic<double> mMasterBypass{0.0};      // normalised
    std::atomic<int> mNMainIn{0};
    std::atomic<int> mNMainOut{0};

    // Render state, touched by the real-time thread only once rendering has begun.
    std::vector<double> mInData;                 // MaxNChannels(kInput) x block size
    std::vector<double> mOutData;                // MaxNChannels(kOutput) x block size
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;
    std::vector<float> mDelayRing;               // per main output channel, kMaxPassThroughDelay
    int mDelayWrite = 0;
};

} // namespace iplug

// The plug-in's factory, defined by the plug-in. [main]
iplug::IPlugAAX* MakePlug(const iplug::InstanceInfo& info);

inline iplug::IPlugAAX* iplug::IPlugAAX::Create()
{
    return MakePlug(InstanceInfo{});
}
