#include "Renderer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

#include "HostError.h"

namespace dorvant_host {

namespace {

using namespace std::chrono_literals;

constexpr double kTickSeconds = 0.020;
constexpr int kMaxChannels = 2;
// How many tick periods (a second of audio) the render thread may run ahead of the last tick. At
// one period the render would hand over to the idle loop at every period: thousands of wake-ups of
// a sleeping thread a minute of audio, each costing more than the period's rendering. With room
// ahead, the idle loop looks in from time to time and runs the ticks that are due; each still
// comes after its point of the audio, as a rule within a few periods of it, and a sleeping thread
// that wakes late holds nothing up.
constexpr int64_t kTicksAhead = 50;
// How long the idle loop sleeps when no tick is due: well under the time the periods above take
// to render, so the render thread seldom reaches the limit.
constexpr auto kIdlePoll = 200us;
// How long the delivery thread sleeps between looks at the render: a few thousand frames.
constexpr auto kDeliveryPoll = 1ms;
// Waits that something else ends early; the time only bounds a wait that misses its wake-up.
constexpr auto kLongWait = 10ms;

// The clock the render thread, the idle loop and the delivery share. The idle timer runs on the
// render's own time: one tick per 20 ms of audio, with the render thread at most kTicksAhead tick
// periods ahead of the last tick.
struct RenderClock {
    int64_t tickFrames = 1;
    std::atomic<int64_t> framesRendered{0};  // over both passes; release: written by the render thread
    std::atomic<int64_t> ticksDone{0};       // release: written by the idle loop, after latency
    std::atomic<int> latency{0};             // what the host knows as of the last tick
    WakeSignal rendered;                     // the render thread waits for a tick, or its pass ended
    WakeSignal ticked;                       // a tick ran
    WakeSignal passEnded;                    // for the delivery: a pass ended, or the render
    std::atomic<bool> abort{false};          // stop rendering: the delivery failed, or the caller
};

// Everything the render thread touches, prepared before it starts: it allocates nothing.
struct RenderPass {
    AAX_CRenderCallback callback = nullptr;
    AAX_IEffectParameters* effect = nullptr;
    int nChannels = 0;
    const float* in[kMaxChannels] = {};
    float* out[kMaxChannels] = {};
    float* scratch[kMaxChannels] = {};        // a block's output, where out is in
    const float* sideChain = nullptr;         // as long as the pass, or nullptr
    int64_t frames = 0;                       // at most, or all of them without progress
    const FrameProgress* progress = nullptr;  // the input as it arrives, or nullptr
    int blockSize = 0;
    RenderClock* clock = nullptr;
    int64_t framesDone = 0;          // read after the join
    std::atomic<bool> done{false};  // release: the pass's output is complete when it reads true
};

// Waits, between blocks, until progress reaches need frames or is complete; returns the frames
// there are then, or -1 on abort.
int64_t AwaitFrames(const FrameProgress& progress, int64_t need, const RenderClock& clock)
{
    for (;;) {
        const uint32_t seen = progress.signal.Seen();
        const bool done = progress.done.load(std::memory_order_acquire);
        const int64_t have = progress.frames.load(std::memory_order_acquire);
        if (have >= need || done) {
            return have;
        }
        if (clock.abort.load(std::memory_order_relaxed)) {
            return -1;
        }
        progress.signal.Wait(seen, kLongWait);
    }
}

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
    int64_t start = 0;
    // Waits between blocks, as a host waits for its audio device; never inside one.
    while (start < pass->frames && !clock.abort.load(std::memory_order_relaxed)) {
        int64_t have = pass->frames;
        if (pass->progress != nullptr) {
            have = std::min(pass->frames, AwaitFrames(*pass->progress, start + pass->blockSize, clock));
            if (have <= start) {
                break;  // the end of the input, or abort
            }
        }
        const int n = static_cast<int>(std::min<int64_t>(pass->blockSize, have - start));
        for (;;) {
            const uint32_t seen = clock.ticked.Seen();
            const int64_t ticks = clock.ticksDone.load(std::memory_order_acquire);
            if (base + start < (ticks + kTicksAhead) * clock.tickFrames ||
                clock.abort.load(std::memory_order_relaxed)) {
                break;
            }
            clock.rendered.Notify();
            clock.ticked.Wait(seen, kLongWait);
        }
        for (int c = 0; c < pass->nChannels; ++c) {
            in[c] = pass->in[c] + start;
            out[c] = pass->scratch[c] ? pass->scratch[c] : pass->out[c] + start;
        }
        context.sideChain = pass->sideChain ? pass->sideChain + start : nullptr;
        context.numFrames = n;
        pass->callback(&context);
        for (int c = 0; c < pass->nChannels; ++c) {
            if (pass->scratch[c] != nullptr) {
                std::copy_n(pass->scratch[c], n, pass->out[c] + start);
            }
        }
        start += n;
        clock.framesRendered.store(base + start, std::memory_order_release);
    }
    pass->framesDone = start;
    pass->done.store(true, std::memory_order_release);
    clock.rendered.Notify();
    clock.passEnded.Notify();
}

void Tick(HostInstance& instance, RenderClock& clock, const std::function<void()>& afterTick, int& ticks)
{
    instance.Tick();
    ++ticks;
    if (afterTick) {
        afterTick();
    }
    clock.latency.store(instance.Controller().Latency(), std::memory_order_relaxed);
    clock.ticksDone.fetch_add(1, std::memory_order_release);
    clock.ticked.Notify();
}

// Stops the other threads when the idle loop leaves by an exception, so that none waits forever.
struct AbortOnUnwind {
    RenderClock& clock;
    int exceptions = std::uncaught_exceptions();
    ~AbortOnUnwind()
    {
        if (std::uncaught_exceptions() > exceptions) {
            clock.abort.store(true, std::memory_order_relaxed);
            clock.ticked.Notify();
        }
    }
};

// Runs one pass on its own thread while this thread keeps the idle timer going.
void RunPass(RenderPass& pass, HostInstance& instance, const std::function<void()>& afterTick, int& ticks)
{
    RenderClock& clock = *pass.clock;
    std::thread thread(RenderThread, &pass);
    struct Joiner {
        std::thread& thread;
        ~Joiner() { thread.join(); }
    } joiner{thread};
    AbortOnUnwind abortOnUnwind{clock};
    for (;;) {
        // Read first: any stop of the render thread after this read ends the wait below.
        const uint32_t seen = clock.rendered.Seen();
        const bool done = pass.done.load(std::memory_order_acquire);
        const int64_t rendered = clock.framesRendered.load(std::memory_order_acquire);
        while (rendered >= (clock.ticksDone.load(std::memory_order_relaxed) + 1) * clock.tickFrames) {
            Tick(instance, clock, afterTick, ticks);
        }
        if (done) {
            break;
        }
        clock.rendered.Wait(seen, kIdlePoll);
    }
}

// What the delivery thread needs to hand the output on.
struct Delivery {
    int nChannels = 0;
    RenderClock* clock = nullptr;
    RenderSink* sink = nullptr;
    const float* out[kMaxChannels] = {};    // the first pass's output
    std::vector<float> tail[kMaxChannels];  // the latency's frames, made before the second pass
    std::atomic<int64_t> inputFrames{-1};   // release: the first pass's length, once tail is made
    int finalLatency = 0;
    int64_t outputFrames = 0;
    std::atomic<bool> finished{false};  // release: the render is over, finalLatency set
    std::exception_ptr error;  // read after the join
};

// Output frames [from, to) for latency: instance frame i + latency, from out or past it from tail.
void Emit(Delivery& d, int64_t from, int64_t to, int latency, int64_t inputFrames)
{
    const float* channels[kMaxChannels] = {};
    while (from < to) {
        const int64_t frame = from + latency;
        int64_t n = to - from;
        if (inputFrames < 0 || frame < inputFrames) {
            if (inputFrames >= 0) {
                n = std::min(n, inputFrames - frame);
            }
            for (int c = 0; c < d.nChannels; ++c) {
                channels[c] = d.out[c] + frame;
            }
        } else {
            for (int c = 0; c < d.nChannels; ++c) {
                channels[c] = d.tail[c].data() + (frame - inputFrames);
            }
        }
        d.sink->Deliver(channels, from, n);
        from += n;
    }
}

void DeliveryThread(Delivery* d)
{
    RenderClock& clock = *d->clock;
    try {
        int usedLatency = 0;
        bool stale = false;  // the latency changed after output was delivered
        int64_t delivered = 0;
        for (;;) {
            const uint32_t seen = clock.passEnded.Seen();
            if (d->finished.load(std::memory_order_acquire)) {
                if (clock.abort.load(std::memory_order_relaxed)) {
                    return;  // the caller fails: nothing more to deliver
                }
                if (stale || (delivered > 0 && d->finalLatency != usedLatency)) {
                    d->sink->Restart();
                    delivered = 0;
                }
                Emit(*d, delivered, d->outputFrames, d->finalLatency, d->inputFrames.load(std::memory_order_acquire));
                return;
            }
            // Nothing before the first tick: the instance reports its latency in its first block
            // and the host learns it at the tick after.
            if (!stale && !clock.abort.load(std::memory_order_relaxed) &&
                clock.ticksDone.load(std::memory_order_acquire) > 0) {
                const int latency = clock.latency.load(std::memory_order_relaxed);
                if (delivered > 0 && latency != usedLatency) {
                    stale = true;
                } else {
                    usedLatency = latency;
                    // In this order: frames of the second pass imply the first pass's length.
                    const int64_t rendered = clock.framesRendered.load(std::memory_order_acquire);
                    const int64_t inputFrames = d->inputFrames.load(std::memory_order_acquire);
                    int64_t end = rendered - latency;
                    if (inputFrames >= 0) {
                        end = std::min(end, inputFrames);
                    }
                    if (end > delivered) {
                        Emit(*d, delivered, end, latency, inputFrames);
                        delivered = end;
                    }
                }
            }
            clock.passEnded.Wait(seen, kDeliveryPoll);
        }
    } catch (...) {
        d->error = std::current_exception();
        clock.abort.store(true, std::memory_order_relaxed);
        clock.ticked.Notify();
    }
}

} // namespace

