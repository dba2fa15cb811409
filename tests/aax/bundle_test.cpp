// The built bundle through its entry points, as a host loads it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "AAX_BundlePath.h"
#include "AAX_Exports.h"
#include "AAX_IEffectGUI.h"
#include "AAX_IEffectParameters.h"
#include "aax_test_support.h"

namespace {

// Loads the built object with dlopen and walks it through a host's sequence: startup,
// registration, class factory, one instance with its GUI, one rendered block, release and
// shutdown. Later steps use what earlier ones returned: the component definition supplies the
// render callback, and the class factory supplies the functions that create the effect handed to
// it. HostServices only counts reports and is passed to startup explicitly, unlike
// RecordingHostServices, which installs itself in the test program.
class HostServices final : public AAX_IHost {
public:
    void Trace(const char*) override { ++traces; }
    void HandleAssertFailure(const char*, int32_t, const char*, int32_t) override { ++assertions; }
    int traces = 0;
    int assertions = 0;
};

// dlsym gives null for a name the object does not export and the cast keeps it null, so a missing
// entry point shows up in the ASSERT_TRUE over all of them. T has to match the exported function's
// real signature, since nothing checks it.
template <typename T>
T Entry(void* handle, const char* name)
{
    return reinterpret_cast<T>(dlsym(handle, name));
}

TEST(Bundle, HoldsItsInfoPlistAndResourcesFolder)
{
    std::ifstream plist(DORVANT_TEST_BUNDLE "/Contents/Info.plist");
    ASSERT_TRUE(plist.good());
    std::ostringstream text;
    text << plist.rdbuf();
    EXPECT_EQ(AAX_ReadBundleIdentifier(text.str()), DORVANT_BUNDLE_ID);
    struct stat st {};
    ASSERT_EQ(stat(DORVANT_TEST_BUNDLE "/Contents/Resources", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Bundle, ExportsTheEntryPointsOnlyAndRunsAHostsRoad)
{
    void* handle = dlopen(DORVANT_TEST_OBJECT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    // The plug-in's own symbols stay inside.
    for (const char* hidden : {"MakePlug", "_Z8MakePlugRKN5iplug12InstanceInfoE", "GetEffectDescriptions",
                               "_Z21GetEffectDescriptionsP15AAX_ICollection", "AAXRegisterPlugin"}) {
        // Plain and mangled spellings are both looked up, because a function with C++ linkage
        // would be exported under its mangled name only.
        EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
    }
    auto startup = Entry<ACFStartupProc>(handle, "ACFStartup");
    auto shutdown = Entry<ACFShutdownProc>(handle, "ACFShutdown");
    auto registerPlugin = Entry<ACFRegisterPluginProc>(handle, "ACFRegisterPlugin");
    auto registerComponent = Entry<ACFRegisterComponentProc>(handle, "ACFRegisterComponent");
    auto getClassFactory = Entry<ACFGetClassFactoryProc>(handle, "ACFGetClassFactory");
    auto canUnloadNow = Entry<ACFCanUnloadNowProc>(handle, "ACFCanUnloadNow");
    auto getSDKVersion = Entry<ACFGetSDKVersionProc>(handle, "ACFGetSDKVersion");
    ASSERT_TRUE(startup && shutdown && registerPlugin && registerComponent && getClassFactory && canUnloadNow &&
                getSDKVersion);

    uint64_t version = 0;
    EXPECT_EQ(getSDKVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, kAAX_InterfaceVersion);
    // The refused null must leave the object able to start, as the valid call right after it
    // shows.
    EXPECT_EQ(startup(nullptr), AAX_ERROR_NULL_OBJECT);
    HostServices services;
    ASSERT_EQ(startup(&services), AAX_SUCCESS);

    const AAX_SComponentDefinition* component = nullptr;
    // Even a valid index is refused until registerPlugin has run, and with another code than the
    // out-of-range index further down.
    EXPECT_EQ(registerComponent(0, &component), AAX_ERROR_NOT_REGISTERED);
    const AAX_SPlugInDefinition* def = nullptr;
    ASSERT_EQ(registerPlugin(&def), AAX_SUCCESS);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->manufacturerName, "Brimvale");
    ASSERT_EQ(def->numEffects, 1);
    EXPECT_STREQ(def->effects[0].effectID, DORVANT_BUNDLE_ID);
    ASSERT_EQ(def->numComponents, 2);
    EXPECT_EQ(registerComponent(2, &component), AAX_ERROR_INVALID_ARGUMENT);
    // The pointer set here is kept for the rest of the test: this is the stereo component, and its
    // callback renders the block below.
    ASSERT_EQ(registerComponent(1, &component), AAX_SUCCESS);
    AAX_CPropertyValue stem = 0;
    EXPECT_TRUE(AAX_FindProperty(*component, AAX_eProperty_InputStemFormat, &stem));
    EXPECT_EQ(static_cast<uint32_t>(stem), static_cast<uint32_t>(AAX_eStemFormat_Stereo));
    EXPECT_EQ(services.traces, 0);
    EXPECT_EQ(services.assertions, 0);

    AAX_CProcPtr proc = nullptr;
    // Each call has one bad argument: first an unknown function ID for effect 0, then effect index
    // 1 when there is a single effect.
    EXPECT_EQ(getClassFactory(0, 7, &proc), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(getClassFactory(1, 0, &proc), AAX_ERROR_INVALID_ARGUMENT);
    ASSERT_EQ(getClassFactory(0, kAAX_ProcPtrID_Create_EffectParameters, &proc), AAX_SUCCESS);
    auto createEffect = reinterpret_cast<AAX_CreateEffectParametersProc>(proc);
    ASSERT_EQ(getClassFactory(0, kAAX_ProcPtrID_Create_EffectGUI, &proc), AAX_SUCCESS);
    auto createGUI = reinterpret_cast<AAX_CreateEffectGUIProc>(proc);

    EXPECT_EQ(canUnloadNow(), AAX_SUCCESS);
    AAX_IEffectParameters* effect = createEffect();
    ASSERT_NE(effect, nullptr);
    AAX_IEffectGUI* gui = createGUI();
    ASSERT_NE(gui, nullptr);
    // The GUI receives the effect before the effect has its controller, so this must work on an
    // effect that is not yet initialized.
    EXPECT_EQ(gui->Initialize(effect), AAX_SUCCESS);
    aax_test::TestController controller;
    ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);

    // One mono-to-stereo block through the component's callback renders.
    std::vector<float> in(64, 0.25f);
    // 9.0 is a marker: a sample that no longer holds it was written by the callback. The rendered
    // value itself is not judged.
    std::vector<float> outL(64, 9.0f);
    std::vector<float> outR(64, 9.0f);
    // Both input channels read the same buffer, so left and right carry the same constant signal.
    const float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {outL.data(), outR.data()};
    AAX_SRenderContext context{effect, inputs, outputs, nullptr, 64};
    component->renderCallback(&context);
    EXPECT_NE(outL[10], 9.0f);

    // The live effect and GUI hold the object in memory; the same call succeeded before they were
    // created and succeeds again once both are released.
    EXPECT_EQ(canUnloadNow(), AAX_ERROR_PLUGIN_BUSY);
    // The GUI goes first because it was given the effect and must not outlive it.
    gui->Uninitialize();
    gui->Release();
    effect->Uninitialize();
    EXPECT_EQ(effect->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), AAX_SUCCESS);
    EXPECT_EQ(shutdown(), AAX_SUCCESS);
    EXPECT_EQ(registerComponent(0, &component), AAX_ERROR_NOT_REGISTERED);
    dlclose(handle);
}

} // namespace
