#pragma once

#include <cstdint>

#include "AAX.h"
#include "AAX_Enums.h"
#include "AAX_SPlugInChunk.h"
#include "IACFUnknown.h"

class AAX_IController;

// What the host is told of one host parameter.
struct AAX_SParameterInfo {
    char id[32];            // the parameter's host ID
    char name[64];
    double minValue;        // the range in the parameter's own unit
    double maxValue;
    double defaultValue;
    double defaultNormalized;
    int32_t numSteps;       // positions of the host's control
    AAX_EParameterType type;
    AAX_CBoolean automatable;
};

// One plug-in instance as the host sees it: made by the creation function registered under
// kAAX_ProcPtrID_Create_EffectParameters, which hands its one reference to the host; the host
// releases it (after Uninitialize) to end the instance. Its audio is rendered through the render
// callback of the component it was created for.
class AAX_IEffectParameters : public IACFUnknown {
public:
    // [main] Binds the instance to its controller, takes the stem formats and the sample rate from
    // it and registers the host parameters. Before the first render call.
    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    // [main] Removes the host parameters and forgets the controller. No render call may be running.
    virtual AAX_Result Uninitialize() = 0;

    // Host parameters, in registration order; none before Initialize.
    // [any]
    virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
    // [main] AAX_ERROR_INVALID_PARAMETER_ID outside 0..count-1.
    virtual AAX_Result GetParameterInfo(int32_t index, AAX_SParameterInfo* info) const = 0;
    // [any]
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* normalized) const = 0;
    // [any; one thread at a time] The host sets a parameter: automation, its own controls, or a
    // request the instance posted.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalized) = 0;
    // [any] Conversions between the parameter's own unit and its normalised position.
    virtual AAX_Result GetParameterValueFromNormalized(AAX_CParamID id, double normalized,
                                                       double* value) const = 0;
    virtual AAX_Result GetParameterNormalizedFromValue(AAX_CParamID id, double value,
                                                       double* normalized) const = 0;
    // [main] The text the host shows for a normalised value ("10.30ms"); out holds capacity bytes,
    // the terminating NUL included, and is cut to fit.
    virtual AAX_Result GetParameterValueString(AAX_CParamID id, double normalized, char* out,
                                               int32_t capacity) const = 0;

    // State chunks. [main]
    virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const = 0;
    // chunk->fSize holds the data room on entry (see AAX_SPlugInChunk).
    virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk,
                                          AAX_CBoolean* isEqual) const = 0;
    // How often the state was restored.
    virtual AAX_Result GetNumberOfChanges(int32_t* count) const = 0;

    // [main] The host's idle tick, every 20 ms while the instance lives.
    virtual AAX_Result TimerWakeup() = 0;

    // [main] The last value the instance sent towards the editor controls of parameter index
    // paramIndex, normalised as those controls take it (0 before any). It lets a host show what
    // the editor would show, the needle level among it, without opening the editor.
    virtual AAX_Result GetEditorFeedValue(int32_t paramIndex, double* normalized) const = 0;

protected:
    ~AAX_IEffectParameters() = default;
};
