#pragma once

#include <atomic>
#include <cstdint>

#include "AAX_IController.h"
#include "AAX_IDescriptions.h"
#include "AAX_IEffectParameters.h"
#include "AAX_Render.h"
#include "AAX_SIPlugSetupInfo.h"
#include "CACFUnknown.h"

// The framework's AAX effect-parameters object: the reference counting, the controller, the
// render callback and the description of one component. The plug-in base derives from it and
// answers the parameter, chunk and render calls.
class AAX_CIPlugParameters : public AAX_IEffectParameters, public CACFUnknown {
public:
    AAX_CIPlugParameters();
    ~AAX_CIPlugParameters() override;

    uint32_t AddRef() override { return InternalAddRef(); }
    uint32_t Release() override { return InternalRelease(); }

    // [main] Keeps the controller (not owned); a derived class goes on from here.
    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result Uninitialize() override;
    // [any] nullptr outside Initialize ... Uninitialize.
    AAX_IController* Controller() const { return mController.load(std::memory_order_acquire); }

    // No chunks unless a derived class has some.
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;
    AAX_Result GetNumberOfChanges(int32_t* count) const override;

    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
    AAX_Result GetEditorFeedValue(int32_t paramIndex, double* normalized) const override;

    // [real-time] One block of this instance, from the component's render callback.
    virtual void RenderAudio(const float* const* inputs, float* const* outputs,
                             const float* sideChain, int nFrames) = 0;

    // Declares one processing component on descriptor from setupInfo: audio in and out, the
    // side-chain input, MIDI and transport nodes, meters, aux output stems and the render callback
    // with its properties. Returns the result of adding the component; every earlier failure (no
    // component descriptor, a refused operation, no property map) is thrown as
    // AAX_CResultException. [the registering thread]
    static AAX_Result StaticDescribe(AAX_IEffectDescriptor* descriptor,
                                     const AAX_SIPlugSetupInfo& setupInfo);

    // [real-time] The render callback StaticDescribe declares.
    static void StaticRenderAudio(const AAX_SRenderContext* context);

private:
    std::atomic<AAX_IController*> mController{nullptr};  // acquire/release: set before rendering
};