StreamOutcome RenderStream(HostInstance& instance, const RenderSource& source, RenderSink& sink, int blockSize,
                           const std::function<void()>& afterTick)
{
    const int nch = source.nChannels;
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

    RenderClock clock;
    clock.tickFrames = std::max<int64_t>(1, std::llround(kTickSeconds * source.sampleRate));
    Delivery delivery;
    delivery.nChannels = nch;
    delivery.clock = &clock;
    delivery.sink = &sink;
    std::vector<float> scratch[kMaxChannels];
    for (int c = 0; c < nch; ++c) {
        delivery.out[c] = source.outputs[c];
        if (source.outputs[c] == source.channels[c]) {
            scratch[c].assign(static_cast<std::size_t>(blockSize), 0.0f);
        }
    }
    StreamOutcome outcome;
    {
        std::thread thread(DeliveryThread, &delivery);
        struct Ender {
            Delivery& delivery;
            std::thread& thread;
            ~Ender()
            {
                if (!delivery.finished.load(std::memory_order_relaxed)) {
                    // Left by an exception: the delivery stops where it is.
                    delivery.clock->abort.store(true, std::memory_order_relaxed);
                    delivery.finalLatency = 0;
                    delivery.outputFrames = 0;
                    delivery.finished.store(true, std::memory_order_release);
                }
                delivery.clock->passEnded.Notify();
                thread.join();
            }
        } ender{delivery, thread};

        RenderPass pass;
        pass.callback = callback;
        pass.effect = &instance.Effect();
        pass.nChannels = nch;
        for (int c = 0; c < nch; ++c) {
            pass.in[c] = source.channels[c];
            pass.out[c] = source.outputs[c];
            pass.scratch[c] = scratch[c].empty() ? nullptr : scratch[c].data();
        }
        pass.sideChain = source.sideChain;
        pass.frames = source.capacity;
        pass.progress = source.progress;
        pass.blockSize = blockSize;
        pass.clock = &clock;
        RunPass(pass, instance, afterTick, outcome.ticks);
        // The tick after the last block tells the host its latency and the editor its last values.
        Tick(instance, clock, afterTick, outcome.ticks);
        const int64_t frames = pass.framesDone;

        const int latency = clock.abort.load(std::memory_order_relaxed) ? 0 : instance.Controller().Latency();
        const std::vector<float> silence(static_cast<std::size_t>(latency), 0.0f);
        for (int c = 0; c < nch; ++c) {
            delivery.tail[c].assign(static_cast<std::size_t>(latency), 0.0f);
        }
        delivery.inputFrames.store(frames, std::memory_order_release);
        if (latency > 0) {
            RenderPass tail;
            tail.callback = callback;
            tail.effect = &instance.Effect();
            tail.nChannels = nch;
            for (int c = 0; c < nch; ++c) {
                tail.in[c] = silence.data();
                tail.out[c] = delivery.tail[c].data();
            }
            tail.sideChain = source.sideChain ? silence.data() : nullptr;
            tail.frames = latency;
            tail.blockSize = blockSize;
            tail.clock = &clock;
            RunPass(tail, instance, afterTick, outcome.ticks);
            Tick(instance, clock, afterTick, outcome.ticks);
        }
        outcome.frames = frames;
        outcome.latency = latency;
        delivery.finalLatency = latency;
        delivery.outputFrames = clock.abort.load(std::memory_order_relaxed) ? 0 : frames;
        delivery.finished.store(true, std::memory_order_release);
    }
    if (delivery.error) {
        std::rethrow_exception(delivery.error);
    }
    return outcome;
}

