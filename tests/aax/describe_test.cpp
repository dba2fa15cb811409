// The host description of DORVANT: what it declares when every operation succeeds, and what it
// does when operations fail, through a collection that fails where a test says.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AAX_CEffectGUI_IPLUG.h"
#include "AAX_CIPlugParameters.h"
#include "AAX_CRecordingDescriptions.h"
#include "AAX_Register.h"
#include "DorvantInfo.h"
#include "IPlugAAX.h"
#include "IPlugAAX_Describe.h"
#include "aax_test_support.h"

namespace {

using aax_test::RecordingHostServices;

// Where the collection's objects fail; 0 is success.
struct FaultPlan {
    // MakeEffectDescriptor then returns null, and the description ends with AAX_ERROR_NULL_OBJECT
    // before a name is declared.
    bool noDescriptor = false;
    bool noComponentDescriptor = false;  // StaticDescribe raises
    // A non-zero code in this or a later field replaces the result of the matching call. The call
    // is still recorded as if it had worked, except for addEffect, which keeps the effect out of
    // the collection.
    AAX_Result addName = 0;
    AAX_Result addCategory = 0;
    AAX_Result addProcPtr = 0;
    AAX_Result addEffect = 0;
    AAX_Result addPackageName = 0;
    AAX_Result setManufacturerName = 0;
    AAX_Result setPackageVersion = 0;
};

// Runs the recording base class first and swaps in the planned code afterwards, so a test can see
// that a call was made even though the caller was told it failed.
class FaultyEffect final : public AAX_CRecordingEffectDescriptor {
public:
    FaultyEffect(AAX_CDescriptionLog* log, const FaultPlan& plan) : AAX_CRecordingEffectDescriptor(log), mPlan(plan) {}
    AAX_Result AddName(const char* name) override
    {
        const AAX_Result r = AAX_CRecordingEffectDescriptor::AddName(name);
        return mPlan.addName ? mPlan.addName : r;
    }
    AAX_Result AddCategory(uint32_t category) override
    {
        const AAX_Result r = AAX_CRecordingEffectDescriptor::AddCategory(category);
        return mPlan.addCategory ? mPlan.addCategory : r;
    }
    AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID id) override
    {
        const AAX_Result r = AAX_CRecordingEffectDescriptor::AddProcPtr(proc, id);
        return mPlan.addProcPtr ? mPlan.addProcPtr : r;
    }

protected:
    // With null here the failure arises inside the description of a component, not in a returned
    // code, which is the path that AAXRegisterPlugin has to turn into a result.
    std::unique_ptr<AAX_CRecordingComponentDescriptor> MakeComponentDescriptor() override
    {
        return mPlan.noComponentDescriptor ? nullptr : AAX_CRecordingEffectDescriptor::MakeComponentDescriptor();
    }

private:
    // Held by reference: the plan has to outlive the effect, so tests keep it in a local or in the
    // case table, declared before the collection.
    const FaultPlan& mPlan;
};

// Creates FaultyEffect objects that share its log and its plan, so one log shows the calls on the
// collection and on its effects in the order they were made.
class FaultyCollection final : public AAX_CRecordingCollection {
public:
    explicit FaultyCollection(const FaultPlan& plan) : mPlan(plan) {}
    // A planned failure skips the base class, so nothing enters effects. The log line still begins
    // with AddEffect, which lets TopLevelCalls tell a refused call from one that was never made.
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* descriptor) override
    {
        if (mPlan.addEffect) {
            mLog.push_back("AddEffect failed");
            return mPlan.addEffect;
        }
        return AAX_CRecordingCollection::AddEffect(id, descriptor);
    }
    AAX_Result AddPackageName(const char* name) override
    {
        const AAX_Result r = AAX_CRecordingCollection::AddPackageName(name);
        return mPlan.addPackageName ? mPlan.addPackageName : r;
    }
    AAX_Result SetManufacturerName(const char* name) override
    {
        const AAX_Result r = AAX_CRecordingCollection::SetManufacturerName(name);
        return mPlan.setManufacturerName ? mPlan.setManufacturerName : r;
    }
    AAX_Result SetPackageVersion(uint32_t version) override
    {
        const AAX_Result r = AAX_CRecordingCollection::SetPackageVersion(version);
        return mPlan.setPackageVersion ? mPlan.setPackageVersion : r;
    }

