// dorvant-host end to end: the real binary against the bundle the build made, on files written in
// a temporary folder.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "host_test_util.h"

namespace {

using host_test::Audio;
using host_test::MakeAudio;
using host_test::ReadAudio;
using host_test::ReadBytes;
using host_test::RunHost;
using host_test::TempDir;
using host_test::Peak;
using host_test::WriteAudio;
using host_test::WriteBytes;

constexpr double kTwoPi = 6.283185307179586;

// A tone that rises from silence to nearly full scale and back, on every channel.
Audio Swell(int nChannels, int frames, int sampleRate, double freq = 220.0)
{
    return MakeAudio(nChannels, frames, sampleRate, [=](int c, int i) {
        const double env = std::sin(kTwoPi * 0.5 * i / frames);
        return static_cast<float>(0.9 * env * env * std::sin(kTwoPi * freq * i / sampleRate + c));
    });
}

double Rms(const Audio& audio, int64_t from = 0)
{
    double sum = 0.0;
    int64_t n = 0;
    for (const auto& ch : audio.channels) {
        for (int64_t i = from; i < static_cast<int64_t>(ch.size()); ++i) {
            sum += static_cast<double>(ch[static_cast<std::size_t>(i)]) * ch[static_cast<std::size_t>(i)];
            ++n;
        }
    }
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

class HostTest : public ::testing::Test {
protected:
    host_test::RunResult Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--bundle", DORVANT_TEST_BUNDLE});
        return RunHost(args, dir.Path());
    }
    std::string P(const std::string& name) const { return dir / name; }

    TempDir dir;
};

TEST_F(HostTest, DescribeListsTheDescriptionAndTheHostParameters)
{
    // The default bundle is the one the build made.
    const auto r = RunHost({"describe"}, dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* expected : {
             "manufacturer: Brimvale", "package version: 0x00020000 (2.0.0)", "package name: DORVANT",
             "effect 0: " DORVANT_TEST_BUNDLE_ID, "  name: DORVANT", "category: 0x00000002 (dynamics)",
             "creation functions: 0 (effect parameters), 1 (effect GUI)",
             "input stem format:    0x00000001 (mono)", "output stem format:   0x00010002 (stereo)",
             "native type ID:       'IEF1'", "native type ID:       'IEF2'",
             "AudioSuite type ID:   'IEA1'", "AudioSuite type ID:   'IEA2'",
             "manufacturer ID:      'Brvl'", "product ID:           'DVT1'",
             "side-chain input:     yes (property: 1)", "latency:              0 samples",
             "can bypass:           1", "uses transport:       1", "transport node:       \"Transport\"",
             "MIDI nodes:           none", "host parameters (11):", "MasterBypass", "\"Master Bypass\"",
             "\"Ratio\"", "\"External Sidechain\"", "\"Oversample\"", "10.00ms",
         }) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "\n" << r.out;
    }
    // Two components, and the host IDs 2 to 11 with no 1 and no 12.
    EXPECT_NE(r.out.find("component 1:"), std::string::npos);
    EXPECT_EQ(r.out.find("component 2:"), std::string::npos);
    for (int id = 2; id <= 11; ++id) {
        EXPECT_NE(r.out.find("\n  " + std::to_string(id) + " "), std::string::npos) << id;
    }
    EXPECT_EQ(r.out.find("\n  1 "), std::string::npos);
    EXPECT_EQ(r.out.find("\n  12 "), std::string::npos);
}

