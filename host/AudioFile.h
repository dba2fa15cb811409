#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dorvant_host {

// A whole audio file in memory, one float vector per channel (full scale ±1).
struct AudioData {
    int sampleRate = 0;
    int format = 0;  // the file's libsndfile format (container and encoding)
    std::vector<std::vector<float>> channels;

    int NChannels() const { return static_cast<int>(channels.size()); }
    int64_t Frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// Reads any file libsndfile reads. Throws HostError naming the file and the reason.
AudioData ReadAudioFile(const std::string& path);

// A file written beside its target under a temporary name and moved onto the target only by
// Commit, so the target is either untouched or complete. Dropping it uncommitted removes the
// temporary file.
class PendingFile {
public:
    explicit PendingFile(const std::string& target);  // throws HostError when it cannot be created
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int Descriptor() const { return mFd; }
    const std::string& Target() const { return mTarget; }
    void Write(const void* data, std::size_t bytes);  // throws HostError
    // Flushes to disk and closes, so that what remains for Commit is the rename; throws HostError.
    void Finish();
    // Finishes if that has not happened, then renames onto the target; throws HostError.
    void Commit();

private:
    std::string mTarget;
    std::string mTemp;
    int mFd = -1;
    bool mCommitted = false;
};

// Refuses (HostError) a file to be written that is one of the files read, or that another file to be
// written names too: one run must never overwrite its own input or write two results into one file.
// Each entry is a role for the message and a path; empty paths are skipped.
struct FileRole {
    std::string role;
    std::string path;
};
void RefuseSharedFiles(const std::vector<FileRole>& written, const std::vector<FileRole>& read);

// Writes audio in the given libsndfile format into a pending file (not committed). Samples
// outside ±1 are clipped in integer encodings. Throws HostError.
void WriteAudioFile(PendingFile& file, const AudioData& audio);

// A short description of a libsndfile format ("WAV, 24-bit PCM").
std::string FormatName(int format);

} // namespace dorvant_host
