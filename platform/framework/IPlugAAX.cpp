/*
 * Connects an AAX host to a plug-in: it maps host parameter IDs to parameters, turns the host's
 * float blocks into the double buffers the plug-in processes, and moves state in and out as
 * chunks. Initialize settles the channel counts, installs the controller as the request target and
 * runs EffectInit; until that has registered the host parameters, lookups by ID find nothing. A
 * host change goes through UpdateParameterNormalizedValue into the parameter and on to the
 * editor's queue. An editor gesture goes the other way, as a request to the host. RenderAudio
 * feeds a delay ring on every block, so master bypass can switch to the dry signal at the
 * plug-in's own latency.
 */
#include "IPlugAAX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AAX_SPlugInChunk.h"

namespace iplug {

namespace {
// With a length of 4096 the mask is 4095, so slot 4095 + 1 wraps to 0 and a read position of -3
// wraps to 4093. Negative positions come out right only because the length is a power of two.
constexpr int kDelayMask = IPlugAAX::kMaxPassThroughDelay - 1;
static_assert((IPlugAAX::kMaxPassThroughDelay & kDelayMask) == 0, "the delay ring wraps by masking");

// A null ID matches nothing, so callers may pass the host's pointer on unchecked.
bool IsMasterBypassID(const char* hostID)
{
    return hostID && std::strcmp(hostID, IPlugAAX::kMasterBypassID) == 0;
}
} // namespace

// Allocates everything the render path needs for the current block size, so that RenderAudio
// allocates only when a longer block arrives.
IPlugAAX::IPlugAAX(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config)
{
    // The ID strings are made once and the vector is not changed afterwards, so the c_str pointers
    // handed out by GetHostParameterID and GetParamHostID stay valid as long as the instance.
    mParamHostIDs.reserve(NParams());
    for (int i = 0; i < NParams(); ++i) {
        // IDs follow the parameter index, not the registration order: index 0 is "1" and index 4
        // is "5", whether or not the parameters between them are shown to the host.
        mParamHostIDs.push_back(std::to_string(i + 1));
    }
    int widestIn = 0;
    int widestOut = 0;
    // The two maxima are taken separately, so they may come from different configurations: 1 in, 2
    // out and 2 in, 1 out together give 2 and 2. SetMainChannelCounts later puts a pair from a
    // single configuration in their place.
    for (const IOConfig& c : GetChannelIOConfigs()) {
        widestIn = std::max(widestIn, c.NChansOnBus(kInput, 0));
        widestOut = std::max(widestOut, c.NChansOnBus(kOutput, 0));
    }
    mNMainIn.store(widestIn, std::memory_order_relaxed);
    mNMainOut.store(widestOut, std::memory_order_relaxed);
    SetChannelsConnectedThisBlock(widestIn, widestOut);
    // One stretch of kMaxPassThroughDelay samples for each output channel the plug-in can have, so
    // a later change of the main channel counts needs no new ring.
    mDelayRing.assign(static_cast<size_t>(MaxNChannels(kOutput)) * kMaxPassThroughDelay, 0.0f);
    mEditorFeed.assign(static_cast<size_t>(NParams()), 0.0);
    mInPtrs.assign(MaxNChannels(kInput), nullptr);
    mOutPtrs.assign(MaxNChannels(kOutput), nullptr);
    // Must follow the sizing of the two pointer vectors, because PrepareBuffers takes the channel
    // counts from their sizes.
    PrepareBuffers(GetBlockSize());
}

IPlugAAX::~IPlugAAX() = default;

// Both counts must match within one configuration. With 1-1 and 2-2 on offer, a request for 1 in
// and 2 out is refused.
bool IPlugAAX::SetMainChannelCounts(int nInputs, int nOutputs)
{
    for (const IOConfig& c : GetChannelIOConfigs()) {
        if (c.NChansOnBus(kInput, 0) == nInputs && c.NChansOnBus(kOutput, 0) == nOutputs) {
            mNMainIn.store(nInputs, std::memory_order_relaxed);
            mNMainOut.store(nOutputs, std::memory_order_relaxed);
            SetChannelsConnectedThisBlock(nInputs, nOutputs);
            return true;
        }
    }
    return false;
}

AAX_Result IPlugAAX::EffectInit(float sampleRate)
{
    // The list is filled only while the flag is down, so a second EffectInit without an
    // Uninitialize between them adds no duplicates.
    if (!mHostParamsRegistered.load(std::memory_order_relaxed)) {
        for (int i = 0; i < NParams(); ++i) {
            // A parameter of type none keeps its index and ID string but is left out of the host's
            // list. If index 1 of three is such a parameter, the host sees Master Bypass, "1" and
            // "3".
            if (GetParam(i)->Type() != IParam::kTypeNone) {
                mHostParams.push_back(i);
            }
        }
        mHostParamsRegistered.store(true, std::memory_order_release);  // publishes mHostParams
    }
    const double rate = static_cast<double>(sampleRate);
    if (std::isfinite(rate) && rate > 0.0) {
        SetSampleRate(rate);
    }
    // Comes after the sample rate is set, so the plug-in resets itself for the new rate.
    OnReset();
    return AAX_SUCCESS;
}

// Returns the parameter index, not the position in mHostParams. The acquire load pairs with the
// release in EffectInit: a thread that sees the flag up also sees the complete list.
int IPlugAAX::FindHostParam(const char* hostID) const
{
    if (!hostID || !mHostParamsRegistered.load(std::memory_order_acquire)) {
        return -1;
    }
    for (int idx : mHostParams) {
        if (mParamHostIDs[idx] == hostID) {
            return idx;
        }
    }
    return -1;
}

// Master Bypass has no IParam behind it, so it is handled first and kept in its own atomic. It
// reaches neither OnParamChange nor the editor queue.
AAX_Result IPlugAAX::UpdateParameterNormalizedValue(const char* hostID, double normalized)
{
    if (IsMasterBypassID(hostID) && mHostParamsRegistered.load(std::memory_order_acquire)) {
        if (!std::isnan(normalized)) {
            mMasterBypass.store(std::clamp(normalized, 0.0, 1.0), std::memory_order_relaxed);
        }
        return AAX_SUCCESS;
    }
    const int paramIdx = FindHostParam(hostID);
    if (paramIdx < 0) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    IParam* param = GetParam(paramIdx);
    // The host applying a value the plug-in posted names the parameter's own position: the value
    // stays as it is, since the way through the shape and back need not return it exactly.
    if (normalized != param->GetNormalized()) {
        param->SetNormalized(normalized);
    }
    // Runs even when the value was already equal. A gesture from the editor comes back through
    // here as a host change, and the plug-in still has to be told of it.
    OnParamChange(paramIdx, kHost, -1);
    // Queues the value read back from the parameter rather than the host's number, so the editor
    // shows what the parameter really holds. OnTimer delivers it on the main thread.
    EnqueueParamForEditor(paramIdx, param->Value());
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterNormalizedValue(const char* hostID, double* normalized) const
{
    if (!normalized) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (IsMasterBypassID(hostID) && mHostParamsRegistered.load(std::memory_order_acquire)) {
        *normalized = mMasterBypass.load(std::memory_order_relaxed);
        return AAX_SUCCESS;
    }
    const int paramIdx = FindHostParam(hostID);
    if (paramIdx < 0) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    *normalized = GetParam(paramIdx)->GetNormalized();
    return AAX_SUCCESS;
}

// The extra one is Master Bypass, which is not stored in mHostParams. Before registration the
// count is 0, which makes the range checks in the two lookups below fail for every index.
int IPlugAAX::NHostParameters() const
{
    return mHostParamsRegistered.load(std::memory_order_acquire)
               ? 1 + static_cast<int>(mHostParams.size())
               : 0;
}

const char* IPlugAAX::GetHostParameterID(int hostParamIdx) const
{
    if (hostParamIdx < 0 || hostParamIdx >= NHostParameters()) {
        return nullptr;
    }
    // Host index 0 is Master Bypass, so the list is read one place lower. With mHostParams holding
    // 0 and 2, host index 2 reads entry 1, which is parameter 2 with the ID "3".
    return hostParamIdx == 0 ? kMasterBypassID : mParamHostIDs[mHostParams[hostParamIdx - 1]].c_str();
}

int IPlugAAX::GetHostParameterParamIdx(int hostParamIdx) const
{
    if (hostParamIdx < 1 || hostParamIdx >= NHostParameters()) {
        return -1;
    }
    return mHostParams[hostParamIdx - 1];
}

const char* IPlugAAX::GetParamHostID(int paramIdx) const
{
    return paramIdx >= 0 && paramIdx < NParams() ? mParamHostIDs[paramIdx].c_str() : nullptr;
}

// Each direction is one block of memory with the channels end to end: at 512 frames channel 1
// starts at sample 512. The pointers are set again after every assign, since assign may move the
// storage.
void IPlugAAX::PrepareBuffers(int blockSize)
{
    const size_t frames = static_cast<size_t>(blockSize);
    mInData.assign(mInPtrs.size() * frames, 0.0);
    mOutData.assign(mOutPtrs.size() * frames, 0.0);
    for (size_t c = 0; c < mInPtrs.size(); ++c) {
        mInPtrs[c] = mInData.data() + c * frames;
    }
    for (size_t c = 0; c < mOutPtrs.size(); ++c) {
        mOutPtrs[c] = mOutData.data() + c * frames;
    }
}

// Writes the main inputs into the ring and, when outputs is given, copies them out delayed by the
// latency. With null outputs it only keeps the ring's history up to date.
void IPlugAAX::PassThrough(const float* const* inputs, float* const* outputs, int nFrames)
{
    // The ring always takes the input, so a copy that starts in the middle of the stream is
    // delayed from its first sample on.
    const int nIn = GetMainInputChannels();
    const int nOut = GetMainOutputChannels();
    // Stops at 4095 because a delay of 4096 would mask back to the slot just written and give no
    // delay at all.
    const int delay = std::min(GetLatency(), kMaxPassThroughDelay - 1);
    // Every channel starts from this same position, so the member is moved on only after the
    // channel loop.
    const int write = mDelayWrite;
    for (int c = 0; c < nOut; ++c) {
        float* ring = mDelayRing.data() + static_cast<size_t>(c) * kMaxPassThroughDelay;
        const float* in = c < nIn && inputs ? inputs[c] : nullptr;
        float* out = outputs ? outputs[c] : nullptr;
        for (int i = 0; i < nFrames; ++i) {
            const int w = (write + i) & kDelayMask;
            // Written before the read below, so a delay of 0 returns the current sample. With a
            // delay of 3 and writing from slot 0, the first read takes slot 4093 and the fourth
            // takes slot 0, the first sample written.
            ring[w] = in ? in[i] : 0.0f;
            if (out) {
                out[i] = ring[(w - delay) & kDelayMask];
            }
        }
    }
    mDelayWrite = (write + nFrames) & kDelayMask;
}

void IPlugAAX::RenderAudio(const float* const* inputs, float* const* outputs, const float* sideChain,
                           int nFrames)
{
    // A negative frame count is treated as an empty block.
    const int n = nFrames > 0 ? nFrames : 0;
    if (n > GetBlockSize()) {
        // The one place this path allocates: a block longer than any before.
        PrepareBuffers(n);
        // The buffers have grown by now, and the new size is set before OnReset so that the
        // plug-in resets itself for it. A shorter block later uses just the front of each channel.
        SetBlockSize(n);
        OnReset();
    }

    if (IsMasterBypassed()) {
        PassThrough(inputs, outputs, n);
        return;
    }
    // Feeds the ring while the plug-in is processing, so that switching bypass on finds the
    // delayed input already there. It has to read the inputs before the outputs are written, as a
    // host may pass the same buffers for both.
    PassThrough(inputs, nullptr, n);

    const int nIn = GetMainInputChannels();
    const int nOut = GetMainOutputChannels();
    const int sideChainChannel = GetInputBusChannelOffset(1);
    const bool hasSideChain = sideChain && sideChainChannel >= 0;
    // Set for each block, since the key may be present in one block and missing in the next.
    SetChannelsConnectedThisBlock(nIn + (hasSideChain ? 1 : 0), nOut);

    // Covers every input channel the plug-in can have, not only the connected ones. Those without
    // a source are filled with silence, so no samples from an earlier block remain in them.
    for (int c = 0; c < static_cast<int>(mInPtrs.size()); ++c) {
        const float* src = nullptr;
        if (c < nIn) {
            src = inputs ? inputs[c] : nullptr;
        } else if (hasSideChain && c == sideChainChannel) {
            src = sideChain;
        }
        double* dst = mInPtrs[c];
        if (src) {
            for (int i = 0; i < n; ++i) {
                dst[i] = static_cast<double>(src[i]);
            }
        } else {
            std::fill(dst, dst + n, 0.0);
        }
    }
    // An output channel that ProcessBlock leaves untouched is then silent instead of repeating the
    // previous block.
    for (double* out : mOutPtrs) {
        std::fill(out, out + n, 0.0);
    }

    ProcessBlock(mInPtrs.data(), mOutPtrs.data(), n);

    for (int c = 0; c < nOut && outputs; ++c) {
        if (float* dst = outputs[c]) {
            const double* src = mOutPtrs[c];
            for (int i = 0; i < n; ++i) {
                dst[i] = static_cast<float>(src[i]);
            }
        }
    }
}

void IPlugAAX::OnTimer()
{
    if (IPlugAAXHost* host = GetHost()) {
        int latency = 0;
        // Asked only when a host is attached, so a latency change is not taken while there is
        // nobody to report it to.
        if (TakeLatencyChange(latency)) {
            host->SetSignalLatency(latency);
        }
    }
    IPlugAPIBase::OnTimer();
}

// The base call comes first, and the value posted is then read from the parameter instead of the
// argument. When the host sends that same number back, UpdateParameterNormalizedValue finds it
// equal and leaves the parameter alone.
void IPlugAAX::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    IEditorDelegate::SendParameterValueFromUI(paramIdx, normalizedValue);
    const IParam* param = GetParam(paramIdx);
    IPlugAAXHost* host = GetHost();
    if (param && host) {
        host->PostSetValueRequest(GetParamHostID(paramIdx), param->GetNormalized());
    }
}

void IPlugAAX::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    IPlugAAXHost* host = GetHost();
    // GetParam doubles as the range check: an index without a parameter sends nothing to the host.
    // The other editor requests rely on it in the same way.
    if (host && GetParam(paramIdx)) {
        host->TouchParameter(GetParamHostID(paramIdx));
    }
}