TEST_F(HostTest, RendersMonoAndStereoInTheInputsFormat)
{
    for (int nch : {1, 2}) {
        Audio in = Swell(nch, 11025, 44100);
        in.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        WriteAudio(P("in.wav"), in);
        const auto r = Run({"render", P("in.wav"), P("out.wav"), "--set", "Ratio=8", "--set", "Threshold=-10",
                            "--block-size", "100"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Audio out = ReadAudio(P("out.wav"));
        EXPECT_EQ(out.format, in.format);
        EXPECT_EQ(out.sampleRate, 44100);
        ASSERT_EQ(out.channels.size(), static_cast<std::size_t>(nch));
        EXPECT_EQ(out.Frames(), in.Frames());
        // Threshold -10 maps to -33 dB: the swell's peak comes down by several dB.
        EXPECT_LT(Peak(out), 0.5 * Peak(in)) << nch;
        EXPECT_NE(r.out.find("latency: 0 samples"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("largest needle level: "), std::string::npos) << r.out;
    }
}

TEST_F(HostTest, OversamplingLatencyIsCompensated)
{
    // Mix 0 with Oversample on is the input delayed by the 64 samples reported, which the host
    // takes back out: the output equals the input exactly.
    const Audio in = Swell(2, 5000, 48000);
    WriteAudio(P("in.wav"), in);
    const auto r = Run({"render", P("in.wav"), P("out.wav"), "--set", "Oversample=1", "--set", "Mix=0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("latency: 64 samples"), std::string::npos) << r.out;
    const Audio out = ReadAudio(P("out.wav"));
    ASSERT_EQ(out.Frames(), in.Frames());
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(out.channels[c], in.channels[c]) << c;
    }
}

TEST_F(HostTest, FilesOfAnyLengthStreamThroughWithTheLatencyTakenOut)
{
    // As above, the output equals the input, for files read while the render runs (WAV, AIFF) and
    // read whole first (FLAC), from empty and shorter than the latency to several megabytes, with
    // blocks of one frame up to longer than a tick period.
    struct Case {
        int format;
        int nChannels;
        int frames;
        int blockSize;
        double step;  // the encoding's quantum: PCM goes through floats on the way
    };
    const std::vector<Case> cases = {
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0, 512, 0.0},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 10, 512, 0.0},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 70001, 4096, 0.0},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 400000, 512, 0.0},
        {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 5000, 1, 0.0},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 40000, 333, 1.0 / (1 << 23)},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 40000, 512, 1.0 / (1 << 15)},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.format) + ", " + std::to_string(c.frames) + " frames";
        Audio in = Swell(c.nChannels, c.frames, 48000);
        in.format = c.format;
        WriteAudio(P("in"), in);
        const Audio expected = ReadAudio(P("in"));
        const auto r = Run({"render", P("in"), P("out"), "--set", "Oversample=1", "--set", "Mix=0", "--block-size",
                            std::to_string(c.blockSize)});
        ASSERT_EQ(r.exitCode, 0) << label << "\n" << r.err;
        // An empty file gives the instance no block in which to report a latency.
        const std::string latency = c.frames > 0 ? "latency: 64 samples" : "latency: 0 samples";
        EXPECT_NE(r.out.find(latency), std::string::npos) << label << "\n" << r.out;
        EXPECT_NE(r.out.find(std::to_string(c.frames) + " frames"), std::string::npos) << label << "\n" << r.out;
        const Audio out = ReadAudio(P("out"));
        EXPECT_EQ(out.format, c.format) << label;
        ASSERT_EQ(out.channels.size(), expected.channels.size()) << label;
        ASSERT_EQ(out.Frames(), expected.Frames()) << label;
        double worst = 0.0;
        for (std::size_t ch = 0; ch < out.channels.size(); ++ch) {
            for (std::size_t i = 0; i < out.channels[ch].size(); ++i) {
                worst = std::max(worst, std::fabs(static_cast<double>(out.channels[ch][i]) - expected.channels[ch][i]));
            }
        }
        EXPECT_LE(worst, c.step) << label;
    }
}

TEST_F(HostTest, AFailedWriteLeavesTheOutputAloneAndNoTemporaryFile)
{
    // The output file may grow to 256 KiB here: its write fails part way, on the thread that
    // writes while the render runs.
    WriteAudio(P("in.wav"), Swell(2, 200000, 48000));
    const std::vector<char> existing = {'k', 'e', 'e', 'p'};
    WriteBytes(P("out.wav"), existing);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 256 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto r = Run({"render", P("in.wav"), P("out.wav"), "--save-state", P("s.state")});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + P("out.wav") + ": "), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(P("out.wav")), existing);
    for (const std::string& name : dir.Entries()) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
        EXPECT_NE(name, "s.state");
    }
}

