// dorvant-host edit: the plug-in's editor in a window on the X display, while audio loops through
// the plug-in in real time, until the window is closed.

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AAX_IEffectGUI.h"
#include "Arguments.h"
#include "AudioFile.h"
#include "Commands.h"
#include "DemoSignal.h"
#include "HostBundle.h"
#include "EditorView.h"
#include "HostError.h"
#include "HostInstance.h"
#include "IGraphicsViewParent.h"
#include "StateFile.h"

namespace dorvant_host {

namespace {

// Frames per render call, and the length of each scratch channel. Run never asks for more than
// this, so the plug-in's output stays inside its buffers.
constexpr int kBlockSize = 512;
constexpr int kMaxChannels = 2;
constexpr auto kTickPeriod = std::chrono::milliseconds(20);

struct EditArgs {
    std::optional<std::string> input;
    std::optional<std::string> saveState;
};

// Words that are not options are gathered first and counted after the loop, so the input file may
// stand before or after the option. A repeated --save-state keeps the last value.
EditArgs ParseArgs(const std::vector<std::string>& args)
{
    EditArgs parsed;
    std::vector<std::string> files;
    for (Arguments a(args); a.Next();) {
        if (!a.IsOption()) {
            files.push_back(a.Word());
        } else if (a.Word() == "--save-state") {
            parsed.saveState = a.Value();
        } else {
            throw HostError("edit does not know the option " + a.Word(), HostError::kUsage);
        }
    }
    if (files.size() > 1) {
        throw HostError("edit takes at most one input file", HostError::kUsage);
    }
    if (!files.empty()) {
        parsed.input = files.front();
    }
    return parsed;
}

// The audio that loops through the instance, block by block at the pace of its sample rate, on a
// thread of its own. Everything it touches is prepared before it starts: it allocates nothing.
class RealTimeLoop {
public:
    // The effect and the audio are held by pointer and reference, so both must outlive this
    // object. The thread starts in the constructor body, once all members are initialised, because
    // Run reads the callback, the scratch buffers and mStop straight away.
    RealTimeLoop(HostInstance& instance, const AudioData& audio)
        : mCallback(instance.Component().renderCallback), mEffect(&instance.Effect()), mAudio(audio),
          mScratch(static_cast<std::size_t>(kMaxChannels), std::vector<float>(kBlockSize, 0.0f))
    {
        // Checked before the thread exists, so a throw here leaves nothing to join.
        if (mCallback == nullptr) {
            throw HostError("the component declares no render callback");
        }
        mThread = std::thread([this] { Run(); });
    }
    // May wait for the block under way and the sleep after it, since Run looks at mStop only
    // between blocks. The join is required: destroying a joinable std::thread terminates the
    // process.
    ~RealTimeLoop()
    {
        mStop.store(true, std::memory_order_relaxed);
        mThread.join();
    }
    RealTimeLoop(const RealTimeLoop&) = delete;
    RealTimeLoop& operator=(const RealTimeLoop&) = delete;

private:
    void Run()
    {
        // A real-time priority when the system grants one; the loop works either way.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

        const int nch = mAudio.NChannels();
        const int64_t frames = mAudio.Frames();
        const float* in[kMaxChannels] = {};
        float* out[kMaxChannels] = {};
        // Each block overwrites the one before it in these buffers, and nothing here reads them
        // back. RunEdit has already limited nch to 1 or 2, which keeps the index within
        // kMaxChannels.
        for (int c = 0; c < nch; ++c) {
            out[c] = mScratch[static_cast<std::size_t>(c)].data();
        }
        AAX_SRenderContext context{};
        context.instance = mEffect;
        context.inputs = in;
        context.outputs = out;
        context.sideChain = nullptr;

        const auto blockTime = std::chrono::duration<double>(static_cast<double>(kBlockSize) / mAudio.sampleRate);
        auto due = std::chrono::steady_clock::now();
        int64_t position = 0;
        while (!mStop.load(std::memory_order_relaxed)) {
            // The last block of a pass is cut at the end of the audio instead of wrapping round.
            // With 1200 frames the blocks are 512, 512 and 176, and then position returns to 0.
            const int n = static_cast<int>(std::min<int64_t>(kBlockSize, frames - position));
            for (int c = 0; c < nch; ++c) {
                in[c] = mAudio.channels[static_cast<std::size_t>(c)].data() + position;
            }
            context.numFrames = n;
            mCallback(&context);
            position += n;
            if (position >= frames) {
                position = 0;
            }
            // The deadline moves on from the previous deadline, not from the current time, so
            // sleep errors do not add up and a late block is followed by a shorter sleep. The step
            // follows the block's length: at 48000 Hz a full block adds 10.67 ms, a block of 176
            // frames 3.67 ms.
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime * n / kBlockSize);
            std::this_thread::sleep_until(due);
        }
    }

