// A render thread, an automation thread moving every parameter through the host's road, and a
// main thread running the idle tick and editor gestures, all at once. Bounded in iterations and
// in time; meant for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "plugin_test_util.h"
#include "test_host.h"

using dorvant::test::NewInstance;

TEST(DorvantStress, RenderAutomationAndIdleRunTogether)
{
    const auto plug = NewInstance();
    dorvant::test::RecordingHost host;  // touched by the main thread only
    plug->SetHost(&host);
    plug->EffectInit(48000.0f);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};

    std::thread render([&] {
        constexpr int n = 256;
        std::vector<float> l(n), r(n), key(n), o0(n), o1(n);
        for (int block = 0; block < 20000 && !stop.load(); ++block) {
            for (int i = 0; i < n; ++i) {
                l[i] = static_cast<float>(dorvant::test::TestSignal(0, block * n + i));
                r[i] = static_cast<float>(dorvant::test::TestSignal(1, block * n + i));
                key[i] = -l[i];
            }
            const float* ins[2] = {l.data(), r.data()};
            float* outs[2] = {o0.data(), o1.data()};
            // Now and then a longer block: the framework resets on this thread.
            const int frames = block % 500 == 499 ? n : n - (block % 3);
            plug->RenderAudio(ins, outs, block % 2 ? key.data() : nullptr, frames);
            rendered.fetch_add(1);
        }
    });

    std::thread automation([&] {
        for (int step = 0; step < 50000 && !stop.load(); ++step) {
            for (int h = 0; h < plug->NHostParameters(); ++h) {
                const double n = ((step * 7 + h * 13) % 101) / 100.0;
                // The master bypass only briefly, so the chain keeps running most of the time.
                const double value = h == 0 ? (step % 50 == 0 ? 1.0 : 0.0) : n;
                plug->UpdateParameterNormalizedValue(plug->GetHostParameterID(h), value);
            }
        }
    });

    int ticks = 0;
    while (Clock::now() < deadline && rendered.load() < 20000) {
        plug->OnTimer();
        const int idx = 1 + ticks % 10;
        plug->BeginInformHostOfParamChangeFromUI(idx);
        plug->SendParameterValueFromUI(idx, (ticks % 17) / 16.0);
        plug->EndInformHostOfParamChangeFromUI(idx);
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.store(true);
    render.join();
    automation.join();
    plug->OnTimer();

    EXPECT_GT(rendered.load(), 0);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(std::isfinite(plug->needleValue.load()));
    EXPECT_EQ(plug->bypass.load() + plug->notBypassed.load(), 1);
    const int factor = plug->oversampleFactor.load();
    EXPECT_TRUE(factor == 0 || factor == 2);
}
