#pragma once

// Runs the real dorvant-host on files in a fresh temporary folder.

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host_test {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    std::vector<std::string> Entries() const;  // file names in it

private:
    std::string mPath;
};

// Runs dorvant-host with args (no shell) in folder cwd.
RunResult RunHost(const std::vector<std::string>& args, const std::string& cwd);

struct Audio {
    int sampleRate = 48000;
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<std::vector<float>> channels;
    int64_t Frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// channels x frames samples from f(channel, frame).
Audio MakeAudio(int nChannels, int frames, int sampleRate, const std::function<float(int, int)>& f);
void WriteAudio(const std::string& path, const Audio& audio);
Audio ReadAudio(const std::string& path);
// The largest magnitude of any sample.
double Peak(const Audio& audio);

void WriteBytes(const std::string& path, const std::vector<char>& bytes);
std::vector<char> ReadBytes(const std::string& path);

} // namespace host_test
