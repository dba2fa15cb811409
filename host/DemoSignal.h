#pragma once

#include "AudioFile.h"

namespace dorvant_host {

// The built-in demo: a few bars of a drum pattern over a sustained chord, stereo at 48 kHz, with a
// quiet first half and a loud second half, so compression shows in the result. The same samples
// on every run. Format: WAV, 24-bit PCM.
AudioData MakeDemoSignal();

} // namespace dorvant_host
