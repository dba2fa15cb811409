/*
 * Runs the plug-in's description function against a recording collection and keeps the result for
 * later lookups. One overload of AAXRegisterPlugin turns whatever the description returns or
 * throws into a result code; the other wraps it, and stores the collection only on success. The
 * component and creation-function lookups then read that stored collection under the same mutex,
 * so they need a successful registration first.
 */
#include "AAX_Register.h"

#include <memory>
#include <mutex>
#include <string>

#include "AAX_CHostServices.h"
#include "AAX_Exception.h"
#include "AAX_IDescriptions.h"

namespace {

void TraceFailure(AAX_Result result, const char* what)
{
    const std::string message = std::string("AAXRegisterPlugin: the description failed (") + what +
                                "), AAX result " + std::to_string(result);
    AAX_CHostServices::Trace(message.c_str());
}

// The kept registration. Entry points run on the main thread; the lock only keeps a misbehaving
// host from tearing it.
std::mutex sRegistrationMutex;
std::unique_ptr<AAX_CRecordingCollection> sRegistration;

} // namespace

AAX_Result AAXRegisterPlugin(AAX_CRecordingCollection& collection)
{
    AAX_Result result = AAX_SUCCESS;
    try {
        result = GetEffectDescriptions(&collection);
        if (result != AAX_SUCCESS) {
            TraceFailure(result, "returned");
        }
    } catch (const AAX_CResultException& e) {
        // An exception that carries AAX_SUCCESS still means the description was cut short, so it
        // must not pass as success.
        result = e.Result() != AAX_SUCCESS ? e.Result() : AAX_ERROR_UNKNOWN_EXCEPTION;
        TraceFailure(result, "raised");
    } catch (...) {
        result = AAX_ERROR_UNKNOWN_EXCEPTION;
        TraceFailure(result, "raised without an AAX result");
    }
    return result;
}

AAX_Result AAXRegisterPlugin(const AAX_SPlugInDefinition** definition)
{
    if (definition == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *definition = nullptr;
    // Held while the description runs, and std::mutex is not recursive: GetEffectDescriptions must
    // not call back into a function here that takes it.
    std::lock_guard<std::mutex> lock(sRegistrationMutex);
    // The old registration goes first, so after a failed description the lookups answer
    // AAX_ERROR_NOT_REGISTERED rather than serve stale records.
    sRegistration.reset();
    try {
        auto collection = std::make_unique<AAX_CRecordingCollection>();
        const AAX_Result result = AAXRegisterPlugin(*collection);
        if (result != AAX_SUCCESS) {
            return result;
        }
        *definition = &collection->Definition();
        // Moving the unique_ptr hands over ownership but leaves the collection where it is, so the
        // address just stored in *definition stays good.
        sRegistration = std::move(collection);
    } catch (...) {
        // Out of memory while recording or flattening.
        TraceFailure(AAX_ERROR_UNKNOWN_EXCEPTION, "raised while it was recorded");
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    return AAX_SUCCESS;
}

AAX_Result AAXRegisterComponent(uint32_t index, const AAX_SComponentDefinition** component)
{
    if (component == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *component = nullptr;
    std::lock_guard<std::mutex> lock(sRegistrationMutex);
    if (!sRegistration) {
        return AAX_ERROR_NOT_REGISTERED;
    }
    // Checked before the cast to int32_t: 0x80000000, for one, would otherwise arrive as a
    // negative index.
    if (index > static_cast<uint32_t>(INT32_MAX)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    *component = sRegistration->Component(static_cast<int32_t>(index));
    return *component != nullptr ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result AAXGetCreationFunction(uint32_t effectIndex, AAX_CProcPtrID id, AAX_CProcPtr* function)
{
    if (function == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *function = nullptr;
    std::lock_guard<std::mutex> lock(sRegistrationMutex);
    if (!sRegistration) {
        return AAX_ERROR_NOT_REGISTERED;
    }
    if (effectIndex > static_cast<uint32_t>(INT32_MAX)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    *function = sRegistration->FindProcPtr(static_cast<int32_t>(effectIndex), id);
    return *function != nullptr ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

void AAXReleaseRegistration()
{
    std::lock_guard<std::mutex> lock(sRegistrationMutex);
    // Destroys the collection, and with it the definition that AAXRegisterPlugin handed out.
    sRegistration.reset();
}
