#pragma once

// The interfaces through which a bundle describes its effects while the host registers it.
// Every call runs inside the registration (ACFRegisterPlugin), on the host thread that made it,
// before any instance exists. The objects are the collection's: the bundle never deletes one, and
// none outlives the registration call.

#include <cstdint>

#include "AAX.h"
#include "AAX_Enums.h"
#include "AAX_Render.h"

// A generic function pointer: creation functions are registered as one and cast back by the host
// to the type their AAX_CProcPtrID names.
using AAX_CProcPtr = void (*)();

class AAX_IPropertyMap {
public:
    // A second value for the same property replaces the first.
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
    // false when the property was not added.
    virtual AAX_CBoolean GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;

protected:
    ~AAX_IPropertyMap() = default;
};

// One processing component of an effect: its audio nodes, MIDI nodes, meters and its render
// callback with the property map that says for which channel layouts it renders.
class AAX_IComponentDescriptor {
public:
    virtual AAX_Result AddAudioIn() = 0;
    virtual AAX_Result AddAudioOut() = 0;
    virtual AAX_Result AddSideChainIn() = 0;
    virtual AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) = 0;
    virtual AAX_Result AddMeters(const AAX_CTypeID* meterIDs, uint32_t count) = 0;
    virtual AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0;
    // nullptr when no map can be made.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc(AAX_CRenderCallback callback, AAX_IPropertyMap* properties) = 0;

protected:
    ~AAX_IComponentDescriptor() = default;
};

// One effect: names, categories, components and creation functions.
class AAX_IEffectDescriptor {
public:
    // nullptr when no component descriptor can be made.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID id) = 0;

protected:
    ~AAX_IEffectDescriptor() = default;
};

// The whole description of a bundle, handed to GetEffectDescriptions.
class AAX_ICollection {
public:
    // nullptr when no descriptor can be made.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;

protected:
    ~AAX_ICollection() = default;
};

// The bundle's description function, defined by the plug-in; AAXRegisterPlugin calls it once per
// registration. Returns the combined AAX result; a failure inside a component description may
// instead leave it as AAX_CResultException.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
