#pragma once

#include <functional>
#include <vector>

#include "AudioFile.h"
#include "HostInstance.h"

namespace dorvant_host {

struct RenderOutcome {
    AudioData output;  // as many frames as the input, lined up with it
    int latency = 0;   // samples the instance reported, compensated in output
    int ticks = 0;     // idle ticks run
};

// Renders input (the instance's channel count) through the instance as a host does: blocks of
// blockSize frames on a dedicated render thread, while this thread runs the idle timer and calls
// afterTick after each tick. The render runs faster than real time, and the timer on its clock:
// one tick per 20 ms of audio, the render thread never more than one period ahead. sideChain, when
// given, is the key channel (silence past its end). The latency reported by the end of the input
// is compensated: the instance is fed that many frames of silence more, and the output starts
// that many frames later. [main]
RenderOutcome Render(HostInstance& instance, const AudioData& input, const std::vector<float>* sideChain,
                     int blockSize, const std::function<void()>& afterTick);

} // namespace dorvant_host
