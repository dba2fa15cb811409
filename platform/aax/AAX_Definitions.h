#pragma once

// What a registration declared, as the host reads it: plain records owned by the bundle. They stay
// valid and unchanged from the ACFRegisterPlugin that returned them until ACFShutdown (or the next
// ACFRegisterPlugin). Texts are NUL-terminated; every array holds exactly its count of entries.

#include <cstdint>

#include "AAX.h"
#include "AAX_Enums.h"
#include "AAX_Render.h"

struct AAX_SPropertyEntry {
    AAX_EProperty property;
    AAX_CPropertyValue value;
};

struct AAX_SMIDINodeEntry {
    AAX_EMIDINodeType type;
    const char* name;
    uint32_t channelMask;
};

struct AAX_SAuxOutputStemEntry {
    AAX_EStemFormat format;
    const char* name;
};

// One component: its nodes and the property map of its render callback.
struct AAX_SComponentDefinition {
    int32_t effectIndex;                    // the effect it belongs to
    AAX_CBoolean hasAudioIn;
    AAX_CBoolean hasAudioOut;
    AAX_CBoolean hasSideChainIn;
    const AAX_SMIDINodeEntry* midiNodes;    // transport and MIDI nodes, in declaration order
    int32_t numMIDINodes;
    const AAX_SAuxOutputStemEntry* auxOutputStems;
    int32_t numAuxOutputStems;
    const AAX_CTypeID* meterIDs;
    int32_t numMeters;
    AAX_CRenderCallback renderCallback;     // nullptr when none was added
    const AAX_SPropertyEntry* properties;   // in the order first added
    int32_t numProperties;
};

struct AAX_SEffectDefinition {
    const char* effectID;
    const char* const* names;
    int32_t numNames;
    uint32_t categories;                    // every category added, OR'ed
    const AAX_CProcPtrID* procPtrIDs;       // the creation functions registered, by ID
    int32_t numProcPtrs;
    int32_t firstComponent;                 // its components' indices for ACFRegisterComponent
    int32_t numComponents;
};

struct AAX_SPlugInDefinition {
    const char* manufacturerName;           // "" when none was set
    uint32_t packageVersion;                // 0 when none was set
    const char* const* packageNames;
    int32_t numPackageNames;
    const AAX_SEffectDefinition* effects;
    int32_t numEffects;
    int32_t numComponents;                  // over all effects
};

// Reads a property of a component; false when it was not declared.
inline bool AAX_FindProperty(const AAX_SComponentDefinition& component, AAX_EProperty property,
                             AAX_CPropertyValue* value)
{
    for (int32_t i = 0; i < component.numProperties; ++i) {
        if (component.properties[i].property == property) {
            if (value != nullptr) {
                *value = component.properties[i].value;
            }
            return true;
        }
    }
    return false;
}