void IPlugAAX::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    IPlugAAXHost* host = GetHost();
    if (host && GetParam(paramIdx)) {
        host->ReleaseParameter(GetParamHostID(paramIdx));
    }
}

bool IPlugAAX::HostHandlesParameterMouseDown(int paramIdx, uint32_t modifiers)
{
    IPlugAAXHost* host = GetHost();
    return host && GetParam(paramIdx) && host->HandleParameterMouseDown(GetParamHostID(paramIdx), modifiers);
}

// When no platform resize is needed the answer is true without asking the host. Otherwise the host
// decides, and having no host counts as a refusal.
bool IPlugAAX::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
    if (!needsPlatformResize) {
        return true;
    }
    IPlugAAXHost* host = GetHost();
    return host && host->ResizeView(viewWidth, viewHeight);
}

// ---- the AAX host's entry points

namespace {

// Copies text into out (capacity bytes with the NUL), cut to fit.
void CopyText(const char* text, char* out, std::size_t capacity)
{
    // Without this check capacity - 1 would wrap round to the largest size_t and the copy would
    // not be limited.
    if (capacity == 0) {
        return;
    }
    // One byte is kept for the NUL: "Master Bypass" into 8 bytes copies the 7 characters "Master "
    // and then ends the text.
    const std::size_t n = std::min(std::strlen(text), capacity - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

int ChannelsOf(AAX_EStemFormat format)
{
    return AAX_StemFormatChannelCount(format);
}

} // namespace

// The controller pointer is null before Initialize and after Uninitialize, so each forwarder
// checks it and then reports failure or does nothing.
AAX_Result IPlugAAX::ControllerHost::PostSetValueRequest(const char* hostID, double normalized)
{
    return controller ? controller->PostSetValueRequest(hostID, normalized) : AAX_ERROR_NULL_OBJECT;
}

void IPlugAAX::ControllerHost::TouchParameter(const char* hostID)
{
    if (controller) {
        controller->PostTouchRequest(hostID);
    }
}

void IPlugAAX::ControllerHost::ReleaseParameter(const char* hostID)
{
    if (controller) {
        controller->PostReleaseRequest(hostID);
    }
}

void IPlugAAX::ControllerHost::SetSignalLatency(int samples)
{
    if (controller) {
        controller->SetSignalLatency(samples);
    }
}

bool IPlugAAX::ControllerHost::HandleParameterMouseDown(const char* hostID, uint32_t modifiers)
{
    // Starts as not handled, and both a successful call and a nonzero flag are needed for true. A
    // controller that fails leaves the press to the editor.
    AAX_CBoolean handled = 0;
    return controller && controller->HandleParameterMouseDown(hostID, modifiers, &handled) == AAX_SUCCESS &&
           handled != 0;
}

bool IPlugAAX::ControllerHost::ResizeView(int width, int height)
{
    return controller && controller->SetViewSize(width, height) == AAX_SUCCESS;
}

// The stem formats are checked before the base class is initialised, and the host is installed
// only once that has succeeded. An early return therefore leaves no new request target behind.
AAX_Result IPlugAAX::Initialize(AAX_IController* controller)
{
    if (!controller) {
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_EStemFormat input = AAX_eStemFormat_None;
    AAX_EStemFormat output = AAX_eStemFormat_None;
    if (controller->GetInputStemFormat(&input) != AAX_SUCCESS ||
        controller->GetOutputStemFormat(&output) != AAX_SUCCESS ||
        !SetMainChannelCounts(ChannelsOf(input), ChannelsOf(output))) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    float sampleRate = 0.0f;
    if (controller->GetSampleRate(&sampleRate) != AAX_SUCCESS) {
        sampleRate = 0.0f;  // keeps the current rate
    }
    const AAX_Result result = AAX_CIPlugParameters::Initialize(controller);
    if (result != AAX_SUCCESS) {
        return result;
    }
    mControllerHost.controller = controller;
    // Replaces any host set earlier through SetHost. It comes before EffectInit so that requests
    // made during OnReset already have somewhere to go.
    SetHost(&mControllerHost);
    return EffectInit(sampleRate);
}

AAX_Result IPlugAAX::Uninitialize()
{
    // Only the forwarder that Initialize installed is detached; a host set from outside through
    // SetHost stays.
    if (GetHost() == &mControllerHost) {
        SetHost(nullptr);
    }
    mControllerHost.controller = nullptr;
    // No render call or parameter update runs now (the host's side of the contract).
    mHostParamsRegistered.store(false, std::memory_order_release);
    // Emptied after the flag is down, so later lookups stop at the flag. The next EffectInit then
    // builds the list again from the start.
    mHostParams.clear();
    return AAX_CIPlugParameters::Uninitialize();
}

// Both results are reset first, so a false return leaves nullptr and false. On true, callers must
// test isMasterBypass before using param, which is null for the bypass.
bool IPlugAAX::FindHostParameter(const char* hostID, const IParam** param, bool* isMasterBypass) const
{
    *param = nullptr;
    *isMasterBypass = false;
    if (IsMasterBypassID(hostID) && mHostParamsRegistered.load(std::memory_order_acquire)) {
        *isMasterBypass = true;
        return true;
    }
    const int paramIdx = FindHostParam(hostID);
    if (paramIdx < 0) {
        return false;
    }
    *param = GetParam(paramIdx);
    return true;
}

AAX_Result IPlugAAX::GetNumberOfParameters(int32_t* count) const
{
    if (!count) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = NHostParameters();
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterInfo(int32_t index, AAX_SParameterInfo* info) const
{
    if (!info) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // The range check happens here: past it, an index other than 0 always leads to a registered
    // parameter, so the later GetParam needs no check of its own.
    const char* hostID = GetHostParameterID(index);
    if (!hostID) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    *info = AAX_SParameterInfo{};
    CopyText(hostID, info->id, sizeof(info->id));
    info->automatable = 1;
    if (index == 0) {
        CopyText(kMasterBypassName, info->name, sizeof(info->name));
        info->minValue = 0.0;
        info->maxValue = 1.0;
        info->numSteps = 2;
        info->type = AAX_eParameterType_Discrete;
        return AAX_SUCCESS;
    }
    const IParam* param = GetParam(GetHostParameterParamIdx(index));
    CopyText(param->GetName(), info->name, sizeof(info->name));
    info->minValue = param->GetMin();
    info->maxValue = param->GetMax();
    info->defaultValue = param->GetDefault();
    info->defaultNormalized = param->GetDefault(true);
    info->numSteps = 128;
    // Only double parameters are reported as continuous; every other type is discrete.
    info->type = param->Type() == IParam::kTypeDouble ? AAX_eParameterType_Continuous
                                                      : AAX_eParameterType_Discrete;
    info->automatable = param->GetCanAutomate() ? 1 : 0;
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterValueFromNormalized(AAX_CParamID hostID, double normalized,
                                                     double* value) const
{
    const IParam* param = nullptr;
    bool masterBypass = false;
    if (!value) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (!FindHostParameter(hostID, &param, &masterBypass)) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    // Refused before any conversion. The bypass is then snapped to a switch value with the
    // threshold of IsMasterBypassed: 0.5 gives 0.0 and 0.51 gives 1.0. Other parameters are
    // constrained after the mapping, so the host gets a value the parameter can take.
    if (std::isnan(normalized)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    *value = masterBypass ? (normalized > 0.5 ? 1.0 : 0.0) : param->Constrain(param->FromNormalized(normalized));
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterNormalizedFromValue(AAX_CParamID hostID, double value,
                                                     double* normalized) const
{
    const IParam* param = nullptr;
    bool masterBypass = false;
    if (!normalized) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (!FindHostParameter(hostID, &param, &masterBypass)) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    // std::clamp would let a NaN through, so it is refused here. The bypass is only clamped in
    // this direction and not snapped: 0.3 stays 0.3, while GetParameterValueFromNormalized turns
    // 0.3 into 0.0.
    if (std::isnan(value)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    *normalized = masterBypass ? std::clamp(value, 0.0, 1.0) : param->ToNormalized(value);
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterValueString(AAX_CParamID hostID, double normalized, char* out,
                                             int32_t capacity) const
{
    const IParam* param = nullptr;
    bool masterBypass = false;
    // A negative capacity has to stop here, because the cast to size_t further down would make it
    // a huge one.
    if (!out || capacity <= 0) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (!FindHostParameter(hostID, &param, &masterBypass)) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    std::string text;
    if (masterBypass) {
        text = normalized > 0.5 ? "On" : "Off";
    } else {
        param->GetDisplayForHost(normalized, true, text);
    }
    CopyText(text.c_str(), out, static_cast<std::size_t>(capacity));
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* count) const
{
    if (!count) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = DoesStateChunks() ? 1 : 0;
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
    if (!chunkID) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // There is at most one chunk, at index 0. A refused request still writes an ID of 0, so the
    // host does not read a leftover value.
    if (index != 0 || !DoesStateChunks()) {
        *chunkID = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *chunkID = static_cast<AAX_CTypeID>(GetUniqueID());
    return AAX_SUCCESS;
}

// The size is found by serialising the whole state and counting its bytes. GetChunk serialises
// again, so a state that has grown in between is caught by the size check there.
AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const
{
    if (!size) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()) || !DoesStateChunks()) {
        *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    IByteChunk state;
    SerializeState(state);
    *size = static_cast<uint32_t>(state.Size());
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const
{
    if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()) || !DoesStateChunks()) {
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    if (!chunk) {
        return AAX_ERROR_NULL_OBJECT;
    }
    IByteChunk state;
    SerializeState(state);
    if (chunk->fSize < state.Size()) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    // On entry fSize is the room in the record; from here on it is the number of bytes the chunk
    // really has, which may be less.
    chunk->fSize = state.Size();
    // memcpy requires valid pointers even for zero bytes, and an empty chunk need not have one.
    if (state.Size() > 0) {
        std::memcpy(AAX_ChunkData(chunk), state.GetData(), static_cast<std::size_t>(state.Size()));
    }
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
    if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()) || !DoesStateChunks()) {
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    if (!chunk) {
        return AAX_ERROR_NULL_OBJECT;
    }
    IByteChunk state;
    // A negative size counts as no data.
    state.PutBytes(AAX_ChunkData(chunk), std::max(chunk->fSize, 0));
    UnserializeState(state, 0);

    // The host learns every restored value; IDs that name no host parameter are refused, which
    // changes nothing.
    if (IPlugAAXHost* host = GetHost()) {
        for (int i = 0; i < NParams(); ++i) {
            host->PostSetValueRequest(GetParamHostID(i), GetParam(i)->GetNormalized());
        }
    }
    // Follows the restore and the posts to the host, so the editor is refreshed from the restored
    // parameters.
    OnRestoreState();
    mNumChanges.fetch_add(1, std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const
{
    if (!chunk || !isEqual) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (chunk->fChunkID != static_cast<AAX_CTypeID>(GetUniqueID()) || !DoesStateChunks()) {
        *isEqual = 1;
        return AAX_SUCCESS;
    }
    IByteChunk state;
    SerializeState(state);
    // CompareState is given a pointer without a length, so this check has to come first. A record
    // longer than the present state goes on to the comparison.
    if (chunk->fSize < state.Size()) {
        *isEqual = 0;
        return AAX_SUCCESS;
    }
    *isEqual = CompareState(reinterpret_cast<const uint8_t*>(AAX_ChunkData(chunk)), 0) ? 1 : 0;
    return AAX_SUCCESS;
}

// Counts restores through SetChunk only; a parameter change from the host or the editor does not
// raise it.
AAX_Result IPlugAAX::GetNumberOfChanges(int32_t* count) const
{
    if (!count) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = mNumChanges.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::TimerWakeup()
{
    OnTimer();
    return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetEditorFeedValue(int32_t paramIndex, double* normalized) const
{
    if (!normalized) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Takes a parameter index, not a host index, so Master Bypass has no entry here. An entry
    // reads 0.0 until a first value has been sent.
    if (paramIndex < 0 || paramIndex >= NParams()) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    *normalized = mEditorFeed[static_cast<size_t>(paramIndex)];
    return AAX_SUCCESS;
}

// A NaN leaves the remembered value as it was but is still passed to the base class. A normalised
// 1.2 is remembered as 1.0. GetParam returning a parameter also shows that the index lies within
// mEditorFeed, which has one entry for each.
void IPlugAAX::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
    if (const IParam* param = GetParam(paramIdx)) {
        // As the controls take it: clamped, and normalised through the parameter's range.
        if (!std::isnan(value)) {
            mEditorFeed[static_cast<size_t>(paramIdx)] =
                normalized ? std::clamp(value, 0.0, 1.0) : param->ToNormalized(value);
        }
    }
    IPlugAPIBase::SendParameterValueFromDelegate(paramIdx, value, normalized);
}

} // namespace iplug
