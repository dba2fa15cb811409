#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "AAX_CIPlugParameters.h"
#include "AAX_Errors.h"
#include "IPlugAPIBase.h"
#include "IPlugConfig.h"
#include "IPlugProcessor.h"
#include "IPlugStructs.h"

namespace iplug {

// What the plug-in asks of the AAX host. Initialize sets one that forwards to the host's
// controller (tests may set their own with IPlugAAX::SetHost); without one these requests go
// nowhere. Every call comes on the host's main thread.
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

// The AAX plug-in base: the host-facing entry points and the render path. The host holds an
// instance as its AAX_IEffectParameters; its final Release destroys the whole plug-in object.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters {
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

    // [main] The creation function the host description registers: one new instance whose one
    // reference goes to the caller, or nullptr when it could not be made.
    static AAX_IEffectParameters* Create();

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
    AAX_Result UpdateParameterNormalizedValue(const char* hostID, double normalized) override;
    // [any] The host parameter's normalised value.
    AAX_Result GetParameterNormalizedValue(const char* hostID, double* normalized) const override;

    // The rest of the AAX host's entry points (AAX_IEffectParameters says which thread calls each).
    // Initialize takes the stem formats (a pair no configuration has is refused with
    // AAX_ERROR_INVALID_ARGUMENT) and the sample rate from the controller, then runs EffectInit.
    AAX_Result Initialize(AAX_IController* controller) override;
    // Removes the host parameters and forgets the controller.
    AAX_Result Uninitialize() override;
    AAX_Result GetNumberOfParameters(int32_t* count) const override;
    AAX_Result GetParameterInfo(int32_t index, AAX_SParameterInfo* info) const override;
    AAX_Result GetParameterValueFromNormalized(AAX_CParamID hostID, double normalized,
                                               double* value) const override;
    AAX_Result GetParameterNormalizedFromValue(AAX_CParamID hostID, double value,
                                               double* normalized) const override;
    AAX_Result GetParameterValueString(AAX_CParamID hostID, double normalized, char* out,
                                       int32_t capacity) const override;

    // The state as one chunk whose ID is the plug-in's unique ID (Config), built afresh from
    // SerializeState for every query. [main]
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
    // AAX_ERROR_INCORRECT_CHUNK_SIZE, writing nothing, when the record's room (its fSize on entry)
    // cannot hold the chunk.
    AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
    // Restores from the record's data (whatever it holds), posts every parameter's value to the
    // host, refreshes an open editor and counts the change.
    AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
    // A record of another chunk ID compares equal. A record whose data is shorter than the chunk
    // SerializeState writes now compares unequal: it lacks part of the state, and CompareState is
    // then not asked, so nothing beyond the record's data is read.
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;
    AAX_Result GetNumberOfChanges(int32_t* count) const override;

    // [main] The host's idle tick: OnTimer.
    AAX_Result TimerWakeup() override;
    // [main] The value SendParameterValueFromDelegate last sent towards paramIndex's controls.
    AAX_Result GetEditorFeedValue(int32_t paramIndex, double* normalized) const override;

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
                     int nFrames) override;

    // [main] The host's 20 ms idle tick: a changed latency to the host, queued values to the
    // editor, then OnIdle.
    void OnTimer() override;

    // Editor requests that go on to the host. [main]
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    bool HostHandlesParameterMouseDown(int paramIdx, uint32_t modifiers) override;
    bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override;

    // [main] Remembers the normalised value for GetEditorFeedValue, then passes it to the editor.
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

private:
    // The host side that Initialize installs: every request goes to the controller.
    class ControllerHost final : public IPlugAAXHost {
    public:
        AAX_IController* controller = nullptr;
        AAX_Result PostSetValueRequest(const char* hostID, double normalized) override;
        void TouchParameter(const char* hostID) override;
        void ReleaseParameter(const char* hostID) override;
        void SetSignalLatency(int samples) override;
        bool HandleParameterMouseDown(const char* hostID, uint32_t modifiers) override;
        bool ResizeView(int width, int height) override;
    };

    // The host parameter of hostID: its parameter, nullptr for Master Bypass (*isMasterBypass
    // then true); false when hostID names none.
    bool FindHostParameter(const char* hostID, const IParam** param, bool* isMasterBypass) const;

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

    ControllerHost mControllerHost;
    std::vector<double> mEditorFeed;             // per parameter index, main thread only
    std::atomic<int32_t> mNumChanges{0};         // state restores
};

} // namespace iplug

// The plug-in's factory, defined by the plug-in. [main]
iplug::IPlugAAX* MakePlug(const iplug::InstanceInfo& info);

inline AAX_IEffectParameters* iplug::IPlugAAX::Create()
{
    // A failed construction leaves no instance; the host is told by the null result.
    try {
        return MakePlug(InstanceInfo{});
    } catch (...) {
        return nullptr;
    }
}
