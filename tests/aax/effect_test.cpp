// The framework's AAX objects as a host reaches them: the instance's initialisation, its host
// parameters and editor feed, the render callback, and the editor view object.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AAX_CEffectGUI_IPLUG.h"
#include "AAX_CIPlugParameters.h"
#include "DORVANT.h"
#include "aax_test_support.h"

namespace {

using aax_test::TestController;

// The host's view of a new instance.
AAX_IEffectParameters* NewInstance()
{
    AAX_IEffectParameters* effect = iplug::IPlugAAX::Create();
    // Only an EXPECT fits here, as the ASSERT macros cannot be used in a function that returns a
    // value; a null is recorded as a failure and still handed back. The caller owns the reference
    // it gets and ends with Release.
    EXPECT_NE(effect, nullptr);
    return effect;
}

// Gives a test access to the plug-in's own parameters and atomics behind the host interface. The
// pointer cast yields null for an object of another class, so pass only what NewInstance returned.
DORVANT& Plugin(AAX_IEffectParameters* effect)
{
    return *dynamic_cast<DORVANT*>(effect);
}

std::string Display(AAX_IEffectParameters* effect, const char* id, double normalized)
{
    // The capacity handed over counts the terminator, so up to 31 characters of text fit.
    char text[32] = {};
    EXPECT_EQ(effect->GetParameterValueString(id, normalized, text, sizeof(text)), AAX_SUCCESS);
    return text;
}

TEST(EffectParameters, InitializeTakesTheStemsAndTheRate)
{
    // A refused layout must leave the instance as it was: the last two rows expect the two
    // channels that it starts with, not the channels of the stems offered.
    const struct {
        AAX_EStemFormat in;
        AAX_EStemFormat out;
        AAX_Result result;
        int channels;
    } cases[] = {
        {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, AAX_SUCCESS, 1},
        {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, AAX_SUCCESS, 2},
        {AAX_eStemFormat_Quad, AAX_eStemFormat_Quad, AAX_ERROR_INVALID_ARGUMENT, 2},
        {AAX_eStemFormat_None, AAX_eStemFormat_Stereo, AAX_ERROR_INVALID_ARGUMENT, 2},
    };
    for (const auto& c : cases) {
        TestController controller;
        // Deliberately not 48000, the rate an instance reports when Initialize is refused, so the
        // check below can tell a rate that was taken from one that was not.
        controller.sampleRate = 44100.0f;
        controller.input = c.in;
        controller.output = c.out;
        AAX_IEffectParameters* effect = NewInstance();
        EXPECT_EQ(effect->Initialize(&controller), c.result);
        EXPECT_EQ(Plugin(effect).GetMainInputChannels(), c.channels);
        EXPECT_EQ(Plugin(effect).GetSampleRate(), c.result == AAX_SUCCESS ? 44100.0 : 48000.0);
        // Runs for the refused rows too, so Uninitialize has to cope with an Initialize that
        // failed.
        effect->Uninitialize();
        effect->Release();
    }
    AAX_IEffectParameters* effect = NewInstance();
    EXPECT_EQ(effect->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
    effect->Release();
}

TEST(EffectParameters, TheHostParametersAsTheHostSeesThem)
{
    TestController controller;
    AAX_IEffectParameters* effect = NewInstance();
    // Starts at a value no call would give, so the zero below proves that the count was written.
    int32_t count = -1;
    EXPECT_EQ(effect->GetNumberOfParameters(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 0);  // none before Initialize
    ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
    EXPECT_EQ(effect->GetNumberOfParameters(&count), AAX_SUCCESS);
    // Master Bypass and the ten rows of the table below. A wrong count ends the test here, before
    // the loop relies on it.
    ASSERT_EQ(count, 11);

    AAX_SParameterInfo info{};
    ASSERT_EQ(effect->GetParameterInfo(0, &info), AAX_SUCCESS);
    EXPECT_STREQ(info.id, "MasterBypass");
    EXPECT_STREQ(info.name, "Master Bypass");
    EXPECT_EQ(info.type, AAX_eParameterType_Discrete);

    // In the host's order: row 0 is host index 1, as index 0 is Master Bypass.
    const struct {
        const char* name;
        double min, max, def;
        AAX_EParameterType type;
    } expected[] = {
        {"Ratio", 1, 10, 4, AAX_eParameterType_Continuous},
        {"Make-Up", 0, 15, 0, AAX_eParameterType_Continuous},
        {"Release", 50, 2000, 200, AAX_eParameterType_Continuous},
        {"Attack", 1.5, 100, 10, AAX_eParameterType_Continuous},
        {"Knee", 0, 20, 0, AAX_eParameterType_Continuous},
        {"Mix", 0, 100, 100, AAX_eParameterType_Continuous},
        {"Threshold", -15, 15, 15, AAX_eParameterType_Continuous},
        {"Bypass", 0, 1, 0, AAX_eParameterType_Discrete},
        {"External Sidechain", 0, 1, 0, AAX_eParameterType_Discrete},
        {"Oversample", 0, 1, 0, AAX_eParameterType_Discrete},
    };
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(effect->GetParameterInfo(i, &info), AAX_SUCCESS);
        const auto& e = expected[i - 1];
        // The id is one more than the plug-in's parameter index: Ratio is parameter 1 and has id
        // "2", Oversample is parameter 10 and has id "11". Parameter 0 is not offered to the host,
        // so id "1" is refused further down.
        EXPECT_EQ(std::string(info.id), std::to_string(i + 1));
        EXPECT_STREQ(info.name, e.name);
        EXPECT_EQ(info.minValue, e.min) << e.name;
        EXPECT_EQ(info.maxValue, e.max) << e.name;
        EXPECT_EQ(info.defaultValue, e.def) << e.name;
        // Asks the parameter itself, so its curve need not be repeated in the table.
        EXPECT_EQ(info.defaultNormalized, Plugin(effect).GetParam(i)->GetDefault(true)) << e.name;
        EXPECT_EQ(info.numSteps, 128) << e.name;
        EXPECT_EQ(info.type, e.type) << e.name;
        EXPECT_EQ(info.automatable, 1) << e.name;
    }
    EXPECT_EQ(effect->GetParameterInfo(11, &info), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterInfo(-1, &info), AAX_ERROR_INVALID_PARAMETER_ID);

    // Values and their texts in the parameter's own unit.
    double n = 0.0;
    double v = 0.0;
    // Id "5" is Attack, whose range is 1.5 to 100. The value goes to a position, to a text and
    // back; the curve may cost the last bits, hence the tolerance.
    EXPECT_EQ(effect->GetParameterNormalizedFromValue("5", 10.3, &n), AAX_SUCCESS);
    EXPECT_EQ(Display(effect, "5", n), "10.30ms");
    EXPECT_EQ(effect->GetParameterValueFromNormalized("5", n, &v), AAX_SUCCESS);
    EXPECT_NEAR(v, 10.3, 1e-12);
    EXPECT_EQ(Display(effect, "11", 1.0), "1");
    // Oversample has only 0 and 1, so 0.7 rounds up to 1.
    EXPECT_EQ(effect->GetParameterValueFromNormalized("11", 0.7, &v), AAX_SUCCESS);
    EXPECT_EQ(v, 1.0);  // whole numbers
    EXPECT_EQ(Display(effect, "MasterBypass", 1.0), "On");
    // Filled with letters so that a missing terminator would show. Four bytes leave room for three
    // characters of Release's longest text.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(effect->GetParameterValueString("4", 1.0, tiny, sizeof(tiny)), AAX_SUCCESS);
    EXPECT_STREQ(tiny, "200");  // "2000.00ms" cut to fit
    // "1" and "12" lie just outside the valid "2" to "11", and "Ratio" shows that a name does not
    // serve as an id.
    for (const char* id : {"1", "12", "0", "", "Ratio"}) {
        EXPECT_EQ(effect->GetParameterNormalizedFromValue(id, 1.0, &n), AAX_ERROR_INVALID_PARAMETER_ID) << id;
        EXPECT_EQ(effect->GetParameterValueFromNormalized(id, 1.0, &v), AAX_ERROR_INVALID_PARAMETER_ID) << id;
        EXPECT_EQ(effect->UpdateParameterNormalizedValue(id, 1.0), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    }

    // Uninitialize removes them; a second Initialize brings them back.
    effect->Uninitialize();
    EXPECT_EQ(effect->GetNumberOfParameters(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 0);
    // A late update from the host must be refused, not reach a parameter that has been removed.
    EXPECT_EQ(effect->UpdateParameterNormalizedValue("2", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
    ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
    EXPECT_EQ(effect->GetNumberOfParameters(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 11);
    effect->Uninitialize();
    effect->Release();
}

TEST(EffectParameters, TheHostEchoingAParametersPositionKeepsItsValue)
{
    // Ratio's curve does not bring every value back exactly from its normalised position.
    TestController controller;
    AAX_IEffectParameters* effect = NewInstance();
    ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
    iplug::IParam* ratio = Plugin(effect).GetParam(kRatio);
    double inexact = 0.0;
    // Stops at the first value that changes on the way to its position and back. Zero can mean
    // "none found" because Ratio never goes below 1.
    for (double v = 1.05; v < 10.0 && inexact == 0.0; v += 0.1) {
        if (ratio->FromNormalized(ratio->ToNormalized(v)) != v) {
            inexact = v;
        }
    }
    // Without such a value the checks below would pass even if the echo overwrote the parameter.
    ASSERT_NE(inexact, 0.0);
    ratio->Set(inexact);
    // The host sends back only the position. Converting it would shift the value slightly, so an
    // unchanged position must leave both the parameter and the plug-in's atomic copy exactly as
    // they were.
    EXPECT_EQ(effect->UpdateParameterNormalizedValue("2", ratio->GetNormalized()), AAX_SUCCESS);
    EXPECT_EQ(ratio->Value(), inexact);
    EXPECT_EQ(Plugin(effect).ratio.load(), inexact);
    effect->Uninitialize();
    effect->Release();
}

TEST(EffectParameters, TheRenderCallbackAndTheIdleTickCarryTheNeedleToTheFeed)
{
    TestController controller;
    AAX_IEffectParameters* effect = NewInstance();
    ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
    effect->UpdateParameterNormalizedValue("8", 0.0);  // Threshold -15: -50 dB

    const int frames = 256;
    // A constant 0.5 is about -6 dB, far above the -50 dB threshold, so the gain is reduced
    // throughout.
    std::vector<float> left(frames, 0.5f);
    std::vector<float> right(frames, 0.5f);
    std::vector<float> outL(frames);
    std::vector<float> outR(frames);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outL.data(), outR.data()};
    AAX_SRenderContext context{effect, inputs, outputs, nullptr, frames};
    // The same input 40 times makes 10240 frames, many times the default attack of 10 ms.
    for (int block = 0; block < 40; ++block) {
        AAX_CIPlugParameters::StaticRenderAudio(&context);
    }
    double feed = -1.0;
    EXPECT_EQ(effect->GetEditorFeedValue(kMeter, &feed), AAX_SUCCESS);
    EXPECT_EQ(feed, 0.0);  // nothing sent before the first tick
    EXPECT_EQ(effect->TimerWakeup(), AAX_SUCCESS);
    EXPECT_EQ(effect->GetEditorFeedValue(kMeter, &feed), AAX_SUCCESS);
    // The feed carries the needle limited to 0..1, while the atomic itself may lie outside that
    // range.
    EXPECT_EQ(feed, std::clamp(Plugin(effect).needleValue.load(), 0.0, 1.0));
    EXPECT_GT(feed, 0.1);
    EXPECT_LT(std::fabs(outL.back()), 0.5f);
    // One past the last parameter index.
    EXPECT_EQ(effect->GetEditorFeedValue(kNumParams, &feed), AAX_ERROR_INVALID_ARGUMENT);
    effect->Uninitialize();
    effect->Release();
}

// A plug-in with an editor size and no editor built in.
class NoEditorPlug final : public iplug::IPlugAAX {
public:
    explicit NoEditorPlug(bool hasUI) : iplug::IPlugAAX(iplug::InstanceInfo{}, MakeConfig(hasUI)) {}
    // Needed only to make the class complete; these tests never render.
    void ProcessBlock(double**, double**, int) override {}

private:
    static iplug::Config MakeConfig(bool hasUI)
    {
        iplug::Config c;
        c.nParams = 1;
        c.channelIOStr = "1-1";
        c.plugHasUI = hasUI;
        c.plugWidth = 300;
        c.plugHeight = 200;
        return c;
    }
};

TEST(EffectGUI, TheViewSizeAndTheInstanceReference)
{
    AAX_IEffectGUI* gui = AAX_CEffectGUI_IPLUG::Create();
    ASSERT_NE(gui, nullptr);
    float w = -1.0f;
    float h = -1.0f;
    EXPECT_EQ(gui->GetViewSize(&w, &h), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(gui->CreateViewContainer(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);

    // The new object starts with one reference, held by the test; the view's Initialize adds a
    // second.
    auto* plug = new NoEditorPlug(true);
    ASSERT_EQ(gui->Initialize(plug), AAX_SUCCESS);
    // Nothing remembered: the configured size.
    EXPECT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
    EXPECT_EQ(w, 300.0f);
    EXPECT_EQ(h, 200.0f);
    plug->SetEditorSize(300, 200, 1.5f);
    EXPECT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
    // 300 x 1.5 wide and 200 x 1.5 high.
    EXPECT_EQ(w, 450.0f);
    EXPECT_EQ(h, 300.0f);
    // A restored scale beyond the range reports the size the view really opens at.
    plug->SetEditorSize(300, 200, 3.0f);
    EXPECT_EQ(gui->GetViewSize(&w, &h), AAX_SUCCESS);
    // A scale of 3.0 is held to 2.0, which gives 600 by 400 and not 900 by 600.
    EXPECT_EQ(w, 600.0f);
    EXPECT_EQ(h, 400.0f);
    // Empty factory and layout slots: no editor opens.
    EXPECT_EQ(gui->CreateViewContainer(nullptr), AAX_ERROR_NULL_OBJECT);
    // Succeeds although no container was ever made.
    EXPECT_EQ(gui->DeleteViewContainer(), AAX_SUCCESS);

    // The view holds the instance: the host's release leaves it alive until the view lets go.
    const int32_t alive = CACFUnknown::ActiveObjects();
    // Release returns the references that are left; the one remaining is the view's.
    EXPECT_EQ(plug->Release(), 1u);
    EXPECT_EQ(CACFUnknown::ActiveObjects(), alive);
    EXPECT_EQ(gui->Uninitialize(), AAX_SUCCESS);
    // Dropping the view's reference destroys the plug-in. The view is still counted until its own
    // Release below.
    EXPECT_EQ(CACFUnknown::ActiveObjects(), alive - 1);
    EXPECT_EQ(gui->Release(), 0u);
}

TEST(EffectGUI, APlugInWithoutAnEditorOpensNone)
{
    AAX_IEffectGUI* gui = AAX_CEffectGUI_IPLUG::Create();
    auto* plug = new NoEditorPlug(false);
    // With a factory in place, the missing UI is the only reason left to refuse. The pointer is no
    // real object, so anything that used it would crash.
    plug->mMakeGraphicsFunc = [] { return reinterpret_cast<iplug::igraphics::IGraphics*>(0x1); };
    ASSERT_EQ(gui->Initialize(plug), AAX_SUCCESS);
    EXPECT_EQ(gui->CreateViewContainer(nullptr), AAX_ERROR_NULL_OBJECT);
    plug->Release();
    gui->Release();  // its last reference also lets go of the instance
}

} // namespace
