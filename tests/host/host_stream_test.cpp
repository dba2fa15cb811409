// The host's streaming pieces in process: the wake-up signal, the file reader and writer, and the
// render with its delivery thread, against the bundle the build made.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "AudioFile.h"
#include "HostBundle.h"
#include "HostError.h"
#include "HostInstance.h"
#include "Renderer.h"
#include "Settings.h"
#include "Streaming.h"
#include "host_test_util.h"

namespace {

using dorvant_host::AudioFileReader;
using dorvant_host::AudioFileWriter;
using dorvant_host::PendingFile;
using host_test::Audio;
using host_test::MakeAudio;
using host_test::ReadAudio;
using host_test::TempDir;
using host_test::Peak;
using host_test::WriteAudio;

Audio Tone(int nChannels, int frames, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    Audio audio = MakeAudio(nChannels, frames, 48000, [](int c, int i) {
        return static_cast<float>(0.5 * std::sin(0.01 * i + c) * std::sin(0.0003 * i));
    });
    audio.format = format;
    return audio;
}

TEST(HostWakeSignal, NotifyWakesAWaiterAndATimeoutEndsAWait)
{
    dorvant_host::WakeSignal signal;
    std::atomic<bool> go{false};
    // Without the wake-up this thread would sleep for an hour and the test would time out.
    std::thread waiter([&] {
        for (;;) {
            const uint32_t seen = signal.Seen();
            if (go.load()) {
                return;
            }
            signal.Wait(seen, std::chrono::hours(1));
        }
    });
    go.store(true);
    signal.Notify();
    waiter.join();
    signal.Wait(signal.Seen(), std::chrono::milliseconds(1));
}

TEST(HostAudioFileReader, StreamsWhatItsHeaderMeasuresAndReadsTheRestWhole)
{
    TempDir dir;
    struct Case {
        int format;
        bool streams;
    };
    for (const Case& c : {Case{SF_FORMAT_WAV | SF_FORMAT_FLOAT, true}, Case{SF_FORMAT_AIFF | SF_FORMAT_FLOAT, true},
                          Case{SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false}}) {
        const Audio in = Tone(2, 70001, c.format);  // several read chunks, the last one short
        WriteAudio(dir / "in", in);
        const Audio expected = ReadAudio(dir / "in");

        AudioFileReader reader(dir / "in");
        EXPECT_EQ(reader.NChannels(), 2);
        EXPECT_EQ(reader.SampleRate(), 48000);
        EXPECT_EQ(reader.Format(), c.format);
        reader.Start();
        EXPECT_EQ(reader.Capacity(), 70001) << c.format;
        if (!c.streams) {
            // Read whole: there when Start returns.
            EXPECT_TRUE(reader.Progress().done.load()) << c.format;
        }
        for (;;) {
            const uint32_t seen = reader.Progress().signal.Seen();
            if (reader.Progress().done.load()) {
                break;
            }
            reader.Progress().signal.Wait(seen, std::chrono::milliseconds(100));
        }
        EXPECT_EQ(reader.Progress().frames.load(), 70001);
        reader.Finish();
        EXPECT_EQ(reader.Data().channels, expected.channels) << c.format;
        EXPECT_EQ(reader.Level().Peak(), Peak(expected)) << c.format;
        double sum = 0.0;
        for (const auto& ch : expected.channels) {
            for (float s : ch) {
                sum += static_cast<double>(s) * s;
            }
        }
        EXPECT_NEAR(reader.Level().Rms(), std::sqrt(sum / (2.0 * 70001)), 1e-12) << c.format;
    }
}

TEST(HostAudioFileReader, RefusesWhatItCannotRead)
{
    TempDir dir;
    host_test::WriteBytes(dir / "garbage.wav", std::vector<char>(100, 'x'));
    for (const std::string& path : {dir / "missing.wav", dir / "garbage.wav", dir.Path()}) {
        try {
            AudioFileReader reader(path);
            ADD_FAILURE() << path;
        } catch (const dorvant_host::HostError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("cannot read " + path + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(HostAudioFileWriter, ARestartDropsWhatWasWrittenAndLongFilesArriveWhole)
{
    TempDir dir;
    const Audio first = Tone(2, 1000);
    const Audio second = MakeAudio(2, 600, 48000, [](int c, int i) { return 0.001f * static_cast<float>(i - c); });
    // Over two megabytes: the file is synced along the way as well as at the end.
    const Audio third = Tone(2, 400000);
    const auto pointers = [](const Audio& audio) {
        std::vector<const float*> p;
        for (const auto& ch : audio.channels) {
            p.push_back(ch.data());
        }
        return p;
    };

    {
        PendingFile file(dir / "out.wav");
        AudioFileWriter writer(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000);
        writer.Write(pointers(first).data(), first.Frames());
        writer.Restart();
        // In two pieces: each write follows on from the last.
        writer.Write(pointers(second).data(), 250);
        std::vector<const float*> rest = pointers(second);
        for (auto& p : rest) {
            p += 250;
        }
        writer.Write(rest.data(), 350);
        EXPECT_EQ(writer.Frames(), 600);
        EXPECT_EQ(writer.Level().Peak(), Peak(second));
        writer.Close();
        file.Commit();
    }
    EXPECT_EQ(ReadAudio(dir / "out.wav").channels, second.channels);

    {
        PendingFile file(dir / "long.wav");
        AudioFileWriter writer(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000);
        writer.Write(pointers(third).data(), third.Frames());
        writer.Close();
        file.Commit();
    }
    EXPECT_EQ(ReadAudio(dir / "long.wav").channels, third.channels);
    for (const std::string& name : dir.Entries()) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

// Keeps what reaches it, and counts the restarts.
class RecordingSink final : public dorvant_host::RenderSink {
public:
    explicit RecordingSink(int nChannels) : channels(static_cast<std::size_t>(nChannels)) {}
    void Deliver(const float* const* ch, int64_t start, int64_t frames) override
    {
        EXPECT_EQ(start, static_cast<int64_t>(channels[0].size()));
        for (std::size_t c = 0; c < channels.size(); ++c) {
            channels[c].insert(channels[c].end(), ch[c], ch[c] + frames);
        }
        delivered.fetch_add(frames);
    }
    void Restart() override
    {
        ++restarts;
        for (auto& ch : channels) {
            ch.clear();
        }
    }

    std::vector<std::vector<float>> channels;
    int restarts = 0;
    std::atomic<int64_t> delivered{0};  // for other threads to watch
};

class HostRenderStream : public ::testing::Test {
protected:
    HostRenderStream()
        : bundle(DORVANT_TEST_BUNDLE), instance(bundle, *bundle.FindComponent(2), 48000.0f)
    {
        // Mix 0: the output is the input, delayed by whatever latency the instance reports.
        dorvant_host::ApplySettings(instance, {{"Mix", "0"}});
    }
    dorvant_host::HostBundle bundle;
    dorvant_host::HostInstance instance;
};

TEST_F(HostRenderStream, AnInputStillArrivingIsRenderedInItsOwnBuffersAndTicksRunHere)
{
    const int frames = 50000;
    const Audio in = Tone(2, frames);
    std::vector<std::vector<float>> buffers(2, std::vector<float>(frames, 0.0f));
    dorvant_host::FrameProgress progress;
    dorvant_host::RenderSource source;
    source.nChannels = 2;
    source.sampleRate = 48000;
    source.capacity = frames;
    source.progress = &progress;
    for (int c = 0; c < 2; ++c) {
        source.channels[c] = buffers[static_cast<std::size_t>(c)].data();
        source.outputs[c] = buffers[static_cast<std::size_t>(c)].data();
    }
    // Fed in small steps, as a reader does; the render waits between blocks for what it needs.
    std::thread feeder([&] {
        for (int at = 0; at < frames;) {
            const int n = std::min(777, frames - at);
            for (int c = 0; c < 2; ++c) {
                std::copy_n(in.channels[static_cast<std::size_t>(c)].begin() + at, n,
                            buffers[static_cast<std::size_t>(c)].begin() + at);
            }
            at += n;
            progress.Publish(at);
        }
        progress.Complete();
    });
    RecordingSink sink(2);
    const std::thread::id self = std::this_thread::get_id();
    int elsewhere = 0;
    const auto outcome = dorvant_host::RenderStream(instance, source, sink, 512, [&] {
        elsewhere += std::this_thread::get_id() != self;
    });
    feeder.join();

    EXPECT_EQ(outcome.frames, frames);
    EXPECT_EQ(outcome.latency, 0);
    EXPECT_EQ(sink.restarts, 0);
    EXPECT_EQ(sink.channels, in.channels);
    // One tick per 960 frames (20 ms) of audio and the one after the last block, all on this thread.
    EXPECT_EQ(outcome.ticks, frames / 960 + 1);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(HostRenderStream, ALatencyReportedAfterOutputWentOutStartsTheOutputAgain)
{
    const int frames = 150000;  // longer than the render may run ahead of the ticks
    const Audio in = Tone(2, frames);
    std::vector<std::vector<float>> rendered(2, std::vector<float>(frames, 0.0f));
    dorvant_host::RenderSource source;
    source.nChannels = 2;
    source.sampleRate = 48000;
    source.capacity = frames;
    for (int c = 0; c < 2; ++c) {
        source.channels[c] = in.channels[static_cast<std::size_t>(c)].data();
        source.outputs[c] = rendered[static_cast<std::size_t>(c)].data();
    }
    RecordingSink sink(2);
    const dorvant_host::HostParameter* oversample = instance.FindParameter("Oversample");
    ASSERT_NE(oversample, nullptr);
    int ticks = 0;
    // Oversampling switched on part way, as automation would, once output has gone out: the
    // latency it brings reaches the host a tick later.
    const auto outcome = dorvant_host::RenderStream(instance, source, sink, 256, [&] {
        if (++ticks == 5) {
            for (int i = 0; i < 10000 && sink.delivered.load() == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            instance.SetValue(*oversample, 1.0);
        }
    });

    EXPECT_EQ(outcome.latency, 64);
    EXPECT_EQ(outcome.ticks, (frames + 64) / 960 + 2);
    EXPECT_EQ(sink.restarts, 1);
    // The output is the instance's, 64 frames on; the last 64 frames come from the silence after
    // the input, which the 64-frame dry delay fills with the input's end.
    ASSERT_EQ(sink.channels[0].size(), static_cast<std::size_t>(frames));
    for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<float> body(rendered[c].begin() + 64, rendered[c].end());
        EXPECT_TRUE(std::equal(body.begin(), body.end(), sink.channels[c].begin())) << c;
        EXPECT_TRUE(std::equal(in.channels[c].end() - 64, in.channels[c].end(), sink.channels[c].end() - 64)) << c;
    }
}

} // namespace
