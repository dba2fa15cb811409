#include "Renderer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

#include "HostError.h"

namespace dorvant_host {

namespace {

constexpr double kTickSeconds = 0.020;
constexpr int kMaxChannels = 2;

// The clock the render thread and the idle loop share. The idle timer runs on the render's own
// time: one tick per 20 ms of audio. The render thread may run at most one tick period ahead of the
// last tick, so each tick happens while the next period is being rendered and sees the instance
// as it stands at that point of the audio.
struct RenderClock {
    int64_t tickFrames = 1;
    std::atomic<int64_t> framesRendered{0};  // release: written by the render thread
    std::atomic<int64_t> ticksDone{0};       // release: written by the idle loop
    // Counts the render thread's stops at the tick gate and its end: the idle loop sleeps on it
    // and wakes as soon as a tick is due, instead of polling on a timer (a timed sleep per tick
    // costs more than the period's rendering when the two threads run on different processors).
    std::atomic<int64_t> renderEvents{0};
};

// Everything the render thread touches, prepared before it starts: it allocates nothing.
struct RenderPass {
    AAX_CRenderCallback callback = nullptr;
    AAX_IEffectParameters* effect = nullptr;
    int nChannels = 0;
    const float* in[kMaxChannels] = {};
    float* out[kMaxChannels] = {};
    const float* sideChain = nullptr;  // as long as the pass, or nullptr
    int64_t frames = 0;
    int blockSize = 0;
    RenderClock* clock = nullptr;
    std::atomic<bool> done{false};  // release: the output is complete when it reads true
};

void RenderThread(RenderPass* pass)
{
    // A real-time priority when the system grants one; rendering is correct either way.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    RenderClock& clock = *pass->clock;
    const int64_t base = clock.framesRendered.load(std::memory_order_relaxed);
    const float* in[kMaxChannels] = {};
    float* out[kMaxChannels] = {};
    AAX_SRenderContext context{};
    context.instance = pass->effect;
    context.inputs = in;
    context.outputs = out;
    for (int64_t start = 0; start < pass->frames; start += pass->blockSize) {
        // Waits between blocks, as a host waits for its audio device; never inside one.
        for (bool told = false;;) {
            const int64_t ticks = clock.ticksDone.load(std::memory_order_acquire);
            if (base + start < (ticks + 1) * clock.tickFrames) {
                break;
            }
            if (!told) {
                clock.renderEvents.fetch_add(1, std::memory_order_release);
                clock.renderEvents.notify_one();
                told = true;
            }
            clock.ticksDone.wait(ticks, std::memory_order_acquire);
        }
        const int n = static_cast<int>(std::min<int64_t>(pass->blockSize, pass->frames - start));
        for (int c = 0; c < pass->nChannels; ++c) {
            in[c] = pass->in[c] + start;
            out[c] = pass->out[c] + start;
        }
        context.sideChain = pass->sideChain ? pass->sideChain + start : nullptr;
        context.numFrames = n;
        pass->callback(&context);
        clock.framesRendered.store(base + start + n, std::memory_order_release);
    }
    pass->done.store(true, std::memory_order_release);
    clock.renderEvents.fetch_add(1, std::memory_order_release);
    clock.renderEvents.notify_one();
}

void Tick(HostInstance& instance, RenderClock& clock, const std::function<void()>& afterTick, int& ticks)
{
    instance.Tick();
    ++ticks;
    if (afterTick) {
        afterTick();
    }
    clock.ticksDone.fetch_add(1, std::memory_order_release);
    clock.ticksDone.notify_one();
}

// Runs one pass on its own thread while this thread keeps the idle timer going.
void RunPass(RenderPass& pass, HostInstance& instance, const std::function<void()>& afterTick, int& ticks)
{
    RenderClock& clock = *pass.clock;
    std::thread thread(RenderThread, &pass);
    for (;;) {
        // Read first: any stop of the render thread after this read ends the wait below.
        const int64_t events = clock.renderEvents.load(std::memory_order_acquire);
        const bool done = pass.done.load(std::memory_order_acquire);
        const int64_t rendered = clock.framesRendered.load(std::memory_order_acquire);
        const int64_t due = (clock.ticksDone.load(std::memory_order_relaxed) + 1) * clock.tickFrames;
        if (rendered >= due) {
            Tick(instance, clock, afterTick, ticks);
        } else if (done) {
            break;
        } else {
            clock.renderEvents.wait(events, std::memory_order_acquire);
        }
    }
    thread.join();
    // The tick after the last block tells the host its latency and the editor its last values.
    Tick(instance, clock, afterTick, ticks);
}

} // namespace

RenderOutcome Render(HostInstance& instance, const AudioData& input, const std::vector<float>* sideChain,
                     int blockSize, const std::function<void()>& afterTick)
{
    const int nch = input.NChannels();
    if (nch < 1 || nch > kMaxChannels) {
        throw HostError("cannot render " + std::to_string(nch) + " channels");
    }
    if (blockSize < 1) {
        throw HostError("the block size must be at least 1");
    }
    const AAX_CRenderCallback callback = instance.Component().renderCallback;
    if (callback == nullptr) {
        throw HostError("the component declares no render callback");
    }
    const int64_t frames = input.Frames();

    std::vector<float> key;
    if (sideChain != nullptr) {
        key.assign(static_cast<std::size_t>(frames), 0.0f);
        std::copy_n(sideChain->begin(), std::min<std::size_t>(sideChain->size(), key.size()), key.begin());
    }

    RenderOutcome outcome;
    std::vector<std::vector<float>> out(static_cast<std::size_t>(nch),
                                        std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    RenderClock clock;
    clock.tickFrames = std::max<int64_t>(1, std::llround(kTickSeconds * input.sampleRate));

    {
        RenderPass pass;
        pass.callback = callback;
        pass.effect = &instance.Effect();
        pass.nChannels = nch;
        for (int c = 0; c < nch; ++c) {
            pass.in[c] = input.channels[static_cast<std::size_t>(c)].data();
            pass.out[c] = out[static_cast<std::size_t>(c)].data();
        }
        pass.sideChain = sideChain ? key.data() : nullptr;
        pass.frames = frames;
        pass.blockSize = blockSize;
        pass.clock = &clock;
        RunPass(pass, instance, afterTick, outcome.ticks);
    }

    const int latency = instance.Controller().Latency();
    std::vector<std::vector<float>> tail(static_cast<std::size_t>(nch),
                                         std::vector<float>(static_cast<std::size_t>(latency), 0.0f));
    if (latency > 0) {
        const std::vector<float> silence(static_cast<std::size_t>(latency), 0.0f);
        RenderPass pass;
        pass.callback = callback;
        pass.effect = &instance.Effect();
        pass.nChannels = nch;
        for (int c = 0; c < nch; ++c) {
            pass.in[c] = silence.data();
            pass.out[c] = tail[static_cast<std::size_t>(c)].data();
        }
        pass.sideChain = sideChain ? silence.data() : nullptr;
        pass.frames = latency;
        pass.blockSize = blockSize;
        pass.clock = &clock;
        RunPass(pass, instance, afterTick, outcome.ticks);
    }

    // Output frame i is the instance's frame i + latency.
    outcome.latency = latency;
    outcome.output.sampleRate = input.sampleRate;
    outcome.output.format = input.format;
    outcome.output.channels.resize(static_cast<std::size_t>(nch));
    for (std::size_t c = 0; c < static_cast<std::size_t>(nch); ++c) {
        std::vector<float>& dst = outcome.output.channels[c];
        if (latency == 0) {
            dst = std::move(out[c]);  // already lined up: no second copy of the whole file
            continue;
        }
        dst.reserve(static_cast<std::size_t>(frames));
        const std::size_t skip = std::min<std::size_t>(static_cast<std::size_t>(latency), out[c].size());
        dst.insert(dst.end(), out[c].begin() + static_cast<std::ptrdiff_t>(skip), out[c].end());
        dst.insert(dst.end(), tail[c].begin(),
                   tail[c].begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(frames) - dst.size()));
    }
    return outcome;
}

} // namespace dorvant_host
