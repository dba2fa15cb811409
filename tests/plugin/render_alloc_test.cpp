// Its own executable: operator new/delete and the C allocation functions are replaced to count
// every call while a render call runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "alloc_hooks.h"
#include "plugin_test_util.h"
#include "test_host.h"

using dorvant::test::HostSet;
using dorvant::test::NewInstance;

namespace {

struct Stream {
    explicit Stream(int maxFrames)
    {
        for (auto* v : {&l, &r, &key, &o0, &o1}) {
            v->assign(maxFrames, 0.0f);
        }
        for (int i = 0; i < maxFrames; ++i) {
            l[i] = static_cast<float>(dorvant::test::TestSignal(0, i));
            r[i] = static_cast<float>(dorvant::test::TestSignal(1, i));
            key[i] = 0.5f * l[i];
        }
    }
    std::vector<float> l, r, key, o0, o1;
};

// Allocations and releases during one render call.
dorvant::test::AllocationCounts CountedRender(DORVANT& plug, Stream& s, int frames, bool withKey)
{
    const float* ins[2] = {s.l.data(), s.r.data()};
    float* outs[2] = {s.o0.data(), s.o1.data()};
    dorvant::test::StartCountingAllocations();
    plug.RenderAudio(ins, outs, withKey ? s.key.data() : nullptr, frames);
    return dorvant::test::StopCountingAllocations();
}

} // namespace

TEST(RenderAllocations, NoRenderCallAllocatesOrFreesOnceTheBlockSizeIsPrepared)
{
    Stream s(4096);
    for (int channels : {2, 1}) {
        const auto plug = NewInstance();
        dorvant::test::RecordingHost host;
        plug->SetHost(&host);
        ASSERT_TRUE(plug->SetMainChannelCounts(channels, channels));
        plug->EffectInit(48000.0f);
        HostSet(*plug, kThreshold, -10.0);

        // The counter sees the one render call that must allocate: a block beyond 512 frames.
        const auto growth = CountedRender(*plug, s, 2048, false);
        EXPECT_GT(growth.allocations, 0u);

        struct Step {
            int idx;
            double value;
            bool key;
        };
        const Step steps[] = {
            {kOversample, 0.0, false}, {kOversample, 1.0, false}, {kExternalSidechain, 1.0, true},
            {kBypass, 1.0, true},      {kBypass, 0.0, false},     {kMix, 40.0, false},
        };
        for (const Step& step : steps) {
            dorvant::test::StartCountingAllocations();
            HostSet(*plug, step.idx, step.value);
            const auto update = dorvant::test::StopCountingAllocations();
            EXPECT_EQ(update.allocations + update.releases, 0u) << "parameter update " << step.idx;
            for (int frames : {512, 2048, 1, 0, 777}) {
                const auto c = CountedRender(*plug, s, frames, step.key);
                EXPECT_EQ(c.allocations, 0u) << channels << " channels, param " << step.idx << ", " << frames;
                EXPECT_EQ(c.releases, 0u) << channels << " channels, param " << step.idx << ", " << frames;
            }
        }
        // The host's master bypass.
        plug->UpdateParameterNormalizedValue("MasterBypass", 1.0);
        const auto bypassed = CountedRender(*plug, s, 2048, false);
        EXPECT_EQ(bypassed.allocations + bypassed.releases, 0u);
        plug->UpdateParameterNormalizedValue("MasterBypass", 0.0);

        // The main thread's tick (latency hand-off, queued values, needle) allocates nothing either.
        plug->OnTimer();  // the recording host's first latency entry may allocate; count the next
        HostSet(*plug, kOversample, 0.0);
        CountedRender(*plug, s, 64, false);
        host.latencies.reserve(16);
        dorvant::test::StartCountingAllocations();
        plug->OnTimer();
        const auto tick = dorvant::test::StopCountingAllocations();
        EXPECT_EQ(tick.allocations + tick.releases, 0u);
    }
}

// Through a volatile pointer, so the compiler cannot drop an allocation and its release.
int* volatile gSink = nullptr;
void* volatile gRawSink = nullptr;

TEST(RenderAllocations, TheCounterSeesBothKindsOfAllocation)
{
    dorvant::test::StartCountingAllocations();
    gSink = new int(3);
    delete gSink;
    const auto c = dorvant::test::StopCountingAllocations();
    EXPECT_GE(c.allocations, 1u);
    EXPECT_GE(c.releases, 1u);
    if (dorvant::test::CountsCAllocations()) {
        dorvant::test::StartCountingAllocations();
        gRawSink = std::malloc(10);
        std::free(gRawSink);
        const auto cm = dorvant::test::StopCountingAllocations();
        EXPECT_EQ(cm.allocations, 1u);
        EXPECT_EQ(cm.releases, 1u);
    }
}
