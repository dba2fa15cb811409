#pragma once

#include <cstdint>

#include "AAX.h"
#include "AAX_Enums.h"

// The host's side of one instance, implemented by the host and handed to the instance by
// AAX_IEffectParameters::Initialize. It stays valid until the instance's Uninitialize.
class AAX_IController {
public:
    // [main] The rate the host renders at, in Hz.
    virtual AAX_Result GetSampleRate(float* sampleRate) const = 0;
    // [main] The stem formats of the component the instance was created for.
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;

    // [main] Asks the host to set a host parameter (normalised 0..1); the host applies it later
    // through the instance's UpdateParameterNormalizedValue. AAX_ERROR_INVALID_PARAMETER_ID for an
    // ID that names no host parameter of the instance.
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) = 0;
    // [main] The start and the end of an edit of a host parameter.
    virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
    // [main] The instance's processing delay in samples changed.
    virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
    // [main] A mouse press on the editor control of a host parameter (modifier bits: 1 shift,
    // 2 control, 4 alt/option, 8 command); *handled = 1 when the host took it.
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers,
                                                AAX_CBoolean* handled) = 0;
    // [main] The editor asks for a view of width x height points; AAX_SUCCESS when the host's
    // view took that size.
    virtual AAX_Result SetViewSize(int32_t width, int32_t height) = 0;

protected:
    ~AAX_IController() = default;
};