    AAX_CRenderCallback mCallback;
    AAX_IEffectParameters* mEffect;
    const AudioData& mAudio;
    std::vector<std::vector<float>> mScratch;
    std::atomic<bool> mStop{false};  // relaxed: nothing else travels with it; join orders the rest
    std::thread mThread;
};

} // namespace

// This thread serves the window and the idle ticks while RealTimeLoop renders on another, both on
// the same instance. Closing the window ends the run with 0; failures leave as exceptions.
int RunEdit(const HostOptions& options, const std::vector<std::string>& args)
{
    const EditArgs parsed = ParseArgs(args);
    const std::string none;
    RefuseSharedFiles({{"--save-state file", parsed.saveState.value_or(none)}}, {{"input", parsed.input.value_or(none)}});
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        throw HostError("edit opens a window on an X display, and DISPLAY is not set");
    }

    const AudioData audio = parsed.input ? ReadAudioFile(*parsed.input) : MakeDemoSignal();
    const std::string source = parsed.input ? *parsed.input : "the demo signal";
    if (audio.NChannels() != 1 && audio.NChannels() != 2) {
        throw HostError(source + " has " + std::to_string(audio.NChannels()) +
                        " channels; the plug-in takes mono or stereo");
    }
    // Run divides by the sample rate, and with no frames it would spin without advancing or
    // sleeping, so neither case may reach it.
    if (audio.Frames() == 0 || audio.sampleRate <= 0) {
        throw HostError(source + " holds no audio to play");
    }
    // Created now so that an unwritable destination fails before the work.
    std::unique_ptr<PendingFile> stateFile;
    if (parsed.saveState) {
        stateFile = std::make_unique<PendingFile>(*parsed.saveState);
    }

    HostBundle bundle(options.bundlePath);
    const AAX_SComponentDefinition* component = bundle.FindComponent(audio.NChannels());
    if (component == nullptr) {
        throw HostError("the plug-in has no " + std::string(audio.NChannels() == 1 ? "mono" : "stereo") +
                        " component");
    }
    HostInstance instance(bundle, *component, static_cast<float>(audio.sampleRate));
    {
        // The order of declarations matters: locals are destroyed in reverse, so the audio thread
        // is joined before the view goes, and the state is saved further down with no render
        // running beside it.
        EditorView view(bundle, instance);
        iplug::igraphics::ViewParent parent;
        parent.backend = iplug::igraphics::kViewParentX11;
        if (view.GUI().CreateViewContainer(&parent) != AAX_SUCCESS || parent.view == nullptr ||
            parent.runOnce == nullptr) {
            throw HostError(std::string("cannot open the editor's window on the X display \"") + display + "\"");
        }
        std::printf("edit: %s loops through the plug-in; close the window to end\n", source.c_str());
        std::fflush(stdout);

        RealTimeLoop loop(instance, audio);
        auto nextTick = std::chrono::steady_clock::now() + kTickPeriod;
        while (parent.closeRequested(parent.view) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextTick) {
                instance.Tick();
                // Ticks keep a 20 ms grid, but missed ones are dropped, not made up in a burst. If
                // a tick due at 100 ms runs at 105, the next is due at 120; if it runs at 150, 120
                // is already past and the next is set to 170.
                nextTick += kTickPeriod;
                if (nextTick < now) {
                    nextTick = now + kTickPeriod;
                }
            }
            const double wait = std::chrono::duration<double>(nextTick - std::chrono::steady_clock::now()).count();
            // The wait is in seconds and ends at the next tick at the latest. It is held at zero
            // because the time may have passed since nextTick was set.
            parent.runOnce(parent.view, std::max(0.0, wait));
        }
    }
    // Edits the window posted and the host has not applied yet.
    instance.Controller().ApplyPendingRequests();

    if (stateFile) {
        const std::vector<char> bytes = EncodeState(instance.SaveState());
        stateFile->Write(bytes.data(), bytes.size());
        stateFile->Commit();
        std::printf("state saved to %s\n", parsed.saveState->c_str());
    }
    return 0;
}

} // namespace dorvant_host
