/*
 * Supplies the base behaviour of an effect-parameters object: it keeps the host's controller,
 * reports an empty chunk state and routes render calls to an instance. StaticDescribe turns a
 * setup record into one component: first its inputs, outputs and nodes, then its properties, then
 * the callback StaticRenderAudio, which passes each block to the instance's virtual RenderAudio.
 * Failures while describing travel as exceptions through Check and CheckObject, whereas the
 * instance methods report theirs as result codes.
 */
#include "AAX_CIPlugParameters.h"

#include "AAX_Exception.h"

namespace {

// Turns a result code into an exception, so StaticDescribe stops at the first refused call without
// a test after each one.
void Check(AAX_Result result)
{
    if (result != AAX_SUCCESS) {
        throw AAX_CResultException(result);
    }
}

// Passes a non-null pointer straight through, so a call such as NewPropertyMap can be checked and
// stored in one expression.
template <typename T>
T* CheckObject(T* object)
{
    if (object == nullptr) {
        throw AAX_CResultException(AAX_ERROR_NULL_OBJECT);
    }
    return object;
}

AAX_CPropertyValue StemValue(AAX_EStemFormat format)
{
    return static_cast<AAX_CPropertyValue>(format);
}

AAX_CPropertyValue IDValue(AAX_CTypeID id)
{
    return static_cast<AAX_CPropertyValue>(id);
}

} // namespace

AAX_CIPlugParameters::AAX_CIPlugParameters() = default;
AAX_CIPlugParameters::~AAX_CIPlugParameters() = default;

