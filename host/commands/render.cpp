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

struct RenderArgs {
    std::vector<std::string> files;
    std::vector<Setting> settings;
    std::optional<std::string> sideChain;
    std::optional<std::string> loadState;
    std::optional<std::string> saveState;
    int blockSize = kDefaultBlockSize;
};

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

struct Level {
    double peak = 0.0;
    double rms = 0.0;
};

Level Measure(const AudioData& audio)
{
    Level level;
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& ch : audio.channels) {
        for (float s : ch) {
            const double x = static_cast<double>(s);
            level.peak = std::max(level.peak, std::fabs(x));
            sum += x * x;
        }
        count += ch.size();
    }
    level.rms = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    return level;
}

std::string Dbfs(double level)
{
    if (level <= 0.0) {
        return "-inf dBFS";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f dBFS", 20.0 * std::log10(level));
    return text;
}

void PrintFile(const char* role, const std::string& path, const AudioData& audio)
{
    const Level level = Measure(audio);
    std::printf("%s %s (%s), %d channel(s), %d Hz, %lld frames: peak %s, RMS %s\n", role, path.c_str(),
                FormatName(audio.format).c_str(), audio.NChannels(), audio.sampleRate,
                static_cast<long long>(audio.Frames()), Dbfs(level.peak).c_str(), Dbfs(level.rms).c_str());
}

} // namespace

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

    AudioData input;
    if (demo) {
        input = MakeDemoSignal();
        PendingFile demoFile(inPath);
        WriteAudioFile(demoFile, input);
        demoFile.Commit();
    } else {
        input = ReadAudioFile(inPath);
    }
    if (input.NChannels() != 1 && input.NChannels() != 2) {
        throw HostError(inPath + " has " + std::to_string(input.NChannels()) +
                        " channels; the plug-in takes mono or stereo");
    }

    std::optional<AudioData> key;
    if (parsed.sideChain) {
        key = ReadAudioFile(*parsed.sideChain);
        if (key->sampleRate != input.sampleRate) {
            throw HostError("side-chain " + *parsed.sideChain + " is at " + std::to_string(key->sampleRate) +
                            " Hz, " + inPath + " at " + std::to_string(input.sampleRate) +
                            " Hz; they must share one rate");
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
    const AAX_SComponentDefinition* component = bundle.FindComponent(input.NChannels());
    if (component == nullptr) {
        throw HostError("the plug-in has no " + std::string(input.NChannels() == 1 ? "mono" : "stereo") +
                        " component");
    }
    if (key && !component->hasSideChainIn) {
        throw HostError("the plug-in's component takes no side-chain");
    }
    HostInstance instance(bundle, *component, static_cast<float>(input.sampleRate));

    if (loadedState) {
        instance.LoadState(*loadedState);
        instance.Controller().ApplyPendingRequests();
    }
    ApplySettings(instance, parsed.settings);

    double needle = 0.0;
    const auto afterTick = [&instance, &needle]() {
        double value = 0.0;
        if (instance.Effect().GetEditorFeedValue(kNeedleParamIndex, &value) == AAX_SUCCESS) {
            needle = std::max(needle, value);
        }
    };
    const RenderOutcome outcome =
        Render(instance, input, key ? &key->channels[0] : nullptr, parsed.blockSize, afterTick);

    WriteAudioFile(outFile, outcome.output);
    if (stateFile) {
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

    PrintFile("input: ", inPath, input);
    if (key) {
        PrintFile("key:   ", *parsed.sideChain, *key);
    }
    PrintFile("output:", outPath, outcome.output);
    std::printf("largest needle level: %.3f\n", needle);
    std::printf("latency: %d samples (compensated in the output)\n", outcome.latency);
    if (parsed.saveState) {
        std::printf("state saved to %s\n", parsed.saveState->c_str());
    }
    return 0;
}

} // namespace dorvant_host