namespace {

// Keeps the output in memory.
class CollectSink final : public RenderSink {
public:
    explicit CollectSink(AudioData& output) : mOutput(output) {}
    void Deliver(const float* const* channels, int64_t start, int64_t frames) override
    {
        for (std::size_t c = 0; c < mOutput.channels.size(); ++c) {
            std::copy_n(channels[c], frames, mOutput.channels[c].begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    void Restart() override {}

private:
    AudioData& mOutput;
};

} // namespace

RenderOutcome Render(HostInstance& instance, const AudioData& input, const std::vector<float>* sideChain,
                     int blockSize, const std::function<void()>& afterTick)
{
    const int nch = input.NChannels();
    if (nch < 1 || nch > kMaxChannels) {
        throw HostError("cannot render " + std::to_string(nch) + " channels");
    }
    const int64_t frames = input.Frames();
    std::vector<float> key;
    if (sideChain != nullptr) {
        key.assign(static_cast<std::size_t>(frames), 0.0f);
        std::copy_n(sideChain->begin(), std::min<std::size_t>(sideChain->size(), key.size()), key.begin());
    }

    RenderSource source;
    source.nChannels = nch;
    source.sampleRate = input.sampleRate;
    for (int c = 0; c < nch; ++c) {
        source.channels[c] = input.channels[static_cast<std::size_t>(c)].data();
    }
    source.sideChain = sideChain ? key.data() : nullptr;
    source.capacity = frames;
    std::vector<std::vector<float>> rendered(static_cast<std::size_t>(nch),
                                             std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    for (int c = 0; c < nch; ++c) {
        source.outputs[c] = rendered[static_cast<std::size_t>(c)].data();
    }

    RenderOutcome outcome;
    outcome.output.sampleRate = input.sampleRate;
    outcome.output.format = input.format;
    outcome.output.channels.assign(static_cast<std::size_t>(nch),
                                   std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    CollectSink sink(outcome.output);
    const StreamOutcome streamed = RenderStream(instance, source, sink, blockSize, afterTick);
    outcome.latency = streamed.latency;
    outcome.ticks = streamed.ticks;
    return outcome;
}

} // namespace dorvant_host
