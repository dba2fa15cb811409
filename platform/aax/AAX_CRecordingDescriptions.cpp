/*
 * Records what a bundle says about its plug-ins and flattens it into plain structs for the host. A
 * collection makes effect descriptors, these make components, and these make property maps; each
 * maker keeps what it made and accepts back only its own objects, checked with Owns. Calls that
 * pass their argument checks also go into one log that the collection hands down. Once the
 * description is finished, Definition builds the host's records and keeps them in mFlat, which
 * Component reads. FindProcPtr works from the recorded effects and does not need Definition.
 */
#include "AAX_CRecordingDescriptions.h"

#include <algorithm>

namespace {

// A null log turns recording off and leaves the rest of the calling method unchanged.
void Record(AAX_CDescriptionLog* log, std::string entry)
{
    if (log != nullptr) {
        log->push_back(std::move(entry));
    }
}

// Compares raw addresses, so object must have the same address as the stored T. That holds while
// the interface is the first base of each recording class; a base placed before it would shift the
// pointer and make AddProcessProc, AddComponent and AddEffect refuse their own objects.
template <typename T>
bool Owns(const std::vector<std::unique_ptr<T>>& made, const void* object)
{
    return std::any_of(made.begin(), made.end(),
                       [object](const std::unique_ptr<T>& p) { return p.get() == object; });
}

} // namespace

// ---- property map

AAX_Result AAX_CRecordingPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value)
{
    Record(mLog, "AddProperty " + std::to_string(property) + " " + std::to_string(value));
    for (auto& entry : mEntries) {
        // There is one entry per property, in order of first use: adding P=1, Q=2 and then P=3
        // leaves P=3, Q=2.
        if (entry.property == property) {
            entry.value = value;
            return AAX_SUCCESS;
        }
    }
    mEntries.push_back({property, value});
    return AAX_SUCCESS;
}

AAX_CBoolean AAX_CRecordingPropertyMap::GetProperty(AAX_EProperty property,
                                                    AAX_CPropertyValue* value) const
{
    for (const auto& entry : mEntries) {
        if (entry.property == property) {
            // value may be null for a caller that only asks whether the property is there; when
            // the property is absent, value is not written.
            if (value != nullptr) {
                *value = entry.value;
            }
            return 1;
        }
    }
    return 0;
}

// ---- component