protected:
    std::unique_ptr<AAX_CRecordingEffectDescriptor> MakeEffectDescriptor() override
    {
        if (mPlan.noDescriptor) {
            return nullptr;
        }
        return std::make_unique<FaultyEffect>(&mLog, mPlan);
    }

private:
    const FaultPlan& mPlan;
};

// The log without the calls inside component descriptions.
std::vector<std::string> TopLevelCalls(const AAX_CDescriptionLog& log)
{
    std::vector<std::string> calls;
    for (const std::string& entry : log) {
        for (const char* prefix : {"NewDescriptor", "AddName", "AddPackageName", "AddCategory", "AddComponent",
                                   "AddProcPtr", "AddEffect", "SetManufacturerName", "SetPackageVersion"}) {
            // rfind from position 0 can match only at the start, which makes this a prefix test;
            // entries carry their arguments after the name, as in "AddCategory 2". The break lists
            // an entry once at most.
            if (entry.rfind(prefix, 0) == 0) {
                calls.push_back(entry);
                break;
            }
        }
    }
    return calls;
}

// Uses EXPECT_TRUE because a gtest ASSERT cannot be used in a function that returns a value. A
// missing property is therefore reported by its number and the caller's comparison still runs.
AAX_CPropertyValue Property(const AAX_CRecordingComponentDescriptor& c, AAX_EProperty p)
{
    AAX_CPropertyValue v = 0;
    EXPECT_TRUE(c.processProperties->GetProperty(p, &v)) << "property " << p;
    return v;
}

