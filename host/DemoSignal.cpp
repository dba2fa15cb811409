#include "DemoSignal.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dorvant_host {

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 6.0;
constexpr double kBeat = 0.5;  // 120 beats per minute
constexpr double kTwoPi = 6.283185307179586;

// A fixed linear congruential generator: white noise in [-1, 1).
struct Noise {
    uint32_t state = 0x2545F491u;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

} // namespace

AudioData MakeDemoSignal()
{
    const int frames = static_cast<int>(kSeconds * kRate);
    AudioData audio;
    audio.sampleRate = kRate;
    audio.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    audio.channels.assign(2, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));

    Noise noise;
    double kickPhase = 0.0;
    double lastNoise = 0.0;
    const double chord[3] = {220.0, 261.63, 329.63};
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int beat = static_cast<int>(t / kBeat);
        const double inBeat = t - beat * kBeat;
        const double inEighth = std::fmod(t, kBeat * 0.5);

        // Kick on every beat: a sine falling from 120 to 50 Hz.
        const double kickFreq = 50.0 + 70.0 * std::exp(-inBeat / 0.04);
        kickPhase += kTwoPi * kickFreq / kRate;
        const double kick = 0.9 * std::sin(kickPhase) * std::exp(-inBeat / 0.15);

        // Snare on beats 2 and 4: noise with a 190 Hz body.
        const double white = noise.next();
        double snare = 0.0;
        if (beat % 2 == 1) {
            snare = (0.45 * white + 0.3 * std::sin(kTwoPi * 190.0 * inBeat)) * std::exp(-inBeat / 0.08);
        }

        // Hats on every eighth: the noise's difference keeps its highs.
        const double hat = 0.15 * (white - lastNoise) * 0.5 * std::exp(-inEighth / 0.02);
        lastNoise = white;

        // A sustained A minor chord, spread across the two channels.
        double padL = 0.0;
        double padR = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double s = std::sin(kTwoPi * chord[k] * t);
            padL += s * (k == 2 ? 0.03 : 0.05);
            padR += s * (k == 0 ? 0.03 : 0.05);
        }

        const double level = t < kSeconds * 0.5 ? 0.45 : 1.0;
        const double left = level * (kick + snare * 0.9 + hat * 1.2 + padL);
        const double right = level * (kick + snare + hat * 0.8 + padR);
        audio.channels[0][static_cast<std::size_t>(i)] = static_cast<float>(std::clamp(left, -0.98, 0.98));
        audio.channels[1][static_cast<std::size_t>(i)] = static_cast<float>(std::clamp(right, -0.98, 0.98));
    }
    return audio;
}

} // namespace dorvant_host
