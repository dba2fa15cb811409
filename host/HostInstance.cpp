/*
 * Drives one plug-in instance from creation to release and answers the calls it makes back to its
 * host. The constructor attaches the controller before it initialises the effect, then copies the
 * parameter list that later lookups search. Value changes posted through the controller are
 * checked against the effect's parameter IDs and queued, and reach the effect only when Tick
 * drains the queue. State travels as chunks whose bytes are copied into and out of temporary
 * records. Failed effect calls mostly become HostError, while the controller answers the plug-in
 * with result codes.
 */
#include "HostInstance.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "HostError.h"

namespace dorvant_host {

namespace {

std::string ResultText(AAX_Result result)
{
    return "AAX result " + std::to_string(result);
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Turns a failed result into a HostError: -5 with "setting Gain" reads "setting Gain failed: AAX
// result -5".
void Check(AAX_Result result, const std::string& what)
{
    if (result != AAX_SUCCESS) {
        throw HostError(what + " failed: " + ResultText(result));
    }
}

} // namespace

std::string FourCCText(AAX_CTypeID code)
{
    char text[5];
    AAX_FourCCToText(code, text);
    for (int i = 0; i < 4; ++i) {
        if (!std::isprint(static_cast<unsigned char>(text[i]))) {
            text[i] = '?';
        }
    }
    return text;
}

// ---- controller

HostController::HostController(float sampleRate, AAX_EStemFormat input, AAX_EStemFormat output)
    : mSampleRate(sampleRate), mInput(input), mOutput(output)
{
}

AAX_Result HostController::GetSampleRate(float* sampleRate) const
{
    if (sampleRate == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *sampleRate = mSampleRate;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetInputStemFormat(AAX_EStemFormat* format) const
{
    if (format == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *format = mInput;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetOutputStemFormat(AAX_EStemFormat* format) const
{
    if (format == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *format = mOutput;
    return AAX_SUCCESS;
}

// Asks the effect afresh on each call rather than using the instance's copied list, so it also
// works during Initialize, before that list is filled. With no effect attached every ID is
// unknown.
bool HostController::Knows(AAX_CParamID id) const
{
    if (id == nullptr || mEffect == nullptr) {
        return false;
    }
    int32_t count = 0;
    mEffect->GetNumberOfParameters(&count);
    for (int32_t i = 0; i < count; ++i) {
        AAX_SParameterInfo info{};
        if (mEffect->GetParameterInfo(i, &info) == AAX_SUCCESS && std::strcmp(info.id, id) == 0) {
            return true;
        }
    }
    return false;
}

// Only queues the change, with its own copy of the ID, so the plug-in is not re-entered from
// inside its own call.
AAX_Result HostController::PostSetValueRequest(AAX_CParamID id, double normalized)
{
    if (!Knows(id)) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    mPending.push_back({id, normalized});
    return AAX_SUCCESS;
}

// Touch and release only have their ID validated; no gesture state is kept.
AAX_Result HostController::PostTouchRequest(AAX_CParamID id)
{
    return Knows(id) ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result HostController::PostReleaseRequest(AAX_CParamID id)
{
    return Knows(id) ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result HostController::SetSignalLatency(int32_t samples)
{
    // A negative latency is stored as 0, since the renderer uses the value as a buffer length.
    mLatency = std::max<int32_t>(samples, 0);
    return AAX_SUCCESS;
}

// The flag is cleared before the ID is checked, so the caller reads a defined value even when an
// error comes back.
AAX_Result HostController::HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers,
                                                    AAX_CBoolean* handled)
{
    if (handled == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *handled = 0;
    if (!Knows(id)) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    if (onParameterMouseDown && onParameterMouseDown(id, modifiers)) {
        *handled = 1;
    }
    return AAX_SUCCESS;
}

// The size is stored only once the callback has accepted it; a refusal leaves the previous width
// and height in place.
AAX_Result HostController::SetViewSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    if (onViewResize && !onViewResize(width, height)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    mViewWidth = width;
    mViewHeight = height;
    return AAX_SUCCESS;
}

void HostController::ApplyPendingRequests()
{
    // A request applied may post another; those wait for the next call.
    std::vector<Request> requests;
    // Swapping leaves the loop its own vector, so a post made during an update cannot invalidate
    // the iteration. With no effect attached the taken requests are dropped.
    requests.swap(mPending);
    for (const Request& request : requests) {
        if (mEffect != nullptr) {
            mEffect->UpdateParameterNormalizedValue(request.id.c_str(), request.normalized);
        }
    }
}

// ---- instance

HostInstance::HostInstance(const HostBundle& bundle, const AAX_SComponentDefinition& component,
                           float sampleRate)
    : mComponent(component),
      mController(sampleRate, InputStemFormat(component), OutputStemFormat(component))
{
    AAX_CreateEffectParametersProc create = bundle.EffectParametersCreator(component.effectIndex);
    mEffect = create();
    if (mEffect == nullptr) {
        throw HostError("the bundle could not create an instance");
    }
    // A constructor that throws never gets its destructor run, so the handler below must release
    // the effect itself, and uninitialise it only if Initialize had succeeded.
    try {
        mController.Attach(mEffect);
        Check(mEffect->Initialize(&mController), "initialising the instance");
        mInitialized = true;

        int32_t count = 0;
        Check(mEffect->GetNumberOfParameters(&count), "listing the host parameters");
        for (int32_t i = 0; i < count; ++i) {
            AAX_SParameterInfo info{};
            Check(mEffect->GetParameterInfo(i, &info), "reading host parameter " + std::to_string(i));
            HostParameter p;
            // The length is bounded by the field size, so an ID that fills its array without a
            // terminator is not read past its end.
            p.id.assign(info.id, strnlen(info.id, sizeof(info.id)));
            p.name.assign(info.name, strnlen(info.name, sizeof(info.name)));
            p.minValue = info.minValue;
            p.maxValue = info.maxValue;
            p.defaultValue = info.defaultValue;
            p.defaultNormalized = info.defaultNormalized;
            p.numSteps = info.numSteps;
            p.discrete = info.type == AAX_eParameterType_Discrete;
            p.automatable = info.automatable != 0;
            mParameters.push_back(std::move(p));
        }
    } catch (...) {
        if (mInitialized) {
            mEffect->Uninitialize();
        }
        mEffect->Release();
        throw;
    }
}

// The controller stays attached through Uninitialize, so calls the effect makes while shutting
// down can still be checked, and is detached before Release can leave it a dangling pointer.
HostInstance::~HostInstance()
{
    if (mInitialized) {
        mEffect->Uninitialize();
    }
    mController.Attach(nullptr);
    mEffect->Release();
}

// The exact pass runs over the whole list first: with "Gain" before "gain", asking for "gain"
// finds the second. The pointer refers into mParameters, which only the constructor fills, so it
// lasts as long as the instance.
const HostParameter* HostInstance::FindParameter(const std::string& name) const
{
    for (const HostParameter& p : mParameters) {
        if (p.name == name) {
            return &p;
        }
    }
    const std::string wanted = Lower(name);
    for (const HostParameter& p : mParameters) {
        if (Lower(p.name) == wanted) {
            return &p;
        }
    }
    return nullptr;
}

// A failed conversion shows as "?" instead of throwing.
std::string HostInstance::Display(const HostParameter& param, double normalized) const
{
    char text[128] = {};
    if (mEffect->GetParameterValueString(param.id.c_str(), normalized, text, sizeof(text)) != AAX_SUCCESS) {
        return "?";
    }
    return text;
}

// Takes effect at once, without passing through the controller's queue.
void HostInstance::SetValue(const HostParameter& param, double value)
{
    double normalized = 0.0;
    Check(mEffect->GetParameterNormalizedFromValue(param.id.c_str(), value, &normalized),
          "converting the value of " + param.name);
    Check(mEffect->UpdateParameterNormalizedValue(param.id.c_str(), normalized), "setting " + param.name);
}

// The timer runs first so that requests it posts are applied in this same tick.
void HostInstance::Tick()
{
    mEffect->TimerWakeup();
    mController.ApplyPendingRequests();
}

std::vector<SavedChunk> HostInstance::SaveState() const
{
    std::vector<SavedChunk> chunks;
    int32_t count = 0;
    Check(mEffect->GetNumberOfChunks(&count), "counting the state chunks");
    for (int32_t i = 0; i < count; ++i) {
        SavedChunk chunk;
        Check(mEffect->GetChunkIDFromIndex(i, &chunk.id), "naming state chunk " + std::to_string(i));
        uint32_t size = 0;
        Check(mEffect->GetChunkSize(chunk.id, &size), "sizing state chunk " + FourCCText(chunk.id));
        // The header's size field is a signed 32-bit number, so a larger chunk could not be
        // described by it.
        if (size > static_cast<uint32_t>(INT32_MAX)) {
            throw HostError("state chunk " + FourCCText(chunk.id) + " is too large");
        }
        auto record = std::make_unique<unsigned char[]>(AAX_ChunkRecordBytes(size));
        auto* header = reinterpret_cast<AAX_SPlugInChunk*>(record.get());
        std::memset(header, 0, kAAX_ChunkHeaderBytes);
        // The size tells the effect how much room the record has; after the call the same field is
        // read as the count written.
        header->fSize = static_cast<int32_t>(size);
        Check(mEffect->GetChunk(chunk.id, header), "reading state chunk " + FourCCText(chunk.id));
        // Keeps the copy inside the record whatever the effect reports: for a size of 100, a
        // reported 40 gives 40 bytes, 120 gives 100 and -1 gives 0.
        const int32_t written = std::clamp<int32_t>(header->fSize, 0, static_cast<int32_t>(size));
        const char* data = AAX_ChunkData(header);
        chunk.data.assign(data, data + written);
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

// Every ID is checked before the first chunk is set, so an unknown one leaves the instance
// untouched. A SetChunk failure comes later, when earlier chunks are already restored.
void HostInstance::LoadState(const std::vector<SavedChunk>& chunks)
{
    int32_t count = 0;
    Check(mEffect->GetNumberOfChunks(&count), "counting the state chunks");
    std::vector<AAX_CTypeID> known;
    for (int32_t i = 0; i < count; ++i) {
        AAX_CTypeID id = 0;
        Check(mEffect->GetChunkIDFromIndex(i, &id), "naming state chunk " + std::to_string(i));
        known.push_back(id);
    }
    for (const SavedChunk& chunk : chunks) {
        if (std::find(known.begin(), known.end(), chunk.id) == known.end()) {
            throw HostError("the state holds a chunk '" + FourCCText(chunk.id) +
                            "' that this plug-in does not have");
        }
    }
    for (const SavedChunk& chunk : chunks) {
        auto record = std::make_unique<unsigned char[]>(AAX_ChunkRecordBytes(chunk.data.size()));
        auto* header = reinterpret_cast<AAX_SPlugInChunk*>(record.get());
        std::memset(header, 0, kAAX_ChunkHeaderBytes);
        header->fSize = static_cast<int32_t>(chunk.data.size());
        header->fChunkID = chunk.id;
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!chunk.data.empty()) {
            std::memcpy(AAX_ChunkData(header), chunk.data.data(), chunk.data.size());
        }
        Check(mEffect->SetChunk(chunk.id, header), "restoring state chunk " + FourCCText(chunk.id));
    }
}

} // namespace dorvant_host