TEST(HostDescription, DeclaresTheEffectWhenEveryOperationSucceeds)
{
    // Has to exist before the description runs, because its constructor installs it as the
    // receiver of assertion reports.
    RecordingHostServices host;
    AAX_CRecordingCollection collection;
    EXPECT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    EXPECT_TRUE(host.assertions.empty());

    // The log holds the version in decimal, so 0x00020000 is expected as 131072.
    const std::string version = std::to_string(0x00020000);
    // The order is checked as well as the content: names and category come before the components,
    // the creation functions before AddEffect, and the manufacturer and version last.
    const std::vector<std::string> expectedCalls = {
        "NewDescriptor", "AddName DORVANT", "AddPackageName DORVANT", "AddCategory 2", "AddComponent",
        "AddComponent", "AddProcPtr 0", "AddProcPtr 1", "AddEffect " DORVANT_BUNDLE_ID,
        "SetManufacturerName Brimvale", "SetPackageVersion " + version,
    };
    EXPECT_EQ(TopLevelCalls(collection.Log()), expectedCalls);

    ASSERT_EQ(collection.effects.size(), 1u);
    EXPECT_EQ(collection.effects[0].id, DORVANT_BUNDLE_ID);
    const AAX_CRecordingEffectDescriptor& effect = *collection.effects[0].descriptor;
    EXPECT_EQ(effect.names, std::vector<std::string>{"DORVANT"});
    EXPECT_EQ(collection.packageNames, std::vector<std::string>{"DORVANT"});
    EXPECT_EQ(effect.categories, 2u);
    EXPECT_EQ(collection.manufacturerName, "Brimvale");
    EXPECT_EQ(collection.packageVersion, 0x00020000u);
    // Comparing addresses shows that ID 0 creates the parameters object and ID 1 the GUI; swapping
    // them would pass a check for mere presence.
    EXPECT_EQ(effect.FindProcPtr(0), reinterpret_cast<AAX_CProcPtr>(&iplug::IPlugAAX::Create));
    EXPECT_EQ(effect.FindProcPtr(1), reinterpret_cast<AAX_CProcPtr>(&AAX_CEffectGUI_IPLUG::Create));

    // "1-1" (first) and "2-2" (seventh in the string), with the first and second type IDs.
    const struct {
        uint32_t stem;
        AAX_CTypeID native;
        AAX_CTypeID audioSuite;
    } expected[] = {{0x00000001, AAX_FourCC("IEF1"), AAX_FourCC("IEA1")},
                    {0x00010002, AAX_FourCC("IEF2"), AAX_FourCC("IEA2")}};
    // Stops the test on a wrong count, since the loop indexes two components.
    ASSERT_EQ(effect.components.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const AAX_CRecordingComponentDescriptor& c = *effect.components[i];
        EXPECT_TRUE(c.hasAudioIn && c.hasAudioOut && c.hasSideChainIn) << i;
        ASSERT_EQ(c.midiNodes.size(), 1u) << i;
        EXPECT_EQ(c.midiNodes[0].type, AAX_eMIDINodeType_Transport);
        EXPECT_EQ(c.midiNodes[0].name, "Transport");
        EXPECT_TRUE(c.meterIDs.empty());
        EXPECT_TRUE(c.auxOutputStems.empty());
        EXPECT_EQ(c.renderCallback, &AAX_CIPlugParameters::StaticRenderAudio);
        // Properties come back as a signed type, so both sides are compared as unsigned 32-bit
        // values. Input and output share one expected format, as each component has equal channel
        // counts on both sides.
        EXPECT_EQ(static_cast<uint32_t>(Property(c, AAX_eProperty_InputStemFormat)), expected[i].stem);
        EXPECT_EQ(static_cast<uint32_t>(Property(c, AAX_eProperty_OutputStemFormat)), expected[i].stem);
        EXPECT_EQ(static_cast<AAX_CTypeID>(Property(c, AAX_eProperty_PlugInID_Native)), expected[i].native);
        EXPECT_EQ(static_cast<AAX_CTypeID>(Property(c, AAX_eProperty_PlugInID_AudioSuite)),
                  expected[i].audioSuite);
        EXPECT_EQ(static_cast<AAX_CTypeID>(Property(c, AAX_eProperty_ManufacturerID)), AAX_FourCC("Brvl"));
        EXPECT_EQ(static_cast<AAX_CTypeID>(Property(c, AAX_eProperty_ProductID)), AAX_FourCC("DVT1"));
        EXPECT_EQ(Property(c, AAX_eProperty_CanBypass), 1);
        EXPECT_EQ(Property(c, AAX_eProperty_LatencyContribution), 0);
        EXPECT_EQ(Property(c, AAX_eProperty_SupportsSideChainInput), 1);
        EXPECT_EQ(Property(c, AAX_eProperty_UsesTransport), 1);
        // These two must be absent, not merely zero, so GetProperty is called directly; the
        // Property helper would report their absence as a failure.
        AAX_CPropertyValue v = 0;
        EXPECT_FALSE(c.processProperties->GetProperty(AAX_eProperty_HybridInputStemFormat, &v));
        EXPECT_FALSE(c.processProperties->GetProperty(AAX_eProperty_HybridOutputStemFormat, &v));
    }
}

