#pragma once

// The entry points of a bundle, looked up by name by the host (dlsym). They are the only symbols a
// bundle exports. Every one runs on the host's main thread; ACFStartup comes first and ACFShutdown
// last, before the host unloads the bundle.

#include <cstdint>

#include "AAX.h"
#include "AAX_Definitions.h"
#include "AAX_IDescriptions.h"
#include "AAX_IHost.h"

#if defined(__GNUC__)
#define AAX_EXPORT __attribute__((visibility("default")))
#else
#define AAX_EXPORT
#endif

extern "C" {
// The host's services for the bundle's reports; the host keeps them alive until ACFShutdown.
AAX_EXPORT AAX_Result ACFStartup(AAX_IHost* host);
// Forgets the host services and the registration.
AAX_EXPORT AAX_Result ACFShutdown();
// Describes the bundle: on success *definition is what it declared (valid until ACFShutdown or
// the next ACFRegisterPlugin); on failure the description's code, reported to the host's trace.
AAX_EXPORT AAX_Result ACFRegisterPlugin(const AAX_SPlugInDefinition** definition);
// Component index (0 .. numComponents-1 over all effects) of the registration.
AAX_EXPORT AAX_Result ACFRegisterComponent(uint32_t index, const AAX_SComponentDefinition** component);
// The creation function effect effectIndex registered under id (an AAX_EProcPtrID); the host casts
// it to AAX_CreateEffectParametersProc or AAX_CreateEffectGUIProc.
AAX_EXPORT AAX_Result ACFGetClassFactory(uint32_t effectIndex, AAX_CProcPtrID id, AAX_CProcPtr* factory);
// AAX_SUCCESS when no object of the bundle is alive, else AAX_ERROR_PLUGIN_BUSY.
AAX_EXPORT AAX_Result ACFCanUnloadNow();
// kAAX_InterfaceVersion of the bundle's build.
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version);
}

class AAX_IEffectParameters;
class AAX_IEffectGUI;
// The creation functions: each returns a new object holding one reference for the caller, or
// nullptr when it could not be made. [main]
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();

// The entry points' types, for the host's lookup.
using ACFStartupProc = AAX_Result (*)(AAX_IHost*);
using ACFShutdownProc = AAX_Result (*)();
using ACFRegisterPluginProc = AAX_Result (*)(const AAX_SPlugInDefinition**);
using ACFRegisterComponentProc = AAX_Result (*)(uint32_t, const AAX_SComponentDefinition**);
using ACFGetClassFactoryProc = AAX_Result (*)(uint32_t, AAX_CProcPtrID, AAX_CProcPtr*);
using ACFCanUnloadNowProc = AAX_Result (*)();
using ACFGetSDKVersionProc = AAX_Result (*)(uint64_t*);
