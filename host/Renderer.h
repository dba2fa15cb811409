#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "AudioFile.h"
#include "HostInstance.h"
#include "Streaming.h"

namespace dorvant_host {

// The input of a render: channel buffers with room for capacity frames, perhaps still being filled
// from the front while the render runs, and where the instance's output goes.
struct RenderSource {
    int nChannels = 0;
    int sampleRate = 0;
    const float* channels[2] = {};
    // capacity frames each, in memory; may be channels themselves: a block's output then replaces
    // its input once the block is done, and one buffer holds the whole file.
    float* outputs[2] = {};
    const float* sideChain = nullptr;         // the key channel for capacity frames, or nullptr
    int64_t capacity = 0;
    const FrameProgress* progress = nullptr;  // how many frames are there; nullptr: all capacity frames
};

// Takes a render's output as it comes, on a thread of the renderer's own.
class RenderSink {
public:
    virtual ~RenderSink() = default;
    // Output frames [start, start + frames), lined up with the input (the latency compensated), one
    // pointer per channel; each call follows on from the last. An exception stops the render and
    // reaches Render's caller.
    virtual void Deliver(const float* const* channels, int64_t start, int64_t frames) = 0;
    // The latency changed after output had been delivered: it all comes again from frame 0.
    virtual void Restart() = 0;
};

struct StreamOutcome {
    int64_t frames = 0;  // of input rendered, and of output delivered
    int latency = 0;     // samples the instance reported, compensated in the output
    int ticks = 0;       // idle ticks run
};

// Renders source (the instance's channel count) through the instance as a host does: blocks of
// blockSize frames on a dedicated render thread, while this thread runs the idle timer and calls
// afterTick after each tick. The render runs faster than real time, and the timer on its clock:
// one tick per 20 ms of audio, the render thread never more than a second of audio ahead of the
// last tick, so each tick sees the instance near its point of the audio and a latency the instance
// reports reaches the host within that. The latency reported by the end of the input is compensated:
// the instance is fed that many frames of silence more (and of the key), and the output starts
// that many frames later. The output reaches sink while the render goes on. [main]
StreamOutcome RenderStream(HostInstance& instance, const RenderSource& source, RenderSink& sink, int blockSize,
                           const std::function<void()>& afterTick);

struct RenderOutcome {
    AudioData output;  // as many frames as the input, lined up with it
    int latency = 0;   // samples the instance reported, compensated in output
    int ticks = 0;     // idle ticks run
};

// RenderStream of audio in memory into memory. sideChain, when given, is the key channel (silence
// past its end). [main]
RenderOutcome Render(HostInstance& instance, const AudioData& input, const std::vector<float>* sideChain,
                     int blockSize, const std::function<void()>& afterTick);

} // namespace dorvant_host
