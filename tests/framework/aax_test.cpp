/*
 * Exercises IPlugAAX and its editor delegate by playing the host: the tests call EffectInit,
 * UpdateParameterNormalizedValue, RenderAudio and OnTimer directly, and TestPlug records the
 * callbacks that result. Parameter values from the host are stored at once but reach the editor on
 * the next OnTimer, and a latency set while rendering reaches the host the same way. Gestures from
 * the editor travel in the other direction, into a RecordingHost. EffectInit has to run before
 * host parameter ids are accepted, so most tests begin with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "IGraphicsOffscreen.h"
#include "IPlugAAX.h"
#include "test_host.h"

using iplug::IParam;
using iplug::IPlugAAX;
using dorvant::test::RecordingHost;

namespace {

// Each entry of the channel string reads main inputs, an optional dot with side-chain inputs, a
// dash, then outputs: "2.1-2" is stereo in with a mono side-chain and stereo out.
iplug::Config TestConfig(const char* channelIO = "1-1 1.1-1 2-2 2.1-2", bool hasUI = true)
{
    iplug::Config c;
    c.nParams = 4;
    c.nPresets = 1;
    c.channelIOStr = channelIO;
    c.pluginName = "Test";
    c.productName = "Test Product";
    c.mfrName = "Maker";
    c.vendorVersion = 0x00010203;
    c.uniqueID = iplug::MakeFourCC("Tst1");
    c.mfrID = iplug::MakeFourCC("Mkr1");
    c.plugDoesChunks = true;
    c.plugHasUI = hasUI;
    c.plugWidth = 300;
    c.plugHeight = 200;
    c.plugMinWidth = 150;
    c.plugMaxWidth = 600;
    c.plugMinHeight = 100;
    c.plugMaxHeight = 400;
    c.bundleID = "com.example.test";
    return c;
}

// Slots 0 and 3 stay undefined; 1 is a double, 2 a switch. ProcessBlock doubles every input
// channel into the output of the same index and records what it was handed.
class TestPlug : public IPlugAAX {
public:
    explicit TestPlug(const iplug::Config& config = TestConfig()) : IPlugAAX(iplug::InstanceInfo{}, config)
    {
        // The range of -12 to 12 makes a normalized value n equal to -12 + 24 * n, which the
        // expected numbers in the tests below rely on: 0.75 is 6 and 0.25 is -6.
        GetParam(1)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
        GetParam(2)->InitInt("Switch", 0, 0, 1);
    }

    // Loops over the maximum channel counts, not the connected ones, so it also touches the
    // buffers of unconnected channels. The base class must therefore supply readable inputs and
    // writable outputs for all of them.
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override
    {
        ++blocks;
        lastFrames = nFrames;
        inConnected = NChannelsConnected(iplug::kInput);
        outConnected = NChannelsConnected(iplug::kOutput);
        seenInputs.assign(MaxNChannels(iplug::kInput), {});
        for (int c = 0; c < MaxNChannels(iplug::kInput); ++c) {
            seenInputs[c].assign(inputs[c], inputs[c] + nFrames);
        }
        for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c) {
            for (int i = 0; i < nFrames; ++i) {
                outputs[c][i] = inputs[c][i] * 2.0;
            }
        }
        // Changes the latency from inside the audio call, once per value set by a test, so tests
        // can tell the moment of the change from the moment the host is told.
        if (latencyToSet) {
            SetLatency(*latencyToSet);
            latencyToSet.reset();
        }
    }
    void OnReset() override
    {
        ++resets;
        resetRates.push_back(GetSampleRate());
    }
    void OnParamChange(int paramIdx) override { changes.push_back(paramIdx); }
    void OnIdle() override { ++idles; }
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override
    {
        // Recorded first, then passed on, so an open editor still receives the value.
        delegated.push_back({paramIdx, value, normalized});
        IPlugAAX::SendParameterValueFromDelegate(paramIdx, value, normalized);
    }

    struct Delegated {
        int idx;
        double value;
        bool normalized;
    };
    int blocks = 0;
    // -1 marks that no block has been processed yet, which a block of 0 frames would not show.
    int lastFrames = -1;
    int inConnected = -1;
    int outConnected = -1;
    int resets = 0;
    int idles = 0;
    std::optional<int> latencyToSet;
    std::vector<double> resetRates;
    std::vector<int> changes;
    std::vector<Delegated> delegated;
    std::vector<std::vector<double>> seenInputs;
};

} // namespace

TEST(IPlugAAX, ConstructionKeepsTheConfigAndMakesEveryParameter)
{
    TestPlug plug;
    EXPECT_EQ(plug.NParams(), 4);
    // Valid indices are 0 to 3; anything outside gives null. An undefined slot inside the range is
    // still a real object, of type kTypeNone.
    EXPECT_EQ(plug.GetParam(4), nullptr);
    EXPECT_EQ(plug.GetParam(-1), nullptr);
    EXPECT_EQ(plug.GetParam(0)->Type(), IParam::kTypeNone);
    EXPECT_STREQ(plug.GetPluginName(), "Test");
    EXPECT_STREQ(plug.GetProductName(), "Test Product");
    EXPECT_STREQ(plug.GetMfrName(), "Maker");
    EXPECT_STREQ(plug.GetBundleID(), "com.example.test");
    EXPECT_EQ(plug.GetPluginVersion(), 0x00010203);
    // The four characters are packed with the first in the highest byte: T, s, t, 1 are 0x54,
    // 0x73, 0x74, 0x31.
    EXPECT_EQ(plug.GetUniqueID(), 0x54737431);
    EXPECT_EQ(plug.GetMfrID(), 0x4D6B7231);
    EXPECT_TRUE(plug.HasUI());
    EXPECT_TRUE(plug.DoesStateChunks());
    EXPECT_FALSE(plug.IsInstrument());
    // The rate and block size that hold before the host has called EffectInit.
    EXPECT_EQ(plug.GetSampleRate(), 48000.0);
    EXPECT_EQ(plug.GetBlockSize(), 512);
    EXPECT_EQ(plug.GetLatency(), 0);
    // Nothing remembered before the editor first closes.
    EXPECT_EQ(plug.GetEditorWidth(), 0);
    EXPECT_EQ(plug.GetEditorHeight(), 0);
    EXPECT_EQ(plug.GetEditorScale(), 0.0f);
    EXPECT_EQ(plug.GetMinEditorWidth(), 150);
    EXPECT_EQ(plug.GetMaxEditorWidth(), 600);
    EXPECT_EQ(plug.GetMinEditorHeight(), 100);
    EXPECT_EQ(plug.GetMaxEditorHeight(), 400);
    // Main bus up to 2, side-chain bus up to 1: three input channels, two output channels.
    EXPECT_EQ(plug.MaxNChannels(iplug::kInput), 3);
    EXPECT_EQ(plug.MaxNChannels(iplug::kOutput), 2);
    // The side-chain follows the widest main bus, so its channel index is 2 in a mono instance
    // too.
    EXPECT_EQ(plug.GetInputBusChannelOffset(1), 2);
    EXPECT_EQ(plug.GetMainInputChannels(), 2);
    EXPECT_EQ(plug.GetMainOutputChannels(), 2);
}

// One bad entry rejects the whole string, even though "1-1" before it is well formed.
TEST(IPlugAAX, AMalformedChannelStringFailsConstruction)
{
    EXPECT_THROW(TestPlug{TestConfig("1-1 2=2")}, std::invalid_argument);
}

TEST(IPlugAAX, MainChannelCountsMustMatchAConfiguration)
{
    TestPlug plug;
    EXPECT_TRUE(plug.SetMainChannelCounts(1, 1));
    EXPECT_EQ(plug.GetMainInputChannels(), 1);
    // One input and two outputs each occur in the configuration string, but not together. A
    // refused call leaves the earlier counts in force, as the last check shows.
    EXPECT_FALSE(plug.SetMainChannelCounts(1, 2));
    EXPECT_FALSE(plug.SetMainChannelCounts(3, 3));
    EXPECT_EQ(plug.GetMainOutputChannels(), 1);
}

// A host id is the parameter index plus one in decimal, so index 1 is "2". Undefined slots are not
// registered but still use up their number, and MasterBypass takes the first host position with
// parameter index -1, which shifts positions against indices.
TEST(IPlugAAX, EffectInitRegistersDefinedParametersAfterMasterBypass)
{
    TestPlug plug;
    EXPECT_EQ(plug.NHostParameters(), 0);
    EXPECT_EQ(plug.UpdateParameterNormalizedValue("2", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(plug.UpdateParameterNormalizedValue("MasterBypass", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);

    EXPECT_EQ(plug.EffectInit(44100.0f), AAX_SUCCESS);
    ASSERT_EQ(plug.NHostParameters(), 3);
    EXPECT_STREQ(plug.GetHostParameterID(0), "MasterBypass");
    EXPECT_STREQ(plug.GetHostParameterID(1), "2");
    EXPECT_STREQ(plug.GetHostParameterID(2), "3");
    EXPECT_EQ(plug.GetHostParameterID(3), nullptr);
    EXPECT_EQ(plug.GetHostParameterParamIdx(0), -1);
    EXPECT_EQ(plug.GetHostParameterParamIdx(1), 1);
    EXPECT_EQ(plug.GetHostParameterParamIdx(2), 2);
    // The id can be asked for any slot, including the undefined ones that the host never gets to
    // see.
    EXPECT_STREQ(plug.GetParamHostID(0), "1");
    EXPECT_STREQ(plug.GetParamHostID(3), "4");

    // A second initialisation registers nothing twice.
    plug.EffectInit(48000.0f);
    EXPECT_EQ(plug.NHostParameters(), 3);
}

// A rate of zero or NaN keeps the last good rate, yet the reset still happens, hence four entries.
// 88200.5 is exact in a float, so the widened double can be compared for equality.
TEST(IPlugAAX, EffectInitWidensTheRateAndResets)
{
    TestPlug plug;
    plug.EffectInit(44100.0f);
    plug.EffectInit(88200.5f);
    plug.EffectInit(0.0f);
    plug.EffectInit(std::nanf(""));
    EXPECT_EQ(plug.resetRates, (std::vector<double>{44100.0, 88200.5, 88200.5, 88200.5}));
}

TEST(IPlugAAX, HostUpdatesStoreNotifyAndQueueForTheEditor)
{
    TestPlug plug;
    plug.EffectInit(48000.0f);
    plug.changes.clear();

    EXPECT_EQ(plug.UpdateParameterNormalizedValue("2", 0.75), AAX_SUCCESS);
    EXPECT_EQ(plug.GetParam(1)->Value(), 6.0);
    // The switch has the two values 0 and 1, so 0.6 is stored as 1.
    EXPECT_EQ(plug.UpdateParameterNormalizedValue("3", 0.6), AAX_SUCCESS);
    EXPECT_EQ(plug.GetParam(2)->Value(), 1.0);  // stepped
    EXPECT_EQ(plug.changes, (std::vector<int>{1, 2}));

    // Ids must match exactly: "1" and "4" are undefined slots, "5" and "0" lie outside the range,
    // and "02" or "2 " are not accepted as other spellings of "2".
    for (const char* id : {"1", "4", "5", "0", "02", "2 ", "", "Master Bypass"}) {
        EXPECT_EQ(plug.UpdateParameterNormalizedValue(id, 0.5), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    }
    EXPECT_EQ(plug.UpdateParameterNormalizedValue(nullptr, 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
    // The rejected ids caused no OnParamChange.
    EXPECT_EQ(plug.changes.size(), 2u);

    double n = -1.0;
    EXPECT_EQ(plug.GetParameterNormalizedValue("2", &n), AAX_SUCCESS);
    EXPECT_EQ(n, 0.75);
    EXPECT_EQ(plug.GetParameterNormalizedValue("1", &n), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(plug.GetParameterNormalizedValue("2", nullptr), AAX_ERROR_NULL_OBJECT);

    // The host's update does not call into the editor itself; the values wait in a queue until
    // OnTimer hands them over in order, as real values and not normalized ones.
    EXPECT_TRUE(plug.delegated.empty());
    plug.OnTimer();
    ASSERT_EQ(plug.delegated.size(), 2u);
    EXPECT_EQ(plug.delegated[0].idx, 1);
    EXPECT_EQ(plug.delegated[0].value, 6.0);
    EXPECT_FALSE(plug.delegated[0].normalized);
    EXPECT_EQ(plug.delegated[1].idx, 2);
    EXPECT_EQ(plug.delegated[1].value, 1.0);
    EXPECT_EQ(plug.idles, 1);
    // A second tick finds the queue empty and resends nothing, but OnIdle still runs.
    plug.OnTimer();
    EXPECT_EQ(plug.delegated.size(), 2u);
    EXPECT_EQ(plug.idles, 2);
}

// When the queue is full the newest values are dropped, not the oldest. Of 600 updates the first
// 512 stay, so the last queued one is update 511 with 511 % 100 = 11, while the parameter ends on
// update 599, which is 0.99.
TEST(IPlugAAX, TheEditorQueueHolds512ValuesBetweenTicks)
{
    TestPlug plug;
    plug.EffectInit(48000.0f);
    for (int i = 0; i < 600; ++i) {
        plug.UpdateParameterNormalizedValue("2", (i % 100) / 100.0);
    }
    plug.OnTimer();
    ASSERT_EQ(plug.delegated.size(), 512u);
    EXPECT_EQ(plug.delegated[511].value, plug.GetParam(1)->FromNormalized(11 / 100.0));
    // The parameter itself took every value.
    EXPECT_EQ(plug.changes.size(), 600u);
    EXPECT_EQ(plug.GetParam(1)->Value(), plug.GetParam(1)->FromNormalized(99 / 100.0));
}

// With plugHasUI false an update skips the queue, while the timer still drives OnIdle.
TEST(IPlugAAX, WithoutAnEditorNothingIsQueued)
{
    TestPlug plug{TestConfig("1-1 2-2", false)};
    plug.EffectInit(48000.0f);
    plug.UpdateParameterNormalizedValue("2", 0.5);
    plug.OnTimer();
    EXPECT_TRUE(plug.delegated.empty());
    EXPECT_EQ(plug.idles, 1);
}

TEST(IPlugAAX, MasterBypassIsAHostParameterOnAboveOneHalf)
{
    TestPlug plug;
    plug.EffectInit(48000.0f);
    for (double v : {0.0, 0.5, 0.51, 1.0, 0.2}) {
        ASSERT_EQ(plug.UpdateParameterNormalizedValue("MasterBypass", v), AAX_SUCCESS);
        // Exactly 0.5 still counts as off. The value itself is kept as sent, so 0.51 reads back as
        // 0.51 and not as 1.
        EXPECT_EQ(plug.IsMasterBypassed(), v > 0.5) << v;
        double n = -1;
        plug.GetParameterNormalizedValue("MasterBypass", &n);
        EXPECT_EQ(n, v);
    }
    EXPECT_TRUE(plug.changes.empty());  // the host's own switch: no plug-in parameter changes
}

TEST(IPlugAAX, EditorGesturesReachTheHost)
{
    TestPlug plug;
    RecordingHost host;
    plug.SetHost(&host);
    plug.EffectInit(48000.0f);

    plug.BeginInformHostOfParamChangeFromUI(1);
    plug.SendParameterValueFromUI(1, 0.25);
    plug.EndInformHostOfParamChangeFromUI(1);
    // A value from the editor is stored in the plug-in at once and also posted to the host under
    // its id, "2" for index 1.
    EXPECT_EQ(plug.GetParam(1)->Value(), -6.0);
    EXPECT_EQ(plug.changes, (std::vector<int>{1}));
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].id, "2");
    EXPECT_EQ(host.posted[0].normalized, 0.25);
    EXPECT_EQ(host.touched, (std::vector<std::string>{"2"}));
    EXPECT_EQ(host.released, (std::vector<std::string>{"2"}));

    // A stepped value is posted as stored, so the host's echo changes nothing.
    host.applyTo = &plug;
    // 0.7 is stepped to 1 before it is posted. Posting the raw 0.7 would leave the host with a
    // value the parameter does not hold.
    plug.SendParameterValueFromUI(2, 0.7);
    EXPECT_EQ(host.posted.back().normalized, 1.0);
    EXPECT_EQ(host.postResults.back(), AAX_SUCCESS);
    // Index 2 appears twice, once for the gesture and once for the host's echo: OnParamChange is
    // called even when the value stays the same.
    EXPECT_EQ(plug.changes, (std::vector<int>{1, 2, 2}));

    host.takeMouseDown = true;
    EXPECT_TRUE(plug.HostHandlesParameterMouseDown(2, iplug::kModCommand | iplug::kModShift));
    ASSERT_EQ(host.mouseDowns.size(), 1u);
    EXPECT_EQ(host.mouseDowns[0].first, "3");
    EXPECT_EQ(host.mouseDowns[0].second, 9u);
    // There is no parameter 7, so the answer is false although this host is set to take every
    // mouse press.
    EXPECT_FALSE(plug.HostHandlesParameterMouseDown(7, 0));

    EXPECT_TRUE(plug.EditorResizeFromUI(450, 300, true));
    // The return value is the host's answer. The refused size is still put to the host, so both
    // requests are recorded.
    host.acceptResize = false;
    EXPECT_FALSE(plug.EditorResizeFromUI(600, 400, true));
    EXPECT_EQ(host.resizes, (std::vector<std::pair<int, int>>{{450, 300}, {600, 400}}));

    // Out-of-range indices go nowhere.
    plug.SendParameterValueFromUI(9, 0.5);
    plug.BeginInformHostOfParamChangeFromUI(-1);
    // The two posts are those for indices 1 and 2 above; index 9 added none.
    EXPECT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.touched.size(), 1u);
}

// Gestures work on the plug-in alone, and calls that need the host's answer return false.
TEST(IPlugAAX, WithoutAHostEditorGesturesStillStoreTheValue)
{
    TestPlug plug;
    plug.EffectInit(48000.0f);
    plug.BeginInformHostOfParamChangeFromUI(1);
    plug.SendParameterValueFromUI(1, 1.0);
    plug.EndInformHostOfParamChangeFromUI(1);
    EXPECT_EQ(plug.GetParam(1)->Value(), 12.0);
    EXPECT_FALSE(plug.HostHandlesParameterMouseDown(1, 0));
    EXPECT_FALSE(plug.EditorResizeFromUI(400, 300, true));
}

// Undefined slots 0 and 3 are visited as well, so OnParamChange must cope with an index that has
// no real parameter behind it.
TEST(IPlugAAX, OnParamResetVisitsEveryIndexInOrder)
{
    TestPlug plug;
    plug.OnParamReset(iplug::kPresetRecall);
    EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2, 3}));
}

TEST(IPlugAAX, TheLatencyReachesTheHostOnTheNextTickOnce)
{
    TestPlug plug;
    RecordingHost host;
    plug.SetHost(&host);
    plug.EffectInit(48000.0f);
    float in[2][8] = {};
    float out[2][8] = {};
    const float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};

    plug.latencyToSet = 64;
    plug.RenderAudio(ins, outs, nullptr, 8);
    // GetLatency already shows the new value after rendering, but the host has to wait for the
    // timer.
    EXPECT_EQ(plug.GetLatency(), 64);
    EXPECT_TRUE(host.latencies.empty());
    plug.OnTimer();
    // The second tick must not repeat the message.
    plug.OnTimer();
    EXPECT_EQ(host.latencies, (std::vector<int>{64}));

    // A negative latency is stored as 0, and because 0 differs from 64 the host is told again.
    plug.latencyToSet = -5;
    plug.RenderAudio(ins, outs, nullptr, 8);
    plug.OnTimer();
    EXPECT_EQ(plug.GetLatency(), 0);
    EXPECT_EQ(host.latencies, (std::vector<int>{64, 0}));
}

// Runs mono and stereo with and without a side-chain. Channel positions stay fixed, so a mono
// instance with side-chain has 2 connected inputs, at indices 0 and 2, with silence at index 1
// between them.
TEST(IPlugAAX, RenderConvertsToDoubleAndHandsTheLaidOutChannels)
{
    struct Case {
        int nIn, nOut;
        bool sideChain;
    };
    for (const Case c : {Case{2, 2, true}, Case{2, 2, false}, Case{1, 1, true}, Case{1, 1, false}}) {
        TestPlug plug;
        ASSERT_TRUE(plug.SetMainChannelCounts(c.nIn, c.nOut));
        plug.EffectInit(48000.0f);
        constexpr int n = 16;
        float in[2][n], key[n], out[2][n];
        for (int i = 0; i < n; ++i) {
            in[0][i] = 0.1f * static_cast<float>(i) - 0.7f;
            // Filled in the mono cases too, so that reading the second host input by mistake would
            // show up as something other than silence.
            in[1][i] = -0.03f * static_cast<float>(i * i);
            key[i] = 0.5f + static_cast<float>(i);
            // 99 is a marker no doubled input produces, which makes an untouched output
            // recognisable.
            out[0][i] = out[1][i] = 99.0f;
        }
        const float* ins[2] = {in[0], in[1]};
        float* outs[2] = {out[0], out[1]};
        plug.RenderAudio(ins, outs, c.sideChain ? key : nullptr, n);

        ASSERT_EQ(plug.blocks, 1);
        EXPECT_EQ(plug.lastFrames, n);
        EXPECT_EQ(plug.inConnected, c.nIn + (c.sideChain ? 1 : 0));
        EXPECT_EQ(plug.outConnected, c.nOut);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(plug.seenInputs[0][i], static_cast<double>(in[0][i]));
            EXPECT_EQ(plug.seenInputs[1][i], c.nIn == 2 ? static_cast<double>(in[1][i]) : 0.0);
            EXPECT_EQ(plug.seenInputs[2][i], c.sideChain ? static_cast<double>(key[i]) : 0.0);
            EXPECT_EQ(out[0][i], static_cast<float>(2.0 * in[0][i]));
            // Output 1 of a mono instance is scratch space: the host's buffer is not written.
            EXPECT_EQ(out[1][i], c.nOut == 2 ? static_cast<float>(2.0 * in[1][i]) : 99.0f);
        }
    }
}

TEST(IPlugAAX, NullChannelPointersReadAsSilenceAndAreNotWritten)
{
    TestPlug plug;
    plug.EffectInit(48000.0f);
    float left[4] = {1, 2, 3, 4};
    float out0[4] = {};
    const float* ins[2] = {left, nullptr};
    float* outs[2] = {out0, nullptr};
    // Tests a null entry inside the channel arrays; the later call passes null for the arrays
    // themselves. Both read as silence, and a null output is skipped.
    plug.RenderAudio(ins, outs, nullptr, 4);
    EXPECT_EQ(plug.seenInputs[1], (std::vector<double>(4, 0.0)));
    EXPECT_EQ(out0[3], 8.0f);
    plug.RenderAudio(nullptr, nullptr, nullptr, 4);
    EXPECT_EQ(plug.seenInputs[0], (std::vector<double>(4, 0.0)));
}

TEST(IPlugAAX, ALongerBlockEnlargesTheBuffersAndResetsFirst)
{
    TestPlug plug;
    plug.EffectInit(48000.0f);
    ASSERT_EQ(plug.resets, 1);
    // The output vector serves both channels, the second starting at 1024, so 1024 frames is the
    // longest block these buffers can take.
    std::vector<float> in(2048, 0.25f), out(2048, 0.0f);
    const float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data() + 1024};

    // Blocks up to the current size need no new buffers. A block of 0 frames still reaches
    // ProcessBlock, and -3 leaves the recorded count at 0 as well.
    for (int frames : {512, 100, 0, -3}) {
        plug.RenderAudio(ins, outs, nullptr, frames);
        EXPECT_EQ(plug.lastFrames, std::max(frames, 0));
    }
    EXPECT_EQ(plug.resets, 1);
    EXPECT_EQ(plug.GetBlockSize(), 512);

    // One frame over the limit grows the block size to exactly 513 with one reset, and the whole
    // block arrives in a single ProcessBlock call.
    plug.RenderAudio(ins, outs, nullptr, 513);
    EXPECT_EQ(plug.resets, 2);
    EXPECT_EQ(plug.GetBlockSize(), 513);
    EXPECT_EQ(plug.seenInputs[0], std::vector<double>(513, 0.25));
    EXPECT_EQ(out[512], 0.5f);
    // The same length again causes no reset; only 1024 brings the third.
    plug.RenderAudio(ins, outs, nullptr, 513);
    plug.RenderAudio(ins, outs, nullptr, 1024);
    EXPECT_EQ(plug.resets, 3);
    EXPECT_EQ(plug.GetBlockSize(), 1024);
}

// The delay must be fed during normal processing too. Bypass starts at frame 768 after three
// blocks of 256, and with latency 700 its first output is frame 68, which went in with the very
// first block.
TEST(IPlugAAX, MasterBypassCopiesTheInputDelayedByTheLatency)
{
    for (int latency : {0, 64, 700}) {
        TestPlug plug;
        RecordingHost host;
        plug.SetHost(&host);
        plug.EffectInit(48000.0f);
        // Takes effect inside the first block's ProcessBlock. OnTimer is never called here, so the
        // bypass delay does not depend on the host having been told.
        plug.latencyToSet = latency;

        // The signal is one running ramp across all blocks, so a delayed copy is easy to name.
        constexpr int block = 256;
        int t = 0;
        auto render = [&](float* out0, float* out1) {
            float in[2][block];
            // t lives outside the lambda, so the ramp goes on from block to block. The second
            // channel is negated so that swapped channels would be noticed.
            for (int i = 0; i < block; ++i, ++t) {
                in[0][i] = static_cast<float>(t);
                in[1][i] = -static_cast<float>(t);
            }
            const float* ins[2] = {in[0], in[1]};
            float* outs[2] = {out0, out1};
            plug.RenderAudio(ins, outs, nullptr, block);
        };
        float out[2][block];
        render(out[0], out[1]);
        render(out[0], out[1]);
        render(out[0], out[1]);
        const int processed = plug.blocks;

        plug.UpdateParameterNormalizedValue("MasterBypass", 1.0);
        for (int b = 0; b < 3; ++b) {
            const int start = t;
            render(out[0], out[1]);
            for (int i = 0; i < block; ++i) {
                // With latency 64, the first bypassed frame 768 must carry input frame 704.
                const int source = start + i - latency;
                const float expected = source >= 0 ? static_cast<float>(source) : 0.0f;
                ASSERT_EQ(out[0][i], expected) << "latency " << latency << " frame " << start + i;
                ASSERT_EQ(out[1][i], -expected);
            }
        }
        EXPECT_EQ(plug.blocks, processed);  // no ProcessBlock while bypassed
        plug.UpdateParameterNormalizedValue("MasterBypass", 0.0);
        // Leaving bypass takes effect with the next block, which goes through ProcessBlock again.
        render(out[0], out[1]);
        EXPECT_EQ(plug.blocks, processed + 1);
    }
}

TEST(IPlugAAX, MasterBypassOfAMonoInstanceWritesOnlyOutputZero)
{
    TestPlug plug;
    plug.SetMainChannelCounts(1, 1);
    plug.EffectInit(48000.0f);
    plug.UpdateParameterNormalizedValue("MasterBypass", 1.0);
    float in[4] = {1, 2, 3, 4};
    float out0[4] = {}, out1[4] = {7, 7, 7, 7};
    // Only one input pointer is given, so a mono instance must not read a second entry.
    const float* ins[1] = {in};
    float* outs[2] = {out0, out1};
    plug.RenderAudio(ins, outs, nullptr, 4);
    EXPECT_EQ(out0[2], 3.0f);
    EXPECT_EQ(out1[2], 7.0f);
    EXPECT_EQ(plug.blocks, 0);
}

// With neither mMakeGraphicsFunc nor mLayoutFunc set, opening returns null and sends no values,
// and the other editor calls do nothing.
TEST(IGEditorDelegate, EmptySlotsMeanNoEditor)
{
    TestPlug plug;
    EXPECT_EQ(plug.CreateGraphics(), nullptr);
    plug.LayoutUI(nullptr);
    EXPECT_EQ(plug.OpenWindow(nullptr), nullptr);
    EXPECT_EQ(plug.GetUI(), nullptr);
    plug.CloseWindow();
    plug.OnRestoreState();
    EXPECT_TRUE(plug.delegated.empty());
    plug.SendParameterValueFromDelegate(1, 0.5, true);  // no editor: nothing to reach
    // The value meant for the editor was not written into the parameter, which still has its
    // default.
    EXPECT_EQ(plug.GetParam(1)->Value(), 0.0);
}

TEST(IGEditorDelegate, EachOpenCallsTheFactoryAndTheLayoutAndSendsEveryValue)
{
    TestPlug plug;
    // Each open makes a fresh off-screen graphics object; the delegate owns and deletes it.
    std::vector<iplug::igraphics::IGraphics*> made;
    std::vector<iplug::igraphics::IGraphics*> laidOut;
    plug.mMakeGraphicsFunc = [&]() -> iplug::igraphics::IGraphics* {
        // CloseWindow deletes the object, so older entries of made must not be dereferenced; the
        // test uses the newest one, while it is open.
        made.push_back(new iplug::igraphics::IGraphicsOffscreen(plug, 100, 50, 60, 1.0f));
        return made.back();
    };
    plug.mLayoutFunc = [&](iplug::igraphics::IGraphics* g) { laidOut.push_back(g); };
    // Gives one parameter a value other than its default, normalized 0.75, so that sending
    // defaults would fail the check.
    plug.GetParam(1)->Set(6.0);

    for (int open = 1; open <= 2; ++open) {
        void* view = plug.OpenWindow(nullptr);
        ASSERT_EQ(made.size(), static_cast<size_t>(open));
        EXPECT_EQ(view, static_cast<void*>(made.back()));
        EXPECT_EQ(plug.GetUI(), made.back());
        EXPECT_EQ(laidOut.size(), static_cast<size_t>(open));
        EXPECT_EQ(laidOut.back(), made.back());
        // All four slots are sent, undefined ones included, and normalized, unlike the real values
        // that OnTimer passes on from its queue.
        ASSERT_EQ(plug.delegated.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(plug.delegated[i].idx, i);
            EXPECT_EQ(plug.delegated[i].value, plug.GetParam(i)->GetNormalized());
            EXPECT_TRUE(plug.delegated[i].normalized);
        }
        // Cleared so that the second round counts only the values of its own opening.
        plug.delegated.clear();
        plug.CloseWindow();
        EXPECT_EQ(plug.GetUI(), nullptr);
    }
}