TEST(HostDescription, FailuresCombineAndAreReported)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        AAX_Result result;
        std::size_t assertions;  // one per component described while failed, one after AddEffect
        bool effectAdded;
        bool identityDeclared;   // the manufacturer name and the package version
    };
    // The bitwise or of these two codes is -20099, which equals neither, so the combined case
    // cannot pass if one of the results is dropped.
    const AAX_Result a = -20100;
    const AAX_Result b = -20203;
    // The assertion counts follow from where the failure happens. A failed AddName precedes both
    // components and is reported for each of them and once after the AddEffect step, 2 + 1 = 3; a
    // failed AddProcPtr comes after the components and is reported once. Results of
    // AddPackageName, SetManufacturerName and SetPackageVersion do not enter the returned code, so
    // those cases succeed.
    const std::vector<Case> cases = {
        {"no descriptor", {.noDescriptor = true}, AAX_ERROR_NULL_OBJECT, 0, false, false},
        {"AddName", {.addName = a}, a, 3, false, true},
        {"AddCategory", {.addCategory = a}, a, 3, false, true},
        {"AddName and AddCategory", {.addName = a, .addCategory = b}, a | b, 3, false, true},
        {"AddProcPtr", {.addProcPtr = a}, a, 1, false, true},
        {"AddEffect", {.addEffect = a}, a, 1, false, true},
        {"AddPackageName", {.addPackageName = a}, AAX_SUCCESS, 0, true, true},
        {"SetManufacturerName", {.setManufacturerName = a}, AAX_SUCCESS, 0, true, true},
        {"SetPackageVersion", {.setPackageVersion = a}, AAX_SUCCESS, 0, true, true},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps the counts separate.
        RecordingHostServices host;
        FaultyCollection collection(c.plan);
        EXPECT_EQ(GetEffectDescriptions(&collection), c.result) << c.name;
        EXPECT_EQ(host.assertions.size(), c.assertions) << c.name;
        for (const auto& report : host.assertions) {
            // Only the file name is looked for, because the directory part of the path may differ
            // between builds.
            EXPECT_NE(report.file.find("IPlugAAX_Describe.cpp"), std::string::npos) << c.name;
            EXPECT_GT(report.line, 0);
            EXPECT_EQ(report.note, "err == AAX_SUCCESS");
            EXPECT_EQ(report.flags, 1);
        }
        EXPECT_EQ(collection.effects.size(), c.effectAdded ? 1u : 0u) << c.name;
        const auto calls = TopLevelCalls(collection.Log());
        const bool effectCalled = std::find_if(calls.begin(), calls.end(), [](const std::string& s) {
                                      return s.rfind("AddEffect", 0) == 0;
                                  }) != calls.end();
        // After an earlier failure AddEffect must not be called at all. The addEffect case is the
        // one where the call appears in the log although no effect was added.
        EXPECT_EQ(effectCalled, c.effectAdded || c.plan.addEffect != 0) << c.name;
        // The manufacturer and version are still declared after a failed name, category, creation
        // function or AddEffect; only the null descriptor leaves them unset, with an empty name
        // and version 0.
        EXPECT_EQ(collection.manufacturerName.empty(), !c.identityDeclared) << c.name;
        EXPECT_EQ(collection.packageVersion, c.identityDeclared ? 0x00020000u : 0u) << c.name;
        // With no descriptor to fill in, the request for it is the sole call made.
        if (c.plan.noDescriptor) {
            EXPECT_EQ(calls, std::vector<std::string>{"NewDescriptor"});
        }
    }
}

