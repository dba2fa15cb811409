// dorvant-host render: an audio file through the plug-in, as a host plays it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Arguments.h"
#include "AudioFile.h"
#include "Commands.h"
#include "DemoSignal.h"
#include "HostBundle.h"
#include "HostError.h"
#include "HostInstance.h"
#include "Settings.h"
#include "Renderer.h"
#include "StateFile.h"
#include "Text.h"

namespace dorvant_host {

namespace {

constexpr int kDefaultBlockSize = 512;
constexpr int kMaxBlockSize = 65536;
// The parameter slot through which the plug-in feeds its editor's gain-reduction needle.
constexpr int32_t kNeedleParamIndex = 11;
constexpr const char* kDemoIn = "dorvant-demo-in.wav";
constexpr const char* kDemoOut = "dorvant-demo-out.wav";

// Once ParseArgs returns, files holds either no path or exactly two, and RunRender relies on that
// when it indexes 0 and 1.
struct RenderArgs {
    std::vector<std::string> files;
    std::vector<Setting> settings;
    std::optional<std::string> sideChain;
    std::optional<std::string> loadState;
    std::optional<std::string> saveState;
    int blockSize = kDefaultBlockSize;
};

// --set may be repeated and its settings keep their order; for the other options the last value
// given wins.
RenderArgs ParseArgs(const std::vector<std::string>& args)
{
    RenderArgs parsed;
    for (Arguments a(args); a.Next();) {
        if (!a.IsOption()) {
            parsed.files.push_back(a.Word());
            continue;
        }
        const std::string& option = a.Word();
        if (option == "--set") {
            parsed.settings.push_back(ParseSetting(a.Value()));
        } else if (option == "--sidechain") {
            parsed.sideChain = a.Value();
        } else if (option == "--load-state") {
            parsed.loadState = a.Value();
        } else if (option == "--save-state") {
            parsed.saveState = a.Value();
        } else if (option == "--block-size") {
            const std::string text = a.Value();
            const auto n = ParseInteger(text);
            // The range is tested on the parsed value before the cast to int, so 0, 65537 and text
            // that is no whole number all end in the same usage error.
            if (!n || *n < 1 || *n > kMaxBlockSize) {
                throw HostError("--block-size takes a whole number from 1 to " + std::to_string(kMaxBlockSize) +
                                    " (got \"" + text + "\")",
                                HostError::kUsage);
            }
            parsed.blockSize = static_cast<int>(*n);
        } else {
            throw HostError("render does not know the option " + option, HostError::kUsage);
        }
    }
    if (parsed.files.size() == 1 || parsed.files.size() > 2) {
        throw HostError("render takes IN and OUT, or neither for the demo", HostError::kUsage);
    }
    return parsed;
}

// Turns a linear level into decibels relative to 1.0: 1.0 gives 0.00 and 0.5 gives 20 * log10(0.5)
// = -6.02. Zero is taken out first because its logarithm is not finite.
std::string Dbfs(double level)
{
    if (level <= 0.0) {
        return "-inf dBFS";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f dBFS", 20.0 * std::log10(level));
    return text;
}

void PrintFile(const char* role, const std::string& path, int format, int nChannels, int sampleRate,
               int64_t frames, const LevelMeter& level)
{
    std::printf("%s %s (%s), %d channel(s), %d Hz, %lld frames: peak %s, RMS %s\n", role, path.c_str(),
                FormatName(format).c_str(), nChannels, sampleRate, static_cast<long long>(frames),
                Dbfs(level.Peak()).c_str(), Dbfs(level.Rms()).c_str());
}

// The output goes to its file while the render runs.
class FileSink final : public RenderSink {
public:
    // Holds the writer by reference, so the writer must outlive the sink; RunRender declares it
    // first.
    explicit FileSink(AudioFileWriter& writer) : mWriter(writer) {}
    // The unnamed argument is not passed on, so the writer learns of the blocks only through the
    // order in which they are delivered.
    void Deliver(const float* const* channels, int64_t, int64_t frames) override { mWriter.Write(channels, frames); }
    void Restart() override { mWriter.Restart(); }

private:
    AudioFileWriter& mWriter;
};

} // namespace

// Sets up the inputs, then the output files, then the plug-in, and only then streams the audio
// through it. Problems with arguments, formats or paths thus stop the run before any rendering.
// Both result files are put in place at the end, and the report is printed after that, so it
// appears only for a completed run.
int RunRender(const HostOptions& options, const std::vector<std::string>& args)
{
    const RenderArgs parsed = ParseArgs(args);
    const bool demo = parsed.files.empty();
    const std::string inPath = demo ? kDemoIn : parsed.files[0];
    const std::string outPath = demo ? kDemoOut : parsed.files[1];
    const std::string none;
    RefuseSharedFiles({{"output", outPath}, {"--save-state file", parsed.saveState.value_or(none)}},
                      {{"input", inPath},
                       {"side-chain", parsed.sideChain.value_or(none)},
                       {"--load-state file", parsed.loadState.value_or(none)}});

    // A file is read on a thread of its own while the rest is set up and the render begins.
    AudioData demoInput;
    std::unique_ptr<AudioFileReader> reader;
    // The demo input is written and committed before the render, so it stays on disk even if a
    // later step fails. The copy in memory is what gets rendered.
    if (demo) {
        demoInput = MakeDemoSignal();
        PendingFile demoFile(inPath);
        WriteAudioFile(demoFile, demoInput);
        demoFile.Commit();
    } else {
        reader = std::make_unique<AudioFileReader>(inPath);
    }
    const int nChannels = reader ? reader->NChannels() : demoInput.NChannels();
    const int sampleRate = reader ? reader->SampleRate() : demoInput.sampleRate;
    const int format = reader ? reader->Format() : demoInput.format;
    // Tested before the reader is started, so a file with an unsupported channel count is refused
    // without reading its audio.
    if (nChannels != 1 && nChannels != 2) {
        throw HostError(inPath + " has " + std::to_string(nChannels) + " channels; the plug-in takes mono or stereo");
    }
    if (reader) {
        reader->Start();
    }

    std::unique_ptr<AudioFileReader> key;
    if (parsed.sideChain) {
        key = std::make_unique<AudioFileReader>(*parsed.sideChain);
        key->ReadAll();
        // The key is used sample for sample beside the input and is not resampled, so a different
        // rate would shift it in time against the audio it controls.
        if (key->SampleRate() != sampleRate) {
            throw HostError("side-chain " + *parsed.sideChain + " is at " + std::to_string(key->SampleRate()) +
                            " Hz, " + inPath + " at " + std::to_string(sampleRate) + " Hz; they must share one rate");
        }
        if (key->NChannels() != 1) {
            throw HostError("side-chain " + *parsed.sideChain + " has " + std::to_string(key->NChannels()) +
                            " channels; the side-chain input is mono");
        }
    }
    std::optional<std::vector<SavedChunk>> loadedState;
    if (parsed.loadState) {
        loadedState = ReadStateFile(*parsed.loadState);
    }

    // Created now so that an unwritable destination fails before the work; renamed into place only
    // once everything succeeded.
    PendingFile outFile(outPath);
    std::unique_ptr<PendingFile> stateFile;
    if (parsed.saveState) {
        stateFile = std::make_unique<PendingFile>(*parsed.saveState);
    }

    HostBundle bundle(options.bundlePath);
    const AAX_SComponentDefinition* component = bundle.FindComponent(nChannels);
    if (component == nullptr) {
        throw HostError("the plug-in has no " + std::string(nChannels == 1 ? "mono" : "stereo") + " component");
    }
    if (key && !component->hasSideChainIn) {
        throw HostError("the plug-in's component takes no side-chain");
    }
    HostInstance instance(bundle, *component, static_cast<float>(sampleRate));

    // The state is loaded and its requests applied before the --set values, so that a setting
    // given on the command line overrides the loaded one.
    if (loadedState) {
        instance.LoadState(*loadedState);
        instance.Controller().ApplyPendingRequests();
    }
    ApplySettings(instance, parsed.settings);

    double needle = 0.0;
    // Keeps the largest value seen over all ticks. The maximum starts at 0.0, and a tick whose
    // query fails leaves it unchanged.
    const auto afterTick = [&instance, &needle]() {
        double value = 0.0;
        if (instance.Effect().GetEditorFeedValue(kNeedleParamIndex, &value) == AAX_SUCCESS) {
            needle = std::max(needle, value);
        }
    };
    // The output takes the input's place block by block: one buffer holds the file.
    RenderSource source;
    source.nChannels = nChannels;
    source.sampleRate = sampleRate;
    // The demo signal must be measured here, because rendering overwrites the same buffer with the
    // output. For a file the reader supplies the level instead, and it replaces this meter after
    // Finish.
    LevelMeter inputLevel(nChannels);
    for (int c = 0; c < nChannels; ++c) {
        float* buffer = reader ? reader->Buffer(c) : demoInput.channels[static_cast<std::size_t>(c)].data();
        source.channels[c] = buffer;
        source.outputs[c] = buffer;
        if (!reader) {
            inputLevel.Add(c, buffer, demoInput.Frames());
        }
    }
    source.capacity = reader ? reader->Capacity() : demoInput.Frames();
    // Progress is null for the demo, whose samples are all in memory already; for a file it refers
    // to the reader, which is still filling the buffer.
    source.progress = reader ? &reader->Progress() : nullptr;
    std::vector<float> keyChannel;  // as long as the input, silence past the key's end
    if (key) {
        const std::vector<float>& samples = key->Data().channels[0];
        // Filled with zeros first, then overlaid with as much of the key as fits. For a capacity
        // of 96000 frames, a key of 48000 leaves the second half silent, and a key of 120000 loses
        // its last 24000. The vector must not be resized afterwards, as source keeps a pointer
        // into it.
        keyChannel.assign(static_cast<std::size_t>(source.capacity), 0.0f);
        std::copy_n(samples.begin(), std::min(samples.size(), keyChannel.size()), keyChannel.begin());
        source.sideChain = keyChannel.data();
    }

    AudioFileWriter writer(outFile, format, nChannels, sampleRate);
    FileSink sink(writer);
    const StreamOutcome outcome = RenderStream(instance, source, sink, parsed.blockSize, afterTick);
    if (reader) {
        // Comes before the writer is closed and anything is committed, so a read error leaves the
        // target files untouched. The level is taken after it, when the whole file has been read.
        reader->Finish();  // a file that failed to read to its end fails the run
        inputLevel = reader->Level();
    }
    writer.Close();
    if (stateFile) {
        // Taken after the render, so it holds the instance as the audio left it, including the
        // loaded state and the settings.
        const std::vector<char> bytes = EncodeState(instance.SaveState());
        stateFile->Write(bytes.data(), bytes.size());
    }
    // Both complete on disk before either replaces its target.
    outFile.Finish();
    if (stateFile) {
        stateFile->Finish();
    }
    outFile.Commit();
    if (stateFile) {
        stateFile->Commit();
    }

    PrintFile("input: ", inPath, format, nChannels, sampleRate, outcome.frames, inputLevel);
    if (key) {
        PrintFile("key:   ", *parsed.sideChain, key->Format(), key->NChannels(), key->SampleRate(),
                  key->Data().Frames(), key->Level());
    }
    PrintFile("output:", outPath, format, nChannels, sampleRate, writer.Frames(), writer.Level());
    std::printf("largest needle level: %.3f\n", needle);
    std::printf("latency: %d samples (compensated in the output)\n", outcome.latency);
    if (parsed.saveState) {
        std::printf("state saved to %s\n", parsed.saveState->c_str());
    }
    return 0;
}

} // namespace dorvant_host