AAX_Result AAX_CIPlugParameters::Initialize(AAX_IController* controller)
{
    if (controller == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Release pairs with the acquire in Controller(), so a thread that reads the pointer also sees
    // what was written before this store. No reference is taken, so the controller must stay alive
    // until Uninitialize clears it.
    mController.store(controller, std::memory_order_release);
    return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::Uninitialize()
{
    mController.store(nullptr, std::memory_order_release);
    return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetNumberOfChunks(int32_t* count) const
{
    if (count == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* chunkID) const
{
    // With a count of zero no index is valid; the output is still zeroed so that the caller does
    // not read a leftover ID.
    if (chunkID != nullptr) {
        *chunkID = 0;
    }
    return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CIPlugParameters::GetChunkSize(AAX_CTypeID, uint32_t* size) const
{
    if (size != nullptr) {
        *size = 0;
    }
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CIPlugParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CIPlugParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CIPlugParameters::CompareActiveChunk(const AAX_SPlugInChunk*, AAX_CBoolean* isEqual) const
{
    if (isEqual == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *isEqual = 1;  // a chunk of no kind this instance has cannot differ from its state
    return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetNumberOfChanges(int32_t* count) const
{
    if (count == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetEditorFeedValue(int32_t, double* normalized) const
{
    if (normalized == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *normalized = 0.0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::StaticDescribe(AAX_IEffectDescriptor* descriptor,
                                                const AAX_SIPlugSetupInfo& setup)
{
    CheckObject(descriptor);
    AAX_IComponentDescriptor* component = CheckObject(descriptor->NewComponentDescriptor());

    Check(component->AddAudioIn());
    Check(component->AddAudioOut());
    // mWantsSideChain acts twice: here it adds the input, and further down it sets the matching
    // property.
    if (setup.mWantsSideChain) {
        Check(component->AddSideChainIn());
    }
    // Either array may be null. With mNumAuxOutputStems at 2 and both arrays null, two stereo
    // stems named "Aux Output" are added; a null inside mAuxOutputStemNames is passed on as it is.
    for (int32_t i = 0; i < setup.mNumAuxOutputStems; ++i) {
        const char* name = setup.mAuxOutputStemNames ? setup.mAuxOutputStemNames[i] : "Aux Output";
        const AAX_EStemFormat format =
            setup.mAuxOutputStemFormats ? setup.mAuxOutputStemFormats[i] : AAX_eStemFormat_Stereo;
        Check(component->AddAuxOutputStem(format, name));
    }
    if (setup.mNumMeters > 0) {
        // A positive meter count with no ID array throws before AddMeters is reached.
        Check(component->AddMeters(CheckObject(setup.mMeterIDs),
                                   static_cast<uint32_t>(setup.mNumMeters)));
    }
    if (setup.mNeedsGlobalMIDI) {
        Check(component->AddMIDINode(AAX_eMIDINodeType_Global, setup.mGlobalMIDINodeName,
                                     setup.mGlobalMIDIEventMask));
    }
    if (setup.mNeedsInputMIDI) {
        Check(component->AddMIDINode(AAX_eMIDINodeType_LocalInput, setup.mInputMIDINodeName,
                                     setup.mInputMIDIChannelMask));
    }
    // These follow the main input node and share one name and mask, so their order is what tells
    // them apart.
    for (int32_t i = 0; i < setup.mNumAdditionalInputMIDINodes; ++i) {
        Check(component->AddMIDINode(AAX_eMIDINodeType_LocalInput,
                                     setup.mAdditionalInputMIDINodeName,
                                     setup.mAdditionalInputMIDIChannelMask));
    }
    if (setup.mNeedsOutputMIDI) {
        Check(component->AddMIDINode(AAX_eMIDINodeType_LocalOutput, setup.mOutputMIDINodeName,
                                     setup.mOutputMIDIChannelMask));
    }
    if (setup.mNeedsTransport) {
        Check(component->AddMIDINode(AAX_eMIDINodeType_Transport, setup.mTransportMIDINodeName,
                                     0xFFFF));
    }

    AAX_IPropertyMap* properties = CheckObject(component->NewPropertyMap());
    Check(properties->AddProperty(AAX_eProperty_ManufacturerID, IDValue(setup.mManufacturerID)));
    Check(properties->AddProperty(AAX_eProperty_ProductID, IDValue(setup.mProductID)));
    Check(properties->AddProperty(AAX_eProperty_PlugInID_Native, IDValue(setup.mPluginID)));
    // This ID and the hybrid formats below are left out of the map rather than written with their
    // none value, so a reader can tell absent from set.
    if (setup.mAudioSuiteID != kAAX_NoTypeID) {
        Check(properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite, IDValue(setup.mAudioSuiteID)));
    }
    Check(properties->AddProperty(AAX_eProperty_InputStemFormat, StemValue(setup.mInputStemFormat)));
    Check(properties->AddProperty(AAX_eProperty_OutputStemFormat, StemValue(setup.mOutputStemFormat)));
    if (setup.mHybridInputStemFormat != AAX_eStemFormat_None) {
        Check(properties->AddProperty(AAX_eProperty_HybridInputStemFormat,
                                      StemValue(setup.mHybridInputStemFormat)));
    }
    if (setup.mHybridOutputStemFormat != AAX_eStemFormat_None) {
        Check(properties->AddProperty(AAX_eProperty_HybridOutputStemFormat,
                                      StemValue(setup.mHybridOutputStemFormat)));
    }
    Check(properties->AddProperty(AAX_eProperty_CanBypass, setup.mCanBypass ? 1 : 0));
    Check(properties->AddProperty(AAX_eProperty_LatencyContribution, setup.mLatency));
    if (setup.mWantsSideChain) {
        Check(properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1));
    }
    if (setup.mNeedsTransport) {
        Check(properties->AddProperty(AAX_eProperty_UsesTransport, 1));
    }
    // The map has to come from this same component: AAX_CRecordingComponentDescriptor refuses one
    // it did not make.
    Check(component->AddProcessProc(&AAX_CIPlugParameters::StaticRenderAudio, properties));

    // Until this succeeds the component exists but is not part of the effect.
    return descriptor->AddComponent(component);
}

void AAX_CIPlugParameters::StaticRenderAudio(const AAX_SRenderContext* context)
{
    // Without an instance there is nothing to render with, and the output buffers are left
    // untouched.
    if (context == nullptr || context->instance == nullptr) {
        return;
    }
    // The host passes back an instance that this bundle's creation function made.
    auto* instance = static_cast<AAX_CIPlugParameters*>(context->instance);
    instance->RenderAudio(context->inputs, context->outputs, context->sideChain, context->numFrames);
}