TEST(HostDescription, AFailureInsideAComponentEndsTheRegistrationWithItsCode)
{
    RecordingHostServices host;
    FaultPlan plan;
    plan.noComponentDescriptor = true;
    FaultyCollection collection(plan);
    // Runs through AAXRegisterPlugin, the layer that turns a failure raised during the description
    // into a return code and one trace.
    EXPECT_EQ(AAXRegisterPlugin(collection), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ(host.traces.size(), 1u);
    // Only the number is searched for, so the wording of the message may change freely.
    EXPECT_NE(host.traces[0].find(std::to_string(AAX_ERROR_NULL_OBJECT)), std::string::npos) << host.traces[0];
    // The description was left at once: nothing after the first component.
    EXPECT_TRUE(collection.effects.empty());
    // Unlike a returned failure, one raised inside a component also skips the manufacturer name,
    // and no assertion is reported because the checks that would report it are never reached.
    EXPECT_TRUE(collection.manufacturerName.empty());
    EXPECT_TRUE(host.assertions.empty());
}

TEST(HostDescription, AReturnedFailureIsTracedAndReturned)
{
    RecordingHostServices host;
    FaultPlan plan;
    plan.addEffect = -20100;
    FaultyCollection collection(plan);
    // The failure here is an ordinary return value, yet it must come out as the same code with a
    // single trace, just like a raised one.
    EXPECT_EQ(AAXRegisterPlugin(collection), -20100);
    EXPECT_EQ(host.traces.size(), 1u);

    AAX_CRecordingCollection good;
    // Takes over as the host services while host is still alive, so reports go to this object from
    // here on. Its destructor clears the services and does not bring host back.
    RecordingHostServices quiet;
    EXPECT_EQ(AAXRegisterPlugin(good), AAX_SUCCESS);
    EXPECT_TRUE(quiet.traces.empty());
}

TEST(HostDescription, StemFormatsByChannelCount)
{
    // The table by channel count; 0, 11 to 15 and anything above 16 have none.
    const uint32_t none = 0xFF9C0000u;
    // In each valid entry the low 16 bits are the channel count: index 10 holds 0x000D000A, ending
    // in 000A, and index 16 holds 0x00130010, ending in 0010. The high half tells the formats
    // apart.
    const uint32_t expected[18] = {none,       0x00000001, 0x00010002, 0x00020003, 0x000E0004, 0x00050005,
                                   0x00060006, 0x000B0007, 0x000C0008, 0x00120009, 0x000D000A, none,
                                   none,       none,       none,       none,       0x00130010, none};
    for (int channels = 0; channels < 18; ++channels) {
        EXPECT_EQ(static_cast<uint32_t>(dorvant::StemFormatForChannels(channels)), expected[channels]) << channels;
    }
    // Counts below zero and far above the table must give the same answer as a gap inside it, so
    // the function has to check its range at both ends.
    EXPECT_EQ(static_cast<uint32_t>(dorvant::StemFormatForChannels(-1)), none);
    EXPECT_EQ(static_cast<uint32_t>(dorvant::StemFormatForChannels(1000)), none);
}

TEST(HostDescription, NameTextsDeclareEachLineUpToAnEmptyOne)
{
    // An empty line ends the list, wherever it stands. The second newline of "DORVANT\n\nDVT"
    // closes an empty line, so DVT is not declared; a leading newline makes the first line empty
    // and nothing is declared, which still counts as success.
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"DORVANT", {"DORVANT"}},
        {"DORVANT\nDVT", {"DORVANT", "DVT"}},
        {"DORVANT\n", {"DORVANT"}},
        {"DORVANT\n\nDVT", {"DORVANT"}},
        {"", {}},
        {"\nDORVANT", {}},
    };
    for (const auto& c : cases) {
        AAX_CRecordingCollection collection;
        AAX_IEffectDescriptor* descriptor = collection.NewDescriptor();
        EXPECT_EQ(dorvant::DescribeNames(collection, *descriptor, c.text), AAX_SUCCESS) << c.text;
        // The descriptor was never passed to AddEffect, so it is not in effects and is reached
        // through Descriptors().
        EXPECT_EQ(collection.Descriptors()[0]->names, c.names) << c.text;
        EXPECT_EQ(collection.packageNames, c.names) << c.text;
    }

    // The AddName results are combined; AddPackageName's are not.
    FaultPlan plan;
    plan.addName = -20100;
    plan.addPackageName = -20200;
    FaultyCollection collection(plan);
    AAX_IEffectDescriptor* descriptor = collection.NewDescriptor();
    // Results are combined with a bitwise or: two failures of -20100 give -20100 again, where a
    // sum would give -40200.
    EXPECT_EQ(dorvant::DescribeNames(collection, *descriptor, "A\nB"), -20100);
    // The failure on line A does not stop the walk, so B is declared too.
    EXPECT_EQ(collection.packageNames, (std::vector<std::string>{"A", "B"}));
}

} // namespace
