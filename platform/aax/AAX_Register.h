#pragma once

#include <cstdint>

#include "AAX_CRecordingDescriptions.h"
#include "AAX_Definitions.h"

// The registration of the bundle with a host. All of it runs on the host's main thread.

// Describes the bundle into collection through GetEffectDescriptions, once. A failed description
// (a non-zero result, or a failure raised inside it) is reported to the host's trace and its code
// returned; nothing raised leaves this function.
AAX_Result AAXRegisterPlugin(AAX_CRecordingCollection& collection);

// The registration behind the bundle's entry points: describes into a collection that the bundle
// keeps until AAXReleaseRegistration or the next registration, and hands out its definition.
AAX_Result AAXRegisterPlugin(const AAX_SPlugInDefinition** definition);
// Component index over all effects of the kept registration.
AAX_Result AAXRegisterComponent(uint32_t index, const AAX_SComponentDefinition** component);
// The creation function that effect effectIndex registered under id.
AAX_Result AAXGetCreationFunction(uint32_t effectIndex, AAX_CProcPtrID id, AAX_CProcPtr* function);
void AAXReleaseRegistration();