TEST_F(HostTest, TheSideChainKeysTheCompressor)
{
    // A quiet main signal keyed by a loud side-chain; the same with a silent key leaves the
    // detector with the noise floor alone, far below the threshold of -25 dB.
    const int frames = 9600;
    const Audio in = MakeAudio(2, frames, 48000, [](int, int i) {
        return static_cast<float>(0.05 * std::sin(kTwoPi * 330.0 * i / 48000.0));
    });
    WriteAudio(P("in.wav"), in);
    WriteAudio(P("key.wav"), MakeAudio(1, frames, 48000, [](int, int i) {
                   return static_cast<float>(0.5 * std::sin(kTwoPi * 100.0 * i / 48000.0));
               }));
    WriteAudio(P("silent.wav"), MakeAudio(1, frames, 48000, [](int, int) { return 0.0f; }));
    const auto render = [&](const std::string& key, const std::string& out) {
        return Run({"render", P("in.wav"), P(out), "--sidechain", P(key), "--set", "External Sidechain=1",
                    "--set", "Threshold=0", "--set", "Ratio=10"});
    };
    const auto keyed = render("key.wav", "keyed.wav");
    const auto unkeyed = render("silent.wav", "unkeyed.wav");
    ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
    ASSERT_EQ(unkeyed.exitCode, 0) << unkeyed.err;
    EXPECT_NE(keyed.out.find("key:"), std::string::npos);
    // Over the second half, once the envelope has settled: about 17 dB of reduction against none.
    const double keyedRms = Rms(ReadAudio(P("keyed.wav")), frames / 2);
    const double unkeyedRms = Rms(ReadAudio(P("unkeyed.wav")), frames / 2);
    EXPECT_NEAR(unkeyedRms, Rms(in, frames / 2), 1e-3 * unkeyedRms);
    EXPECT_LT(keyedRms, 0.25 * unkeyedRms);
}

TEST_F(HostTest, AStateSavedAndLoadedBackGivesTheSameBytes)
{
    WriteAudio(P("in.wav"), Swell(2, 2000, 48000));
    const auto r1 = Run({"render", P("in.wav"), P("out1.wav"), "--set", "Ratio=8", "--set", "Oversample=1",
                         "--save-state", P("s1.state")});
    ASSERT_EQ(r1.exitCode, 0) << r1.err;
    const auto r2 = Run({"render", P("in.wav"), P("out2.wav"), "--load-state", P("s1.state"), "--save-state",
                         P("s2.state")});
    ASSERT_EQ(r2.exitCode, 0) << r2.err;
    const std::vector<char> s1 = ReadBytes(P("s1.state"));
    EXPECT_EQ(s1, ReadBytes(P("s2.state")));
    // The same settings give the same processing. The detector noise is seeded from the clock's
    // second, so two runs across a second's turn differ by that noise alone (well under 1 % of the
    // peak): far less than a setting left out would (without the state, Oversample off shifts the
    // output by 64 frames).
    const Audio out1 = ReadAudio(P("out1.wav"));
    const Audio out2 = ReadAudio(P("out2.wav"));
    ASSERT_EQ(out1.channels.size(), out2.channels.size());
    const double tolerance = 0.02 * Peak(out1);
    for (std::size_t c = 0; c < out1.channels.size(); ++c) {
        ASSERT_EQ(out1.channels[c].size(), out2.channels[c].size());
        for (std::size_t i = 0; i < out1.channels[c].size(); ++i) {
            ASSERT_NEAR(out1.channels[c][i], out2.channels[c][i], tolerance) << "channel " << c << " frame " << i;
        }
    }

    // One chunk "DVT1" of 108 bytes, with Ratio 8 as parameter 1's value.
    ASSERT_EQ(s1.size(), 8u + 8u + 8u + 108u + 4u);
    EXPECT_EQ(std::string(s1.data(), 8), "DVHSTATE");
    const auto u32 = [&s1](std::size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, s1.data() + at, 4);
        return v;
    };
    EXPECT_EQ(u32(12), 1u);
    EXPECT_EQ(u32(16), 0x44565431u);
    EXPECT_EQ(u32(20), 108u);
    double ratio = 0.0;
    std::memcpy(&ratio, s1.data() + 24 + 12 + 8, 8);
    // The host sets values through their normalised position; Ratio's curve does not map 8 back
    // to 8 exactly.
    EXPECT_NEAR(ratio, 8.0, 1e-12);
}