AAX_Result AAX_CRecordingComponentDescriptor::AddAudioIn()
{
    Record(mLog, "AddAudioIn");
    hasAudioIn = true;
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingComponentDescriptor::AddAudioOut()
{
    Record(mLog, "AddAudioOut");
    hasAudioOut = true;
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingComponentDescriptor::AddSideChainIn()
{
    Record(mLog, "AddSideChainIn");
    hasSideChainIn = true;
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingComponentDescriptor::AddAuxOutputStem(AAX_EStemFormat format,
                                                               const char* name)
{
    // Refused before Record, so a null name leaves neither a log line nor a stem.
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(mLog, std::string("AddAuxOutputStem ") + name);
    auxOutputStems.push_back({format, name});
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingComponentDescriptor::AddMeters(const AAX_CTypeID* ids, uint32_t count)
{
    if (ids == nullptr && count > 0) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(mLog, "AddMeters " + std::to_string(count));
    // Appends, so calls with 2 and then 3 IDs leave 5, and a repeated ID is kept.
    meterIDs.insert(meterIDs.end(), ids, ids + count);
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingComponentDescriptor::AddMIDINode(AAX_EMIDINodeType type, const char* name,
                                                          uint32_t channelMask)
{
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(mLog, "AddMIDINode " + std::to_string(type) + " " + name);
    midiNodes.push_back({type, name, channelMask});
    return AAX_SUCCESS;
}

AAX_IPropertyMap* AAX_CRecordingComponentDescriptor::NewPropertyMap()
{
    Record(mLog, "NewPropertyMap");
    auto map = MakePropertyMap();
    if (!map) {
        return nullptr;
    }
    // Growth of mMaps moves the owning pointers, not the maps, so pointers returned earlier stay
    // valid.
    mMaps.push_back(std::move(map));
    return mMaps.back().get();
}

AAX_Result AAX_CRecordingComponentDescriptor::AddProcessProc(AAX_CRenderCallback callback,
                                                             AAX_IPropertyMap* properties)
{
    // Only a map made by this component can describe its callback.
    if (callback == nullptr || properties == nullptr || !Owns(mMaps, properties)) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(mLog, "AddProcessProc");
    // A second call replaces both the callback and the map, so a component has at most one of
    // each.
    renderCallback = callback;
    // Owns has shown that the map is one from mMaps, which makes the downcast valid. The map is
    // kept by pointer, so properties added to it later still reach the next Definition.
    processProperties = static_cast<const AAX_CRecordingPropertyMap*>(properties);
    return AAX_SUCCESS;
}

std::unique_ptr<AAX_CRecordingPropertyMap> AAX_CRecordingComponentDescriptor::MakePropertyMap()
{
    return std::make_unique<AAX_CRecordingPropertyMap>(mLog);
}

// ---- effect

AAX_IComponentDescriptor* AAX_CRecordingEffectDescriptor::NewComponentDescriptor()
{
    Record(mLog, "NewComponentDescriptor");
    auto component = MakeComponentDescriptor();
    if (!component) {
        return nullptr;
    }
    mMade.push_back(std::move(component));
    return mMade.back().get();
}

AAX_Result AAX_CRecordingEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
    // A component of another effect descriptor is refused; it would be destroyed with its own
    // maker and could leave a dangling pointer in components.
    if (component == nullptr || !Owns(mMade, component)) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(mLog, "AddComponent");
    components.push_back(static_cast<const AAX_CRecordingComponentDescriptor*>(component));
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingEffectDescriptor::AddName(const char* name)
{
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(mLog, std::string("AddName ") + name);
    names.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingEffectDescriptor::AddCategory(uint32_t category)
{
    Record(mLog, "AddCategory " + std::to_string(category));
    // Categories gather as bits: 1 and then 4 gives 5.
    categories |= category;
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingEffectDescriptor::AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID id)
{
    if (proc == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(mLog, "AddProcPtr " + std::to_string(id));
    for (auto& entry : procPtrs) {
        // The new function takes the old one's place, so the order of the IDs in the definition
        // does not change.
        if (entry.id == id) {
            entry.proc = proc;
            return AAX_SUCCESS;
        }
    }
    procPtrs.push_back({id, proc});
    return AAX_SUCCESS;
}

AAX_CProcPtr AAX_CRecordingEffectDescriptor::FindProcPtr(AAX_CProcPtrID id) const
{
    for (const auto& entry : procPtrs) {
        if (entry.id == id) {
            return entry.proc;
        }
    }
    return nullptr;
}

std::unique_ptr<AAX_CRecordingComponentDescriptor>
AAX_CRecordingEffectDescriptor::MakeComponentDescriptor()
{
    return std::make_unique<AAX_CRecordingComponentDescriptor>(mLog);
}

// ---- collection

struct AAX_CRecordingCollection::Flat {
    // Backing storage for the records, which point into these vectors and into strings kept by the
    // collection and its descriptors. effectNames and procPtrIDs have one inner vector per effect,
    // midiNodes and auxOutputStems one per component counted over all effects.
    AAX_SPlugInDefinition plugIn{};
    std::vector<const char*> packageNames;
    std::vector<AAX_SEffectDefinition> effects;
    std::vector<std::vector<const char*>> effectNames;
    std::vector<std::vector<AAX_CProcPtrID>> procPtrIDs;
    std::vector<AAX_SComponentDefinition> components;
    std::vector<std::vector<AAX_SMIDINodeEntry>> midiNodes;
    std::vector<std::vector<AAX_SAuxOutputStemEntry>> auxOutputStems;
};

AAX_CRecordingCollection::AAX_CRecordingCollection() = default;
// Defined here because the unique_ptr in mFlat needs the complete Flat to destroy it.
AAX_CRecordingCollection::~AAX_CRecordingCollection() = default;

AAX_IEffectDescriptor* AAX_CRecordingCollection::NewDescriptor()
{
    Record(&mLog, "NewDescriptor");
    auto descriptor = MakeEffectDescriptor();
    if (!descriptor) {
        return nullptr;
    }
    mMade.push_back(std::move(descriptor));
    return mMade.back().get();
}

AAX_Result AAX_CRecordingCollection::AddEffect(const char* effectID,
                                               AAX_IEffectDescriptor* descriptor)
{
    if (effectID == nullptr || descriptor == nullptr || !Owns(mMade, descriptor)) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(&mLog, std::string("AddEffect ") + effectID);
    effects.push_back({effectID, static_cast<const AAX_CRecordingEffectDescriptor*>(descriptor)});
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingCollection::AddPackageName(const char* name)
{
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(&mLog, std::string("AddPackageName ") + name);
    packageNames.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingCollection::SetManufacturerName(const char* name)
{
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    Record(&mLog, std::string("SetManufacturerName ") + name);
    manufacturerName = name;
    return AAX_SUCCESS;
}

AAX_Result AAX_CRecordingCollection::SetPackageVersion(uint32_t version)
{
    Record(&mLog, "SetPackageVersion " + std::to_string(version));
    packageVersion = version;
    return AAX_SUCCESS;
}

std::unique_ptr<AAX_CRecordingEffectDescriptor> AAX_CRecordingCollection::MakeEffectDescriptor()
{
    return std::make_unique<AAX_CRecordingEffectDescriptor>(&mLog);
}

// Fills a fresh Flat and puts it in place at the end, so an exception on the way leaves the
// previous records as they were. Name texts are not copied: the records hold c_str pointers into
// the collection and its descriptors, so a later change to these can invalidate them.
const AAX_SPlugInDefinition& AAX_CRecordingCollection::Definition()
{
    auto flat = std::make_unique<Flat>();
    for (const auto& name : packageNames) {
        flat->packageNames.push_back(name.c_str());
    }

    // Sizes first, so that no vector moves while pointers into it are taken.
    std::size_t nComponents = 0;
    for (const auto& effect : effects) {
        nComponents += effect.descriptor->components.size();
    }
    flat->effectNames.resize(effects.size());
    flat->procPtrIDs.resize(effects.size());
    flat->midiNodes.resize(nComponents);
    flat->auxOutputStems.resize(nComponents);

    // c counts components across all effects. With 2 components in the first effect and 1 in the
    // second, firstComponent is 0 and then 2, and the last component has index 2 and effectIndex
    // 1.
    std::size_t c = 0;
    for (std::size_t e = 0; e < effects.size(); ++e) {
        const AAX_CRecordingEffectDescriptor& d = *effects[e].descriptor;
        for (const auto& name : d.names) {
            flat->effectNames[e].push_back(name.c_str());
        }
        for (const auto& entry : d.procPtrs) {
            flat->procPtrIDs[e].push_back(entry.id);
        }
        AAX_SEffectDefinition def{};
        def.effectID = effects[e].id.c_str();
        def.names = flat->effectNames[e].data();
        def.numNames = static_cast<int32_t>(flat->effectNames[e].size());
        def.categories = d.categories;
        def.procPtrIDs = flat->procPtrIDs[e].data();
        def.numProcPtrs = static_cast<int32_t>(flat->procPtrIDs[e].size());
        def.firstComponent = static_cast<int32_t>(c);
        def.numComponents = static_cast<int32_t>(d.components.size());
        flat->effects.push_back(def);

        for (const AAX_CRecordingComponentDescriptor* comp : d.components) {
            for (const auto& node : comp->midiNodes) {
                flat->midiNodes[c].push_back({node.type, node.name.c_str(), node.channelMask});
            }
            for (const auto& stem : comp->auxOutputStems) {
                flat->auxOutputStems[c].push_back({stem.format, stem.name.c_str()});
            }
            AAX_SComponentDefinition cd{};
            cd.effectIndex = static_cast<int32_t>(e);
            cd.hasAudioIn = comp->hasAudioIn;
            cd.hasAudioOut = comp->hasAudioOut;
            cd.hasSideChainIn = comp->hasSideChainIn;
            cd.midiNodes = flat->midiNodes[c].data();
            cd.numMIDINodes = static_cast<int32_t>(flat->midiNodes[c].size());
            cd.auxOutputStems = flat->auxOutputStems[c].data();
            cd.numAuxOutputStems = static_cast<int32_t>(flat->auxOutputStems[c].size());
            // Meter IDs and properties are not copied into Flat; these pointers lead into the
            // component and its map.
            cd.meterIDs = comp->meterIDs.data();
            cd.numMeters = static_cast<int32_t>(comp->meterIDs.size());
            cd.renderCallback = comp->renderCallback;
            // A component without AddProcessProc keeps the property fields as cd was initialised.
            if (comp->processProperties != nullptr) {
                cd.properties = comp->processProperties->Entries().data();
                cd.numProperties = static_cast<int32_t>(comp->processProperties->Entries().size());
            }
            flat->components.push_back(cd);
            ++c;
        }
    }

    flat->plugIn.manufacturerName = manufacturerName.c_str();
    flat->plugIn.packageVersion = packageVersion;
    flat->plugIn.packageNames = flat->packageNames.data();
    flat->plugIn.numPackageNames = static_cast<int32_t>(flat->packageNames.size());
    // Taken after the loop, since push_back may move the effect records while they are being
    // added.
    flat->plugIn.effects = flat->effects.data();
    flat->plugIn.numEffects = static_cast<int32_t>(flat->effects.size());
    flat->plugIn.numComponents = static_cast<int32_t>(flat->components.size());
    // Moving the unique_ptr leaves the Flat object where it is, so the pointers inside it hold.
    // The previous Flat is destroyed here, and with it the records handed out before.
    mFlat = std::move(flat);
    return mFlat->plugIn;
}

const AAX_SComponentDefinition* AAX_CRecordingCollection::Component(int32_t index) const
{
    // Looks into the last built definition: the result is nullptr before the first Definition
    // call, and components added since the last one are not seen.
    if (!mFlat || index < 0 || index >= static_cast<int32_t>(mFlat->components.size())) {
        return nullptr;
    }
    return &mFlat->components[static_cast<std::size_t>(index)];
}

AAX_CProcPtr AAX_CRecordingCollection::FindProcPtr(int32_t effectIndex, AAX_CProcPtrID id) const
{
    // effectIndex counts as the component record's effectIndex does, so a caller can go from a
    // component to the functions of its effect.
    if (effectIndex < 0 || effectIndex >= static_cast<int32_t>(effects.size())) {
        return nullptr;
    }
    return effects[static_cast<std::size_t>(effectIndex)].descriptor->FindProcPtr(id);
}
