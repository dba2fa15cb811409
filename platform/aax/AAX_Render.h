#pragma once

#include <cstdint>

class AAX_IEffectParameters;

// One render call of one instance, filled by the host. The channel arrays follow the stem formats
// of the component the instance was created for; the host owns every buffer.
struct AAX_SRenderContext {
    AAX_IEffectParameters* instance;  // the instance that the host created from this component
    const float* const* inputs;       // main input channels
    float* const* outputs;            // main output channels
    const float* sideChain;           // the key channel; nullptr while the host routes none
    int32_t numFrames;
};

// [real-time] The component's render callback: the host's audio thread, once per block. It must
// not allocate, lock or make a system call.
using AAX_CRenderCallback = void (*)(const AAX_SRenderContext* context);
