/*
 * Gives the host tests their scratch folders, their way to run the host binary and their audio and
 * byte file helpers. A run starts the binary as a child process, sends its two output streams to
 * files in a folder of its own, waits for it to end and reads those files back as strings. Audio
 * is held in memory as one float vector per channel and is interleaved or split apart only at the
 * libsndfile calls. A failure to make a folder or open an audio file throws.
 */
#include "host_test_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace host_test {

TempDir::TempDir()
{
    // mkdtemp overwrites the six X characters in place, so it gets a writable, null-terminated
    // copy, and the final path is read back from that copy.
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/dorvant-host-test-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    mPath = name.data();
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

// Bare names of the folder's direct entries, in no particular order; subfolders are not entered.
std::vector<std::string> TempDir::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mPath)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

RunResult RunHost(const std::vector<std::string>& args, const std::string& cwd)
{
    // Captured output stays out of cwd, so a test that lists its own folder does not find these
    // two files there.
    TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";

    std::vector<std::string> argv = {DORVANT_HOST_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers refer into the strings of argv, which must stay unchanged until the spawn.
    std::vector<char*> cargv;
    for (auto& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order added: both streams are opened before the change
    // to cwd, so a relative capture path still resolves from the parent's folder.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, DORVANT_HOST_EXE, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (rc != 0) {
        result.err = "posix_spawn failed";
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gets the shell's convention: signal 9 gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
}

double Peak(const Audio& audio)
{
    double peak = 0.0;
    for (const auto& ch : audio.channels) {
        for (float s : ch) {
            peak = std::max(peak, std::fabs(static_cast<double>(s)));
        }
    }
    return peak;
}

Audio MakeAudio(int nChannels, int frames, int sampleRate, const std::function<float(int, int)>& f)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(static_cast<std::size_t>(nChannels), std::vector<float>(static_cast<std::size_t>(frames)));
    for (int c = 0; c < nChannels; ++c) {
        for (int i = 0; i < frames; ++i) {
            audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = f(c, i);
        }
    }
    return audio;
}

void WriteAudio(const std::string& path, const Audio& audio)
{
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = audio.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    std::vector<float> interleaved;
    // Frame by frame, as libsndfile expects: stereo goes out as c0[0], c1[0], c0[1], c1[1]. Each
    // channel must hold at least Frames() samples.
    for (int64_t i = 0; i < audio.Frames(); ++i) {
        for (const auto& ch : audio.channels) {
            interleaved.push_back(ch[static_cast<std::size_t>(i)]);
        }
    }
    sf_writef_float(file, interleaved.data(), audio.Frames());
    sf_close(file);
}

Audio ReadAudio(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    Audio audio;
    audio.sampleRate = info.samplerate;
    audio.format = info.format;
    audio.channels.assign(static_cast<std::size_t>(info.channels), {});
    for (sf_count_t i = 0; i < info.frames; ++i) {
        for (int c = 0; c < info.channels; ++c) {
            // With two channels, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
            audio.channels[static_cast<std::size_t>(c)].push_back(
                interleaved[static_cast<std::size_t>(i * info.channels + c)]);
        }
    }
    return audio;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, whitespace included; a file that does
    // not open gives an empty vector.
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace host_test
