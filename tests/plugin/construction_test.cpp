/*
 * Checks a new plug-in instance: its starting values, identity and parameter definitions, what the
 * host sees of them, and how instances are created and destroyed. The state and parameter tests
 * read an instance from NewInstance, some after EffectInit. The lifetime test frees objects from
 * the AAX creation function through different bases. The factory tests call MakePlug directly and
 * park or fail chosen allocations, to show that the creation lock is held during construction and
 * given back when construction throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "DorvantInfo.h"
#include "alloc_hooks.h"
#include "plugin_test_util.h"

using dorvant::test::HostSet;
using dorvant::test::NewInstance;
using iplug::IParam;

TEST(DorvantConstruction, StartsInTheDocumentedState)
{
    const auto plug = NewInstance();

    // Make-up is cached as a factor, so 0 dB reads 1, and mix as a fraction, so 100 % reads 1. The
    // threshold stays in the parameter's own scale, 15. With oversampling off the factor is 0, not
    // 1.
    const double cachedDoubles[] = {plug->ratio.load(),    plug->thresholdParam.load(), plug->makeupGain.load(),
                                    plug->releaseMs.load(), plug->attackMs.load(),      plug->kneeParam.load()};
    EXPECT_EQ(cachedDoubles[0], 4.0);
    EXPECT_EQ(cachedDoubles[1], 15.0);
    EXPECT_EQ(cachedDoubles[2], 1.0);
    EXPECT_EQ(cachedDoubles[3], 200.0);
    EXPECT_EQ(cachedDoubles[4], 10.0);
    EXPECT_EQ(cachedDoubles[5], 0.0);
    EXPECT_EQ(plug->bypass.load(), 0);
    EXPECT_EQ(plug->notBypassed.load(), 1);
    EXPECT_EQ(plug->oversampleFactor.load(), 0);
    EXPECT_EQ(plug->sidechainMode.load(), 0);
    EXPECT_EQ(plug->mix.load(), 1.0);
    EXPECT_EQ(plug->latencySamples.load(), 0);
    EXPECT_EQ(plug->GetLatency(), 0);

    EXPECT_EQ(plug->vu.level, 1.0);
    EXPECT_EQ(plug->meterLevel, 0.0);
    EXPECT_EQ(plug->needleValue.load(), 0.0);
    for (const maxiDelayline* d : {&plug->dryDelayL, &plug->dryDelayR}) {
        EXPECT_EQ(d->position, 0);
        EXPECT_EQ(d->lastOutput, 0.0);
        EXPECT_EQ(d->gain, 1.0f);
        EXPECT_TRUE(std::all_of(std::begin(d->history), std::end(d->history), [](double v) { return v == 0.0; }));
    }
    for (const OSAA* f : {&plug->upsampleFilterL, &plug->downsampleFilterL, &plug->upsampleFilterR,
                          &plug->downsampleFilterR}) {
        EXPECT_EQ(f->offset, 1e-15);
        for (std::size_t j = 0; j < OSAA::length; ++j) {
            EXPECT_EQ(f->delayLine[j], 0.0);
        }
    }
    EXPECT_EQ(plug->noise.b0, 0.0f);
    EXPECT_EQ(plug->noise.b1, 0.0f);
    EXPECT_EQ(plug->noise.b2, 0.0f);
    // The gain computer as its own constructor leaves it.
    EXPECT_EQ(plug->comp.sampleRate, 44100.0);
    EXPECT_EQ(plug->comp.ratio, 4.0);
    EXPECT_EQ(plug->comp.envelope, 0.0);
    const double work[] = {plug->osWorkL, plug->osWorkR, plug->osOutL, plug->osOutR, plug->meterInput,
                           plug->wetL,    plug->wetR,    plug->detector, plug->gainChangeDb,
                           plug->dryL,    plug->dryR,    plug->outL,   plug->outR,
                           plug->thresholdMap.value, plug->thresholdMap.result, plug->kneeMap.inHigh,
                           plug->kneeMap.result};
    for (double w : work) {
        EXPECT_EQ(w, 0.0);
    }
    // The instance already reports 48000 Hz while its compressor above still holds 44100. The two
    // agree once EffectInit or OnReset has run.
    EXPECT_EQ(plug->GetSampleRate(), 48000.0);
    EXPECT_EQ(plug->GetBlockSize(), 512);
    // The editor's two functions are installed; no editor is open.
    EXPECT_TRUE(plug->mMakeGraphicsFunc);
    EXPECT_TRUE(plug->mLayoutFunc);
    EXPECT_EQ(plug->GetUI(), nullptr);
}

TEST(DorvantConstruction, IdentityComesFromTheInfoHeader)
{
    const auto plug = NewInstance();
    EXPECT_STREQ(plug->GetPluginName(), "DORVANT");
    EXPECT_STREQ(plug->GetProductName(), "DORVANT");
    EXPECT_STREQ(plug->GetMfrName(), "Brimvale");
    EXPECT_STREQ(plug->GetBundleID(), DORVANT_BUNDLE_ID);
    EXPECT_STREQ(dorvant::kBundleID, "com.brimvale.aax.DORVANT");
    // The version packs major 2 in the upper 16 bits, then minor and patch as a byte each, both 0.
    EXPECT_EQ(plug->GetPluginVersion(), 0x00020000);
    EXPECT_EQ(static_cast<uint32_t>(plug->GetUniqueID()), 0x44565431u);  // "DVT1"
    EXPECT_EQ(static_cast<uint32_t>(plug->GetMfrID()), 0x4272766Cu);     // "Brvl"
    EXPECT_EQ(dorvant::kNativeTypeIDMono, 0x49454631u);
    EXPECT_EQ(dorvant::kAudioSuiteTypeIDStereo, 0x49454132u);
    EXPECT_EQ(plug->NPresets(), 1);
    EXPECT_TRUE(plug->DoesStateChunks());
    EXPECT_FALSE(plug->DoesMIDIIn());
    EXPECT_FALSE(plug->DoesMIDIOut());
    EXPECT_FALSE(plug->IsInstrument());
    EXPECT_TRUE(plug->HasUI());
    EXPECT_FALSE(plug->GetHostResizeEnabled());
    EXPECT_EQ(plug->GetConfigEditorWidth(), 731);
    EXPECT_EQ(plug->GetConfigEditorHeight(), 254);
    // The limits are half and double the configured size, with the half rounded down: 731 / 2
    // gives 365.
    EXPECT_EQ(plug->GetMinEditorWidth(), 365);
    EXPECT_EQ(plug->GetMaxEditorWidth(), 1462);
    EXPECT_EQ(plug->GetMinEditorHeight(), 127);
    EXPECT_EQ(plug->GetMaxEditorHeight(), 508);
    EXPECT_EQ(plug->GetChannelIOConfigs().size(), 8u);
    EXPECT_EQ(plug->MaxNChannels(iplug::kInput), 4);
    EXPECT_EQ(plug->MaxNChannels(iplug::kOutput), 2);
    EXPECT_EQ(plug->GetInputBusChannelOffset(1), 2);  // the side-chain is input 2
}

TEST(DorvantParameters, DefinitionsAndDefaults)
{
    const auto plug = NewInstance();
    struct Def {
        int idx;
        const char* name;
        IParam::EParamType type;
        double def, min, max, step;
        const char* label;
        int decimals;
    };
    const Def defs[] = {
        {kRatio, "Ratio", IParam::kTypeDouble, 4, 1, 10, 0.1, ":1", 1},
        {kMakeUp, "Make-Up", IParam::kTypeDouble, 0, 0, 15, 0.1, "dB", 1},
        {kRelease, "Release", IParam::kTypeDouble, 200, 50, 2000, 1, "ms", 0},
        {kAttack, "Attack", IParam::kTypeDouble, 10, 1.5, 100, 0.5, "ms", 1},
        {kKnee, "Knee", IParam::kTypeDouble, 0, 0, 20, 1, "dB", 0},
        {kMix, "Mix", IParam::kTypeDouble, 100, 0, 100, 1, "%", 0},
        {kThreshold, "Threshold", IParam::kTypeDouble, 15, -15, 15, 0.1, "dB", 1},
        {kBypass, "Bypass", IParam::kTypeInt, 0, 0, 1, 1, "", 0},
        {kExternalSidechain, "External Sidechain", IParam::kTypeInt, 0, 0, 1, 1, "", 0},
        {kOversample, "Oversample", IParam::kTypeInt, 0, 0, 1, 1, "", 0},
    };
    for (const Def& d : defs) {
        const IParam* p = plug->GetParam(d.idx);
        SCOPED_TRACE(d.name);
        EXPECT_STREQ(p->GetName(), d.name);
        EXPECT_EQ(p->Type(), d.type);
        EXPECT_EQ(p->Value(), d.def);
        EXPECT_EQ(p->GetDefault(), d.def);
        EXPECT_EQ(p->GetMin(), d.min);
        EXPECT_EQ(p->GetMax(), d.max);
        EXPECT_EQ(p->GetStep(), d.step);
        EXPECT_STREQ(p->GetLabel(), d.label);
        EXPECT_STREQ(p->GetGroup(), "");
        EXPECT_EQ(p->Unit(), IParam::kUnitCustom);
        EXPECT_EQ(p->GetStepped(), d.type == IParam::kTypeInt);
        EXPECT_TRUE(p->GetCanAutomate());
        // No flag but the stepped one may be set, and the stepped one is already tied to the type
        // above.
        EXPECT_EQ(p->GetFlags() & ~IParam::kFlagStepped, 0);
        EXPECT_EQ(p->GetDisplayPrecision(), d.decimals);
    }
    // Both hold a place in the index order without being defined, so they keep an untyped
    // parameter's state: no name, value 0 and range 0 to 1.
    for (int idx : {kReserved, kMeter}) {
        const IParam* p = plug->GetParam(idx);
        EXPECT_EQ(p->Type(), IParam::kTypeNone);
        EXPECT_STREQ(p->GetName(), "");
        EXPECT_EQ(p->Value(), 0.0);
        EXPECT_EQ(p->GetMin(), 0.0);
        EXPECT_EQ(p->GetMax(), 1.0);
        EXPECT_EQ(p->GetStep(), 1.0);
    }
    EXPECT_EQ(plug->NParams(), kNumParams);
}

TEST(DorvantParameters, RatioMovesAlongItsPowerCurve)
{
    const auto plug = NewInstance();
    const IParam* ratio = plug->GetParam(kRatio);
    // The figures fit 1 + 9 * x^1.6: x = 0.25 gives about 1.98 and x = 0.5 about 3.97, where a
    // straight line would give 5.5. The ends must be exact, so they are compared without
    // tolerance.
    EXPECT_NEAR(ratio->FromNormalized(0.25), 1.98, 0.005);
    EXPECT_NEAR(ratio->FromNormalized(0.5), 3.97, 0.005);
    EXPECT_EQ(ratio->FromNormalized(1.0), 10.0);
    EXPECT_EQ(ratio->FromNormalized(0.0), 1.0);
    EXPECT_GT(ratio->GetDefault(true), 0.5);
    EXPECT_LT(ratio->GetDefault(true), 0.51);
}

TEST(DorvantParameters, EditorAndHostDisplays)
{
    const auto plug = NewInstance();
    plug->EffectInit(48000.0f);
    ASSERT_EQ(HostSet(*plug, kAttack, 10.3), AAX_SUCCESS);
    plug->GetParam(kAttack)->Set(10.3);  // exactly, whatever the normalised round trip gave
    std::string s;
    plug->GetParam(kAttack)->GetDisplayWithLabel(s);
    EXPECT_EQ(s, "10.3 ms");
    plug->GetParam(kAttack)->GetDisplayForHost(10.3, false, s);
    // The host text has two decimals and no space before the label, where the editor's has the
    // parameter's own precision and a space.
    EXPECT_EQ(s, "10.30ms");

    IParam* over = plug->GetParam(kOversample);
    EXPECT_STREQ(over->GetDisplayText(0.0), "Oversampling Off");
    EXPECT_STREQ(over->GetDisplayText(1.0), "Oversampling On");
    for (double v : {0.0, 1.0}) {
        over->Set(v);
        over->GetDisplayWithLabel(s);
        EXPECT_EQ(s, v == 0.0 ? "Oversampling Off" : "Oversampling On");
        // The host gets the bare number for all three switches, even for Oversample, whose display
        // texts appear in the editor form above.
        for (int idx : {kBypass, kExternalSidechain, kOversample}) {
            plug->GetParam(idx)->GetDisplayForHost(v, false, s);
            EXPECT_EQ(s, v == 0.0 ? "0" : "1") << idx;
        }
    }
    plug->GetParam(kMix)->Set(33.0);
    plug->GetParam(kMix)->GetDisplayWithLabel(s);
    EXPECT_EQ(s, "33 %");
    // The true flag marks 1.0 as normalised, so it means the top of the range, 10, and not a ratio
    // of 1.
    plug->GetParam(kRatio)->GetDisplayForHost(1.0, true, s);
    EXPECT_EQ(s, "10.00:1");
}

TEST(DorvantParameters, HostSeesMasterBypassAndIdsTwoToEleven)
{
    const auto plug = NewInstance();
    plug->EffectInit(48000.0f);
    ASSERT_EQ(plug->NHostParameters(), 11);
    EXPECT_STREQ(plug->GetHostParameterID(0), "MasterBypass");
    // Slot 0 is the master bypass, not parameter 0. From 1 on, slot and parameter index agree and
    // the ID is one higher: parameter 1 has ID 2, parameter 10 has ID 11.
    for (int h = 1; h < 11; ++h) {
        EXPECT_EQ(plug->GetHostParameterID(h), std::to_string(h + 1));
        EXPECT_EQ(plug->GetHostParameterParamIdx(h), h);
    }
    double n = 0.0;
    // By the same rule 1 and 12 would name parameters 0 and 11, which the host may not reach.
    // Reads must be refused as well as writes.
    for (const char* id : {"1", "12", "0", "13"}) {
        EXPECT_EQ(plug->UpdateParameterNormalizedValue(id, 0.5), AAX_ERROR_INVALID_PARAMETER_ID) << id;
        EXPECT_EQ(plug->GetParameterNormalizedValue(id, &n), AAX_ERROR_INVALID_PARAMETER_ID) << id;
    }
    EXPECT_EQ(plug->GetParam(kReserved)->Value(), 0.0);
    EXPECT_EQ(plug->GetParam(kMeter)->Value(), 0.0);
    for (int idx = kRatio; idx <= kOversample; ++idx) {
        EXPECT_EQ(plug->GetParameterNormalizedValue(plug->GetParamHostID(idx), &n), AAX_SUCCESS);
        EXPECT_EQ(n, plug->GetParam(idx)->GetDefault(true));
    }
}

TEST(DorvantLifetime, DestroyingThroughAnyBaseFreesTheWholeObject)
{
    // The sanitizer builds catch a partial or double free here.
    // The creation function hands out the AAX interface; these reach the plug-in behind it.
    const auto create = [] {
        // Create returns a pointer to one of several bases, so it is cast down in two steps to
        // reach IPlugAAX. These casts are unchecked; the dynamic_cast further down confirms the
        // real type.
        return static_cast<iplug::IPlugAAX*>(static_cast<AAX_CIPlugParameters*>(iplug::IPlugAAX::Create()));
    };
    iplug::IPlugAAX* a = create();
    delete static_cast<iplug::IPlugProcessor*>(a);
    iplug::IPlugAAX* b = create();
    delete static_cast<iplug::IEditorDelegate*>(b);
    iplug::IPlugAAX* c = create();
    ASSERT_NE(dynamic_cast<DORVANT*>(c), nullptr);
    delete c;
    // The host's road: the final release through the reference-counted base.
    AAX_IEffectParameters* d = iplug::IPlugAAX::Create();
    ASSERT_NE(d, nullptr);
    // The object is created with a count of 1, so AddRef makes 2 and the releases return 1 and 0.
    // The last one destroys the object, and d must not be used after it.
    d->AddRef();
    EXPECT_EQ(d->Release(), 1u);
    EXPECT_EQ(d->Release(), 0u);
}

namespace {

// Tries the lock from a separate thread, because a thread that already holds it could get in again
// if the lock is recursive. The join makes the probe's write to free visible before it is
// returned.
bool LockIsFreeForAnotherThread()
{
    bool free = false;
    std::thread probe([&] {
        free = PlugCreationMutex().TryEnter();
        if (free) {
            PlugCreationMutex().Leave();
        }
    });
    probe.join();
    return free;
}

// Parks a creating thread inside its first allocation (the instance's own memory, taken under
// the creation lock) until released.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    static void Hold(void* context, std::size_t)
    {
        auto* gate = static_cast<Gate*>(context);
        gate->entered.store(true);
        while (!gate->release.load()) {
            std::this_thread::yield();
        }
    }
};

} // namespace

TEST(DorvantFactory, CreationsOnTwoThreadsRunOneAfterTheOther)
{
    Gate gate;
    std::atomic<bool> secondDone{false};
    iplug::IPlugAAX* first = nullptr;
    iplug::IPlugAAX* second = nullptr;

    std::thread a([&] {
        // Armed inside the new thread, since the hook applies to the thread that sets it. The next
        // allocation is in MakePlug, with the creation lock already held.
        dorvant::test::HookNthAllocationOnThisThread(1, &Gate::Hold, &gate);
        first = MakePlug(iplug::InstanceInfo{});
        dorvant::test::HookNthAllocationOnThisThread(0, nullptr, nullptr);
    });
    // Waiting here ensures the first creation holds the lock before the second thread exists;
    // otherwise either could go first.
    while (!gate.entered.load()) {
        std::this_thread::yield();
    }
    std::thread b([&] {
        second = MakePlug(iplug::InstanceInfo{});
        secondDone.store(true);
    });
    // While the first creation is parked inside, the second cannot start.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // EXPECT and not ASSERT until both joins are done: an early return would destroy joinable
    // threads, which ends the program. A slow second thread can weaken this check but not make it
    // fail.
    EXPECT_FALSE(secondDone.load());
    EXPECT_FALSE(LockIsFreeForAnotherThread());
    gate.release.store(true);
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(LockIsFreeForAnotherThread());
    delete first;
    delete second;
}

TEST(DorvantFactory, AFailedConstructionLeavesNoInstanceAndTheLockFree)
{
    // 1 fails the instance's own allocation; later ones fail inside the framework's construction
    // steps (parameter objects, texts, buffers), after part of the object was built.
    for (int n : {1, 2, 3, 5, 8, 13}) {
        dorvant::test::FailNthAllocationOnThisThread(n);
        iplug::IPlugAAX* plug = nullptr;
        EXPECT_THROW(plug = MakePlug(iplug::InstanceInfo{}), std::bad_alloc) << n;
        // Switched off before the checks, so their own allocations do not fail.
        dorvant::test::FailNthAllocationOnThisThread(0);
        EXPECT_EQ(plug, nullptr);
        // The lock has to be given back while the exception unwinds, or later creations would
        // block.
        EXPECT_TRUE(LockIsFreeForAnotherThread()) << n;
    }
    // A failed attempt must not spoil shared state: the next creation works and has its defaults.
    const auto later = NewInstance();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetParam(kRatio)->Value(), 4.0);
}
