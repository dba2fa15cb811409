// dorvant-host snapshot: the plug-in's editor opened off-screen and written as a PNG image.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AAX_IEffectGUI.h"
#include "Arguments.h"
#include "AudioFile.h"
#include "Commands.h"
#include "HostBundle.h"
#include "EditorView.h"
#include "HostError.h"
#include "HostInstance.h"
#include "Settings.h"
#include "IGraphicsViewParent.h"
#include "Renderer.h"
#include "StateFile.h"
#include "Text.h"

namespace dorvant_host {

namespace {

constexpr int kBlockSize = 512;
constexpr float kRateWithoutInput = 48000.0f;
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 2.0;
constexpr std::size_t kEditorRecordBytes = 12;  // int32 width, int32 height, float32 scale

struct SnapshotArgs {
    std::string out;
    std::optional<double> scale;
    std::vector<Setting> settings;
    std::optional<std::string> loadState;
    std::optional<std::string> input;
};

// Exactly one plain word must remain as the output path. --set may be repeated and keeps its
// order; the other options keep their last value.
SnapshotArgs ParseArgs(const std::vector<std::string>& args)
{
    SnapshotArgs parsed;
    std::vector<std::string> files;
    for (Arguments a(args); a.Next();) {
        if (!a.IsOption()) {
            files.push_back(a.Word());
            continue;
        }
        const std::string& option = a.Word();
        if (option == "--scale") {
            const std::string text = a.Value();
            const auto scale = ParseNumber(text);
            if (!scale || *scale < kMinScale || *scale > kMaxScale) {
                throw HostError("--scale takes a number from 0.5 to 2 (got \"" + text + "\")", HostError::kUsage);
            }
            parsed.scale = *scale;
        } else if (option == "--set") {
            parsed.settings.push_back(ParseSetting(a.Value()));
        } else if (option == "--load-state") {
            parsed.loadState = a.Value();
        } else if (option == "--input") {
            parsed.input = a.Value();
        } else {
            throw HostError("snapshot does not know the option " + option, HostError::kUsage);
        }
    }
    if (files.size() != 1) {
        throw HostError("snapshot takes one output file, OUT.png", HostError::kUsage);
    }
    parsed.out = files.front();
    return parsed;
}

// The saved state with the editor record's scale replaced, so that the next opening of the
// editor applies it. Width and height are kept, or are the editor's own size at scale 1 when the
// record holds none.
void SetEditorScale(HostInstance& instance, EditorView& view, double scale)
{
    std::vector<SavedChunk> chunks = instance.SaveState();
    for (SavedChunk& chunk : chunks) {
        // Shorter data has no room for the three fields; the copies below would run past its end.
        if (chunk.data.size() < kEditorRecordBytes) {
            continue;
        }
        int32_t width = 0, height = 0;
        // The fields are copied with memcpy because the data is a plain byte array with no promise
        // of alignment for int32_t or float.
        std::memcpy(&width, chunk.data.data(), 4);
        std::memcpy(&height, chunk.data.data() + 4, 4);
        if (width <= 0 || height <= 0) {
            float w = 0.0f, h = 0.0f;
            view.GUI().GetViewSize(&w, &h);
            width = static_cast<int32_t>(w);
            height = static_cast<int32_t>(h);
        }
        const float s = static_cast<float>(scale);
        std::memcpy(chunk.data.data(), &width, 4);
        std::memcpy(chunk.data.data() + 4, &height, 4);
        std::memcpy(chunk.data.data() + 8, &s, 4);
    }
    instance.LoadState(chunks);
    instance.Controller().ApplyPendingRequests();
}

// Where the bundle's PNG bytes go; a failure is kept to be reported once the bundle returns.
struct ImageSink {
    PendingFile& file;
    std::string error;
};

// Called back by the bundle with pieces of the image. A HostError is caught here and turned into
// -1, so that it does not unwind through the bundle's code; its text waits in the sink for
// RunSnapshot to throw again. Zero means the piece was written.
int32_t WriteToSink(void* closure, const unsigned char* data, uint32_t length)
{
    auto* sink = static_cast<ImageSink*>(closure);
    try {
        sink->file.Write(data, length);
        return 0;
    } catch (const HostError& e) {
        sink->error = e.what();
        return -1;
    }
}

} // namespace

// The order of steps decides what the image shows: state, then settings, then scale, then the
// audio that moves the needle, and only then the editor is opened, ticked once and drawn.
int RunSnapshot(const HostOptions& options, const std::vector<std::string>& args)
{
    const SnapshotArgs parsed = ParseArgs(args);
    const std::string none;
    RefuseSharedFiles({{"output", parsed.out}},
                      {{"--input file", parsed.input.value_or(none)}, {"--load-state file", parsed.loadState.value_or(none)}});

    std::optional<AudioData> input;
    if (parsed.input) {
        input = ReadAudioFile(*parsed.input);
        if (input->NChannels() != 1 && input->NChannels() != 2) {
            throw HostError(*parsed.input + " has " + std::to_string(input->NChannels()) +
                            " channels; the plug-in takes mono or stereo");
        }
    }
    std::optional<std::vector<SavedChunk>> loadedState;
    if (parsed.loadState) {
        loadedState = ReadStateFile(*parsed.loadState);
    }
    // Created now so that an unwritable destination fails before the work.
    PendingFile outFile(parsed.out);

    HostBundle bundle(options.bundlePath);
    // Without an input there is no format to follow, so the stereo component is used at 48000 Hz.
    const int nChannels = input ? input->NChannels() : 2;
    const AAX_SComponentDefinition* component = bundle.FindComponent(nChannels);
    if (component == nullptr) {
        throw HostError("the plug-in has no " + std::string(nChannels == 1 ? "mono" : "stereo") + " component");
    }
    HostInstance instance(bundle, *component,
                          input ? static_cast<float>(input->sampleRate) : kRateWithoutInput);
    if (loadedState) {
        instance.LoadState(*loadedState);
        instance.Controller().ApplyPendingRequests();
    }
    // Applied after the loaded state, so a --set value overrides what the state file holds.
    ApplySettings(instance, parsed.settings);

    // Built before the container is created, because SetEditorScale may need to ask it for the
    // editor's size while the editor is still unopened.
    EditorView view(bundle, instance);
    if (parsed.scale) {
        SetEditorScale(instance, view, *parsed.scale);
    }
    // The needle shows the level the input left it at.
    if (input) {
        // The null argument means no side-chain, and no tick callback is given. The rendered audio
        // is not used; what counts is the state it leaves in the instance.
        Render(instance, *input, nullptr, kBlockSize, {});
    }

    iplug::igraphics::ViewParent parent;
    parent.backend = iplug::igraphics::kViewParentOffscreen;
    // Success alone is not enough: the view and the PNG function are used below, so both must have
    // been filled in.
    if (view.GUI().CreateViewContainer(&parent) != AAX_SUCCESS || parent.view == nullptr ||
        parent.writePNG == nullptr) {
        throw HostError("the bundle could not open its editor off-screen");
    }
    // One idle tick: the needle level and any queued values reach the controls.
    instance.Tick();

    int32_t width = 0, height = 0;
    parent.imageSize(parent.view, &width, &height);
    ImageSink sink{outFile, {}};
    // A failure has two sources. If the sink holds a text, writing the file failed and that text
    // is reported; if it is empty, the bundle itself could not make the image.
    if (parent.writePNG(parent.view, WriteToSink, &sink) != 0) {
        throw HostError(sink.error.empty() ? "the editor could not draw its image for " + parsed.out : sink.error);
    }
    // Reached only when the whole image was written, so a failed drawing does not replace an
    // existing file.
    outFile.Commit();
    std::printf("snapshot %s: %d x %d pixels\n", parsed.out.c_str(), static_cast<int>(width),
                static_cast<int>(height));
    return 0;
}

} // namespace dorvant_host