TEST_F(HostTest, TheDemoRendersWithNothingGiven)
{
    const auto r = Run({"render"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Audio in = ReadAudio(P("dorvant-demo-in.wav"));
    const Audio out = ReadAudio(P("dorvant-demo-out.wav"));
    EXPECT_EQ(in.channels.size(), 2u);
    EXPECT_EQ(out.Frames(), in.Frames());
    EXPECT_GT(in.Frames(), 48000);
    EXPECT_LT(Rms(out), Rms(in));
}

TEST_F(HostTest, BadInputFailsClearlyAndLeavesOutAlone)
{
    WriteAudio(P("in.wav"), Swell(2, 1000, 48000));
    WriteAudio(P("mono.wav"), Swell(1, 1000, 48000));
    WriteAudio(P("three.wav"), Swell(3, 1000, 48000));
    WriteAudio(P("key44.wav"), Swell(1, 1000, 44100));
    WriteBytes(P("garbage.wav"), std::vector<char>(100, 'x'));
    WriteBytes(P("garbage.so"), std::vector<char>(100, 'x'));
    WriteBytes(P("garbage.state"), std::vector<char>(40, 'x'));
    const std::vector<char> existing = {'k', 'e', 'e', 'p'};

    // A good state file with one byte flipped.
    ASSERT_EQ(Run({"render", P("in.wav"), P("ok.wav"), "--save-state", P("good.state")}).exitCode, 0);
    std::vector<char> flipped = ReadBytes(P("good.state"));
    flipped[40] = static_cast<char>(flipped[40] ^ 1);
    WriteBytes(P("flipped.state"), flipped);

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string in = P("in.wav");
    const std::string out = P("out.wav");
    const std::vector<Case> cases = {
        {{"render", P("missing.wav"), out}, "cannot read " + P("missing.wav")},
        {{"render", P("garbage.wav"), out}, "cannot read " + P("garbage.wav")},
        {{"render", P("three.wav"), out}, "has 3 channels; the plug-in takes mono or stereo"},
        {{"render", in, out, "--sidechain", P("key44.wav")}, "must share one rate"},
        {{"render", in, out, "--sidechain", P("in.wav")}, "the side-chain input is mono"},
        {{"render", in, out, "--set", "Loudness=3"}, "unknown parameter \"Loudness\"; the parameters are "
                                                     "\"Master Bypass\", \"Ratio\""},
        {{"render", in, out, "--set", "Ratio=20"}, "Ratio=20: out of range (Ratio takes 1 to 10)"},
        {{"render", in, out, "--set", "Ratio=fast"}, "Ratio=fast: not a number"},
        {{"render", in, out, "--set", "Oversample=0.5"}, "Oversample takes a whole number from 0 to 1"},
        {{"render", in, out, "--block-size", "0"}, "--block-size takes a whole number"},
        {{"render", in, out, "--load-state", P("garbage.state")}, "is not a dorvant-host state file"},
        {{"render", in, out, "--load-state", P("flipped.state")}, "is corrupt: its checksum does not match"},
        {{"render", in, out, "--load-state", P("missing.state")}, "cannot read " + P("missing.state")},
        {{"--bundle", P("nowhere.aaxplugin"), "render", in, out}, "does not exist"},
        {{"--bundle", P("garbage.so"), "render", in, out}, "does not load"},
        {{"--bundle", HOST_TEST_INCOMPLETE_BUNDLE, "render", in, out}, "lacks the entry point ACFShutdown"},
        {{"render", in}, "render takes IN and OUT"},
        {{"render", in, out, "--louder"}, "does not know the option --louder"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        // One run never overwrites what it reads, nor writes two results into one file.
        {{"render", out, out}, "output " + out + " is also the input"},
        {{"render", in, out, "--load-state", out}, "is also the --load-state file"},
        {{"render", in, out, "--save-state", out}, "output and --save-state file are one file"},
        {{"render", in, P("sub/../out.wav"), "--sidechain", out}, "is also the side-chain"},
    };
    for (const Case& c : cases) {
        WriteBytes(out, existing);
        const auto r = Run(c.args);
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected: " << c.message << "\ngot: " << r.err;
        EXPECT_EQ(ReadBytes(out), existing) << c.message;
    }
    // No temporary file stays behind.
    for (const std::string& name : dir.Entries()) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

} // namespace
