#pragma once

// The description interfaces as the bundle implements them for the host: every call is recorded,
// and the effects that were added become the plain definition records the host reads
// (AAX_Definitions.h). Each object is owned by the one that made it; the collection owns all.
//
// The Make* hooks build the next object; a subclass may return its own kind (or nullptr, which
// the matching New* call passes on as "none").

#include <memory>
#include <string>
#include <vector>

#include "AAX_Definitions.h"
#include "AAX_IDescriptions.h"

// Every description call in order, one text per call ("AddName DORVANT"), shared by a collection
// and all the objects it made.
using AAX_CDescriptionLog = std::vector<std::string>;

class AAX_CRecordingPropertyMap : public AAX_IPropertyMap {
public:
    explicit AAX_CRecordingPropertyMap(AAX_CDescriptionLog* log) : mLog(log) {}
    virtual ~AAX_CRecordingPropertyMap() = default;

    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
    AAX_CBoolean GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override;

    const std::vector<AAX_SPropertyEntry>& Entries() const { return mEntries; }

protected:
    AAX_CDescriptionLog* mLog;

private:
    std::vector<AAX_SPropertyEntry> mEntries;
};

class AAX_CRecordingComponentDescriptor : public AAX_IComponentDescriptor {
public:
    struct MIDINode {
        AAX_EMIDINodeType type;
        std::string name;
        uint32_t channelMask;
    };
    struct AuxOutputStem {
        AAX_EStemFormat format;
        std::string name;
    };

    explicit AAX_CRecordingComponentDescriptor(AAX_CDescriptionLog* log) : mLog(log) {}
    virtual ~AAX_CRecordingComponentDescriptor() = default;

    AAX_Result AddAudioIn() override;
    AAX_Result AddAudioOut() override;
    AAX_Result AddSideChainIn() override;
    AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) override;
    AAX_Result AddMeters(const AAX_CTypeID* meterIDs, uint32_t count) override;
    AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t channelMask) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc(AAX_CRenderCallback callback, AAX_IPropertyMap* properties) override;

    bool hasAudioIn = false;
    bool hasAudioOut = false;
    bool hasSideChainIn = false;
    std::vector<MIDINode> midiNodes;
    std::vector<AuxOutputStem> auxOutputStems;
    std::vector<AAX_CTypeID> meterIDs;
    AAX_CRenderCallback renderCallback = nullptr;
    const AAX_CRecordingPropertyMap* processProperties = nullptr;  // the map of AddProcessProc

protected:
    virtual std::unique_ptr<AAX_CRecordingPropertyMap> MakePropertyMap();
    AAX_CDescriptionLog* mLog;

private:
    std::vector<std::unique_ptr<AAX_CRecordingPropertyMap>> mMaps;
};

class AAX_CRecordingEffectDescriptor : public AAX_IEffectDescriptor {
public:
    struct ProcPtr {
        AAX_CProcPtrID id;
        AAX_CProcPtr proc;
    };

    explicit AAX_CRecordingEffectDescriptor(AAX_CDescriptionLog* log) : mLog(log) {}
    virtual ~AAX_CRecordingEffectDescriptor() = default;

    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
    AAX_Result AddName(const char* name) override;
    AAX_Result AddCategory(uint32_t category) override;
    AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID id) override;

    std::vector<std::string> names;
    uint32_t categories = 0;
    std::vector<ProcPtr> procPtrs;  // one per ID; a second registration replaces the first
    std::vector<const AAX_CRecordingComponentDescriptor*> components;  // those added, in order

    AAX_CProcPtr FindProcPtr(AAX_CProcPtrID id) const;

protected:
    virtual std::unique_ptr<AAX_CRecordingComponentDescriptor> MakeComponentDescriptor();
    AAX_CDescriptionLog* mLog;

private:
    std::vector<std::unique_ptr<AAX_CRecordingComponentDescriptor>> mMade;
};

class AAX_CRecordingCollection : public AAX_ICollection {
public:
    struct Effect {
        std::string id;
        const AAX_CRecordingEffectDescriptor* descriptor;
    };

    AAX_CRecordingCollection();
    virtual ~AAX_CRecordingCollection();
    AAX_CRecordingCollection(const AAX_CRecordingCollection&) = delete;
    AAX_CRecordingCollection& operator=(const AAX_CRecordingCollection&) = delete;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result SetPackageVersion(uint32_t version) override;

    const AAX_CDescriptionLog& Log() const { return mLog; }
    // Every descriptor made, whether added or not.
    const std::vector<std::unique_ptr<AAX_CRecordingEffectDescriptor>>& Descriptors() const
    {
        return mMade;
    }

    std::vector<Effect> effects;  // those added, in order
    std::vector<std::string> packageNames;
    std::string manufacturerName;
    uint32_t packageVersion = 0;

    // The added effects as the host's records. Built on each call; the records stay valid until
    // the next call or the collection's end, and nothing may be described in between.
    const AAX_SPlugInDefinition& Definition();
    // Component index over all effects, as Definition counted them; nullptr outside.
    const AAX_SComponentDefinition* Component(int32_t index) const;
    // The creation function an added effect registered under id; nullptr when none.
    AAX_CProcPtr FindProcPtr(int32_t effectIndex, AAX_CProcPtrID id) const;

protected:
    virtual std::unique_ptr<AAX_CRecordingEffectDescriptor> MakeEffectDescriptor();
    AAX_CDescriptionLog mLog;

private:
    struct Flat;
    std::vector<std::unique_ptr<AAX_CRecordingEffectDescriptor>> mMade;
    std::unique_ptr<Flat> mFlat;
};
