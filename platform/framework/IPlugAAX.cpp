#include "IPlugAAX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

namespace {
constexpr int kDelayMask = IPlugAAX::kMaxPassThroughDelay - 1;
static_assert((IPlugAAX::kMaxPassThroughDelay & kDelayMask) == 0, "the delay ring wraps by masking");

bool IsMasterBypassID(const char* hostID)
{
    return hostID && std::strcmp(hostID, IPlugAAX::kMasterBypassID) == 0;
}
} // namespace

IPlugAAX::IPlugAAX(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config)
{
    mParamHostIDs.reserve(NParams());
    for (int i = 0; i < NParams(); ++i) {
        mParamHostIDs.push_back(std::to_string(i + 1));
    }
    int widestIn = 0;
    int widestOut = 0;
    for (const IOConfig& c : GetChannelIOConfigs()) {
        widestIn = std::max(widestIn, c.NChansOnBus(kInput, 0));
        widestOut = std::max(widestOut, c.NChansOnBus(kOutput, 0));
    }
    mNMainIn.store(widestIn, std::memory_order_relaxed);
    mNMainOut.store(widestOut, std::memory_order_relaxed);
    SetChannelsConnectedThisBlock(widestIn, widestOut);
    mDelayRing.assign(static_cast<size_t>(MaxNChannels(kOutput)) * kMaxPassThroughDelay, 0.0f);
    mInPtrs.assign(MaxNChannels(kInput), nullptr);
    mOutPtrs.assign(MaxNChannels(kOutput), nullptr);
    PrepareBuffers(GetBlockSize());
}

IPlugAAX::~IPlugAAX() = default;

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
    if (!mHostParamsRegistered.load(std::memory_order_relaxed)) {
        for (int i = 0; i < NParams(); ++i) {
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
    OnReset();
    return AAX_SUCCESS;
}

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
    param->SetNormalized(normalized);
    OnParamChange(paramIdx, kHost, -1);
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

void IPlugAAX::PassThrough(const float* const* inputs, float* const* outputs, int nFrames)
{
    // The ring always takes the input, so a copy that starts in the middle of the stream is
    // delayed from its first sample on.
    const int nIn = GetMainInputChannels();
    const int nOut = GetMainOutputChannels();
    const int delay = std::min(GetLatency(), kMaxPassThroughDelay - 1);
    const int write = mDelayWrite;
    for (int c = 0; c < nOut; ++c) {
        float* ring = mDelayRing.data() + static_cast<size_t>(c) * kMaxPassThroughDelay;
        const float* in = c < nIn && inputs ? inputs[c] : nullptr;
        float* out = outputs ? outputs[c] : nullptr;
        for (int i = 0; i < nFrames; ++i) {
            const int w = (write + i) & kDelayMask;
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
    const int n = nFrames > 0 ? nFrames : 0;
    if (n > GetBlockSize()) {
        // The one place this path allocates: a block longer than any before.
        PrepareBuffers(n);
        SetBlockSize(n);
        OnReset();
    }

    if (IsMasterBypassed()) {
        PassThrough(inputs, outputs, n);
        return;
    }
    PassThrough(inputs, nullptr, n);

    const int nIn = GetMainInputChannels();
    const int nOut = GetMainOutputChannels();
    const int sideChainChannel = GetInputBusChannelOffset(1);
    const bool hasSideChain = sideChain && sideChainChannel >= 0;
    SetChannelsConnectedThisBlock(nIn + (hasSideChain ? 1 : 0), nOut);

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
        if (TakeLatencyChange(latency)) {
            host->SetSignalLatency(latency);
        }
    }
    IPlugAPIBase::OnTimer();
}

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

bool IPlugAAX::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
    if (!needsPlatformResize) {
        return true;
    }
    IPlugAAXHost* host = GetHost();
    return host && host->ResizeView(viewWidth, viewHeight);
}

} // namespace iplug
