// The AAX layer on its own: reference counting, the recording description, StaticDescribe, the
// host services and the bundle's Info.plist reading.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AAX_BundlePath.h"
#include "AAX_CIPlugParameters.h"
#include "AAX_CRecordingDescriptions.h"
#include "AAX_Exception.h"
#include "aax_test_support.h"

namespace {

// ---- reference counting

struct CountedBase {
    // The virtual table and the member give this base a size of its own, which places CACFUnknown
    // at an offset within Counted. The address held by the counting code then differs from the one
    // that was allocated.
    virtual ~CountedBase() = default;
    int filler = 0;
};

// CACFUnknown is not the first base, so deleting through it needs the adjustment a virtual
// destructor gives.
struct Counted : CountedBase, CACFUnknown {
    explicit Counted(int* destroyed) : mDestroyed(destroyed) {}
    // Counts through a pointer because the object is gone by the time the test looks. A counter,
    // unlike a flag, also shows a second destruction.
    ~Counted() override { ++*mDestroyed; }
    int* mDestroyed;
};

TEST(CACFUnknown, TheFinalReleaseDestroysTheWholeObjectOnce)
{
    int destroyed = 0;
    // Compared as a difference, so objects left alive elsewhere in the process do not matter.
    const int32_t before = CACFUnknown::ActiveObjects();
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(CACFUnknown::ActiveObjects(), before + 1);
    // A new object already holds one reference, so the count goes 1, 2, 1, 0 and only the last
    // step destroys it.
    EXPECT_EQ(object->InternalAddRef(), 2u);
    EXPECT_EQ(object->InternalRelease(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->InternalRelease(), 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(CACFUnknown::ActiveObjects(), before);
}

// ---- recording description

TEST(RecordingDescription, RecordsCallsAndFlattensAddedEffectsOnly)
{
    AAX_CRecordingCollection collection;
    AAX_IEffectDescriptor* first = collection.NewDescriptor();
    // Never passed to AddEffect, so it must leave no gap: the definition below has two effects,
    // and "second" takes index 1.
    AAX_IEffectDescriptor* unused = collection.NewDescriptor();
    AAX_IEffectDescriptor* second = collection.NewDescriptor();
    ASSERT_TRUE(first && unused && second);

    // An ASSERT in here leaves only the lambda, not the test; the component counts checked below
    // would then expose the missing component.
    const auto addComponent = [](AAX_IEffectDescriptor* effect, AAX_CPropertyValue stem) {
        AAX_IComponentDescriptor* c = effect->NewComponentDescriptor();
        ASSERT_NE(c, nullptr);
        AAX_IPropertyMap* map = c->NewPropertyMap();
        ASSERT_NE(map, nullptr);
        // The first value is there to be overwritten. Adding the same property again must keep one
        // entry, which the property count of 1 confirms later.
        EXPECT_EQ(map->AddProperty(AAX_eProperty_InputStemFormat, 1), AAX_SUCCESS);
        EXPECT_EQ(map->AddProperty(AAX_eProperty_InputStemFormat, stem), AAX_SUCCESS);  // replaces
        EXPECT_EQ(c->AddProcessProc(&AAX_CIPlugParameters::StaticRenderAudio, map), AAX_SUCCESS);
        EXPECT_EQ(effect->AddComponent(c), AAX_SUCCESS);
    };
    // Each component gets its own stem value, so it can be recognised after flattening.
    addComponent(first, 0x00000001);
    addComponent(second, 0x00010002);
    addComponent(second, 0x00020003);
    EXPECT_EQ(first->AddName("One"), AAX_SUCCESS);
    EXPECT_EQ(first->AddCategory(1), AAX_SUCCESS);
    EXPECT_EQ(first->AddCategory(2), AAX_SUCCESS);
    EXPECT_EQ(second->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&AAX_CIPlugParameters::StaticRenderAudio), 1),
              AAX_SUCCESS);
    EXPECT_EQ(collection.AddEffect("first", first), AAX_SUCCESS);
    EXPECT_EQ(collection.AddEffect("second", second), AAX_SUCCESS);

    const AAX_SPlugInDefinition& def = collection.Definition();
    ASSERT_EQ(def.numEffects, 2);
    ASSERT_EQ(def.numComponents, 3);
    EXPECT_STREQ(def.effects[0].effectID, "first");
    // Categories are combined as bits: 1 | 2 gives 3.
    EXPECT_EQ(def.effects[0].categories, 3u);
    ASSERT_EQ(def.effects[0].numNames, 1);
    EXPECT_STREQ(def.effects[0].names[0], "One");
    // The components of all effects lie in one list, and each effect names its first index and its
    // count. "first" has index 0, so "second" starts at 1 and covers 1 and 2.
    EXPECT_EQ(def.effects[1].firstComponent, 1);
    EXPECT_EQ(def.effects[1].numComponents, 2);
    ASSERT_EQ(def.effects[1].numProcPtrs, 1);
    EXPECT_EQ(def.effects[1].procPtrIDs[0], 1);

    AAX_CPropertyValue stem = 0;
    // Index 2 is the last component of "second", the one added with 0x00020003.
    ASSERT_NE(collection.Component(2), nullptr);
    EXPECT_TRUE(AAX_FindProperty(*collection.Component(2), AAX_eProperty_InputStemFormat, &stem));
    EXPECT_EQ(stem, 0x00020003);
    EXPECT_EQ(collection.Component(2)->numProperties, 1);
    EXPECT_EQ(collection.Component(2)->effectIndex, 1);
    // Three components give indices 0 to 2; an index past either end yields null.
    EXPECT_EQ(collection.Component(3), nullptr);
    EXPECT_EQ(collection.Component(-1), nullptr);
    // Looked up by effect index and then by id. An id that was not registered and an effect index
    // past the end both give null.
    EXPECT_NE(collection.FindProcPtr(1, 1), nullptr);
    EXPECT_EQ(collection.FindProcPtr(1, 0), nullptr);
    EXPECT_EQ(collection.FindProcPtr(2, 1), nullptr);
}

// The foreign objects are valid and of the right type; only their owner is wrong. A check for null
// alone would let them through.
TEST(RecordingDescription, RefusesObjectsItDidNotMake)
{
    AAX_CRecordingCollection collection;
    AAX_CRecordingCollection other;
    AAX_IEffectDescriptor* mine = collection.NewDescriptor();
    AAX_IEffectDescriptor* theirs = other.NewDescriptor();
    AAX_IComponentDescriptor* component = mine->NewComponentDescriptor();
    AAX_IComponentDescriptor* foreignComponent = theirs->NewComponentDescriptor();
    AAX_IPropertyMap* foreignMap = foreignComponent->NewPropertyMap();

    EXPECT_EQ(collection.AddEffect("x", theirs), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(collection.AddEffect(nullptr, mine), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(mine->AddComponent(foreignComponent), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(component->AddProcessProc(&AAX_CIPlugParameters::StaticRenderAudio, foreignMap),
              AAX_ERROR_NULL_OBJECT);
    // The map is the component's own here, so the null callback is the sole cause of the refusal.
    EXPECT_EQ(component->AddProcessProc(nullptr, component->NewPropertyMap()), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(mine->AddName(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(mine->AddProcPtr(nullptr, 0), AAX_ERROR_NULL_OBJECT);
    // A refused AddEffect must leave nothing behind in the definition.
    EXPECT_EQ(collection.Definition().numEffects, 0);
}

// ---- StaticDescribe

const AAX_CRecordingComponentDescriptor& OnlyComponent(const AAX_CRecordingCollection& collection)
{
    // A descriptor is listed as soon as it is made, so this works without AddEffect. The size
    // check only records a failure, while at() throws if the list is empty, so no invalid
    // reference is returned.
    const auto& effect = *collection.Descriptors().at(0);
    EXPECT_EQ(effect.components.size(), 1u);
    return *effect.components.at(0);
}

TEST(StaticDescribe, DeclaresTheDefaultRecord)
{
    AAX_CRecordingCollection collection;
    AAX_IEffectDescriptor* effect = collection.NewDescriptor();
    // Left at its defaults; the expectations below therefore state what a plug-in gets when it
    // sets nothing.
    AAX_SIPlugSetupInfo setup;
    EXPECT_EQ(AAX_CIPlugParameters::StaticDescribe(effect, setup), AAX_SUCCESS);

    const auto& c = OnlyComponent(collection);
    EXPECT_TRUE(c.hasAudioIn);
    EXPECT_TRUE(c.hasAudioOut);
    EXPECT_FALSE(c.hasSideChainIn);
    EXPECT_TRUE(c.midiNodes.empty());
    EXPECT_TRUE(c.meterIDs.empty());
    EXPECT_TRUE(c.auxOutputStems.empty());
    EXPECT_EQ(c.renderCallback, &AAX_CIPlugParameters::StaticRenderAudio);
    ASSERT_NE(c.processProperties, nullptr);
    // The order counts, since the entries are compared index by index. The ids are cast because
    // property values are signed.
    const std::vector<AAX_SPropertyEntry> expected = {
        {AAX_eProperty_ManufacturerID, static_cast<int32_t>(kAAX_NoTypeID)},
        {AAX_eProperty_ProductID, static_cast<int32_t>(kAAX_NoTypeID)},
        {AAX_eProperty_PlugInID_Native, static_cast<int32_t>(kAAX_NoTypeID)},
        {AAX_eProperty_InputStemFormat, 1},
        {AAX_eProperty_OutputStemFormat, 1},
        {AAX_eProperty_CanBypass, 1},
        {AAX_eProperty_LatencyContribution, 0},
    };
    const auto& entries = c.processProperties->Entries();
    // Stops on a different count, as the loop would otherwise read past the shorter list.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].property, expected[i].property) << i;
        EXPECT_EQ(entries[i].value, expected[i].value) << i;
    }
}

TEST(StaticDescribe, DeclaresEveryOptionalNode)
{
    AAX_CRecordingCollection collection;
    AAX_IEffectDescriptor* effect = collection.NewDescriptor();
    const AAX_CTypeID meters[] = {AAX_FourCC("mtr1"), AAX_FourCC("mtr2")};
    const char* const auxNames[] = {"Aux"};
    const AAX_EStemFormat auxFormats[] = {AAX_eStemFormat_Stereo};
    AAX_SIPlugSetupInfo setup;
    setup.mAudioSuiteID = AAX_FourCC("ASID");
    setup.mWantsSideChain = true;
    setup.mNeedsTransport = true;
    setup.mNeedsGlobalMIDI = true;
    setup.mNeedsInputMIDI = true;
    setup.mNeedsOutputMIDI = true;
    setup.mNumAdditionalInputMIDINodes = 1;
    // The setup carries pointers with separate counts, so each count must match its array, and the
    // arrays must live until StaticDescribe has run.
    setup.mNumMeters = 2;
    setup.mMeterIDs = meters;
    setup.mNumAuxOutputStems = 1;
    setup.mAuxOutputStemNames = auxNames;
    setup.mAuxOutputStemFormats = auxFormats;
    setup.mHybridInputStemFormat = AAX_eStemFormat_Stereo;
    setup.mLatency = 64;
    EXPECT_EQ(AAX_CIPlugParameters::StaticDescribe(effect, setup), AAX_SUCCESS);

    const auto& c = OnlyComponent(collection);
    EXPECT_TRUE(c.hasSideChainIn);
    // Global, input, output, one additional input and transport make five nodes, with transport
    // last.
    ASSERT_EQ(c.midiNodes.size(), 5u);
    EXPECT_EQ(c.midiNodes[4].type, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(c.midiNodes[4].name, "Transport");
    EXPECT_EQ(c.meterIDs, std::vector<AAX_CTypeID>(meters, meters + 2));
    ASSERT_EQ(c.auxOutputStems.size(), 1u);
    EXPECT_EQ(c.auxOutputStems[0].name, "Aux");
    AAX_CPropertyValue v = 0;
    EXPECT_TRUE(c.processProperties->GetProperty(AAX_eProperty_PlugInID_AudioSuite, &v));
    EXPECT_EQ(static_cast<AAX_CTypeID>(v), AAX_FourCC("ASID"));
    EXPECT_TRUE(c.processProperties->GetProperty(AAX_eProperty_SupportsSideChainInput, &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(c.processProperties->GetProperty(AAX_eProperty_UsesTransport, &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(c.processProperties->GetProperty(AAX_eProperty_LatencyContribution, &v));
    EXPECT_EQ(v, 64);
    EXPECT_TRUE(c.processProperties->GetProperty(AAX_eProperty_HybridInputStemFormat, &v));
    // Only the hybrid input format was set, and an unset one must be left out of the map.
    EXPECT_FALSE(c.processProperties->GetProperty(AAX_eProperty_HybridOutputStemFormat, &v));
}

// A collection whose objects fail where a test says.
struct FaultPlan {
    bool noComponent = false;
    bool noPropertyMap = false;
    AAX_Result sideChainResult = AAX_SUCCESS;
    AAX_Result addComponentResult = AAX_SUCCESS;
};

class FaultyComponent final : public AAX_CRecordingComponentDescriptor {
public:
    FaultyComponent(AAX_CDescriptionLog* log, const FaultPlan& plan)
        : AAX_CRecordingComponentDescriptor(log), mPlan(plan) {}
    AAX_Result AddSideChainIn() override
    {
        // Without a planned failure the call goes on to the recorder, so the rest of the
        // description proceeds as usual.
        return mPlan.sideChainResult != AAX_SUCCESS ? mPlan.sideChainResult
                                                    : AAX_CRecordingComponentDescriptor::AddSideChainIn();
    }

protected:
    std::unique_ptr<AAX_CRecordingPropertyMap> MakePropertyMap() override
    {
        return mPlan.noPropertyMap ? nullptr : AAX_CRecordingComponentDescriptor::MakePropertyMap();
    }

private:
    // Held by reference: the plan must outlive the component.
    const FaultPlan& mPlan;
};

class FaultyEffect final : public AAX_CRecordingEffectDescriptor {
public:
    FaultyEffect(AAX_CDescriptionLog* log, const FaultPlan& plan)
        : AAX_CRecordingEffectDescriptor(log), mPlan(plan) {}
    AAX_Result AddComponent(AAX_IComponentDescriptor* c) override
    {
        // Returns the planned code before the recorder sees the component, so a refused component
        // is not added.
        return mPlan.addComponentResult != AAX_SUCCESS ? mPlan.addComponentResult
                                                       : AAX_CRecordingEffectDescriptor::AddComponent(c);
    }

protected:
    std::unique_ptr<AAX_CRecordingComponentDescriptor> MakeComponentDescriptor() override
    {
        if (mPlan.noComponent) {
            return nullptr;
        }
        // Passes the plan on, which is how a failure set for the effect reaches the component that
        // StaticDescribe asks for.
        return std::make_unique<FaultyComponent>(mLog, mPlan);
    }

private:
    const FaultPlan& mPlan;
};

TEST(StaticDescribe, RaisesEveryFailureButTheComponentsOwn)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        // A case uses either this or the returned code. When something is raised there is no
        // return value, so the other column is then ignored.
        AAX_Result raised;    // 0: nothing raised
        AAX_Result returned;
    };
    // The two negative codes differ from each other and from the null-object error, so a result
    // can be traced to the call that produced it. A refused AddComponent is the one failure that
    // comes back as a plain result.
    const Case cases[] = {
        {"no component descriptor", {true, false, 0, 0}, AAX_ERROR_NULL_OBJECT, 0},
        {"no property map", {false, true, 0, 0}, AAX_ERROR_NULL_OBJECT, 0},
        {"side-chain refused", {false, false, -20100, 0}, -20100, 0},
        {"component refused", {false, false, 0, -20101}, 0, -20101},
    };
    for (const Case& c : cases) {
        // Declared before the effect that keeps a pointer to it, and so destroyed after it.
        AAX_CDescriptionLog log;
        FaultyEffect effect(&log, c.plan);
        AAX_SIPlugSetupInfo setup;
        // Set in every case, because side-chain input is declared only on request and the planned
        // refusal would otherwise never be reached.
        setup.mWantsSideChain = true;
        if (c.raised != 0) {
            try {
                AAX_CIPlugParameters::StaticDescribe(&effect, setup);
                // Reached only if the call returned normally. ADD_FAILURE does not throw, so the
                // remaining cases still run.
                ADD_FAILURE() << c.name << ": nothing raised";
            } catch (const AAX_CResultException& e) {
                EXPECT_EQ(e.Result(), c.raised) << c.name;
            }
        } else {
            // An exception here would escape the loop and fail the test, so this also proves that
            // nothing is raised.
            EXPECT_EQ(AAX_CIPlugParameters::StaticDescribe(&effect, setup), c.returned) << c.name;
        }
    }
    EXPECT_THROW(AAX_CIPlugParameters::StaticDescribe(nullptr, AAX_SIPlugSetupInfo{}), AAX_CResultException);
}

// ---- host services

TEST(HostServices, ReportsReachTheHostOnlyWhileSet)
{
    AAX_CHostServices::HandleAssertFailure("nowhere.cpp", 1, "dropped", 1);  // no host: nothing
    {
        // The host is set for the lifetime of this object; leaving the block clears it again,
        // which the last check confirms.
        aax_test::RecordingHostServices host;
        AAX_CHostServices::HandleAssertFailure("here.cpp", 7, "err == AAX_SUCCESS", 1);
        AAX_CHostServices::Trace("a line");
        // One entry and not two: the report made before the host existed was dropped, not kept for
        // later delivery.
        ASSERT_EQ(host.assertions.size(), 1u);
        EXPECT_EQ(host.assertions[0].file, "here.cpp");
        EXPECT_EQ(host.assertions[0].line, 7);
        EXPECT_EQ(host.assertions[0].note, "err == AAX_SUCCESS");
        EXPECT_EQ(host.assertions[0].flags, 1);
        EXPECT_EQ(host.traces, std::vector<std::string>{"a line"});
    }
    EXPECT_EQ(AAX_CHostServices::Get(), nullptr);
}

// ---- bundle files

TEST(BundlePath, ReadsTheIdentifierOfAnInfoPlist)
{
    // White space may stand between the key and its value. A missing key, a value that is not a
    // string and a string without its closing tag all give an empty identifier.
    const struct {
        const char* plist;
        const char* id;
    } cases[] = {
        {"<dict><key>CFBundleIdentifier</key><string>com.example.aax.X</string></dict>", "com.example.aax.X"},
        {"<dict><key>CFBundleIdentifier</key>\n\t<string>a.b</string></dict>", "a.b"},
        {"<dict><key>CFBundleName</key><string>X</string></dict>", ""},
        {"<dict><key>CFBundleIdentifier</key><integer>3</integer></dict>", ""},
        {"<dict><key>CFBundleIdentifier</key><string>unterminated", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AAX_ReadBundleIdentifier(c.plist), c.id) << c.plist;
    }
}

TEST(BundlePath, ATestExecutableIsNoBundle)
{
    EXPECT_EQ(AAX_GetBundlePath(), "");
    // Naming an identifier makes no difference when the executable lies in no bundle.
    EXPECT_EQ(AAX_GetBundleResourcesPath("com.example.aax.X"), "");
}

TEST(ChunkRecord, HeaderAndDataLayout)
{
    EXPECT_EQ(kAAX_ChunkHeaderBytes, 56u);
    // The data follows the header without padding: 108 bytes make a record of 164.
    EXPECT_EQ(AAX_ChunkRecordBytes(108), 56u + 108u);
    // Even without data a record must hold a complete chunk structure, because the header bytes
    // alone need not cover all of it.
    EXPECT_GE(AAX_ChunkRecordBytes(0), sizeof(AAX_SPlugInChunk));
}

} // namespace
