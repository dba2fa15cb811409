#pragma once

#include <sndfile.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Streaming.h"

namespace dorvant_host {

// A whole audio file in memory, one float vector per channel (full scale ±1).
struct AudioData {
    int sampleRate = 0;
    int format = 0;  // the file's libsndfile format (container and encoding)
    std::vector<std::vector<float>> channels;

    int NChannels() const { return static_cast<int>(channels.size()); }
    int64_t Frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// The peak and the RMS level over every sample of every channel, taken as the samples go by.
class LevelMeter {
public:
    explicit LevelMeter(int nChannels = 0) { Reset(nChannels); }
    void Reset(int nChannels);
    // frames of channel c, in the order of the file.
    void Add(int c, const float* samples, int64_t frames);
    double Peak() const;
    double Rms() const;

private:
    std::vector<double> mPeak;
    std::vector<double> mSum;  // of squares, one per channel
    int64_t mSamples = 0;
};

// Reads any file libsndfile reads. Throws HostError naming the file and the reason.
AudioData ReadAudioFile(const std::string& path);

// An audio file read into memory, either whole on the calling thread or on a thread of its own
// into buffers made for the length its header gives, so that a render can begin with the first
// frames while the rest is still being read. The level of what was read is measured on the way.
class AudioFileReader {
public:
    // Opens the file and reads its header; throws HostError naming the file and the reason.
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader();  // stops a read under way
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int SampleRate() const { return mInfo.samplerate; }
    int NChannels() const { return mInfo.channels; }
    int Format() const { return mInfo.format; }

    // Reads the whole file on this thread.
    void ReadAll();
    // Starts reading on a thread of its own. A file whose length is not known ahead, or not
    // exactly, is read whole on this thread first.
    void Start();
    // How far the read has come; after Start.
    const FrameProgress& Progress() const { return mProgress; }
    // Frames the channel buffers hold room for, and channel c's buffer; after Start. Frames are
    // measured before they are published, and the reader never touches them again: a render may
    // put its output in their place.
    int64_t Capacity() const { return mCapacity; }
    float* Buffer(int c) { return mAudio.channels[static_cast<std::size_t>(c)].data(); }
    // Waits for the read to end; throws HostError if it failed. Data (the frames read, or what a
    // render put in their place) and Level (of the frames read) are then complete.
    void Finish();
    AudioData& Data() { return mAudio; }
    const LevelMeter& Level() const { return mLevel; }

private:
    void Read(bool bounded);

    std::string mPath;
    SNDFILE* mFile = nullptr;
    SF_INFO mInfo{};
    AudioData mAudio;
    LevelMeter mLevel;
    int64_t mCapacity = 0;
    FrameProgress mProgress;
    std::atomic<bool> mStop{false};
    std::string mError;  // written by the reading thread before it completes the progress
    std::thread mThread;
};

// A file written beside its target under a temporary name and moved onto the target only by
// Commit, so the target is either untouched or complete. Dropping it uncommitted removes the
// temporary file. While it is written, a thread of its own makes each few megabytes durable, so
// that the sync before the rename has little left to wait for.
class PendingFile {
public:
    explicit PendingFile(const std::string& target);  // throws HostError when it cannot be created
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int Descriptor() const { return mFd; }
    const std::string& Target() const { return mTarget; }
    void Write(const void* data, std::size_t bytes);  // throws HostError
    // Counts bytes written through Descriptor by someone else (a libsndfile writer), for the
    // writeback and the syncs on the way. From one thread at a time.
    void Wrote(std::size_t bytes);
    // Flushes to disk and closes, so that what remains for Commit is the rename; throws HostError.
    void Finish();
    // Finishes if that has not happened, then renames onto the target; throws HostError.
    void Commit();

private:
    void SyncThread();
    void StopSyncing();

    std::string mTarget;
    std::string mTemp;
    int mFd = -1;
    bool mCommitted = false;
    int64_t mWritten = 0;
    int64_t mWritebackAt = 0;  // mWritten at the last writeback request
    int64_t mSyncAt = 0;       // at the last sync request
    std::atomic<int64_t> mSyncWanted{0};
    std::atomic<bool> mStopSync{false};
    WakeSignal mSyncSignal;
    std::atomic<bool> mSyncFailed{false};
    std::string mSyncError;  // written by the sync thread before mSyncFailed
    std::thread mSyncer;
};

// Writes audio in a libsndfile format into a pending file (not committed) as it comes, starting the
// writeback to disk on the way. Samples outside ±1 are clipped in integer encodings. The level of
// what was written is measured on the way.
class AudioFileWriter {
public:
    // Throws HostError when the format cannot hold such audio or the file cannot be opened.
    AudioFileWriter(PendingFile& file, int format, int nChannels, int sampleRate);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Appends frames, one pointer per channel; throws HostError.
    void Write(const float* const* channels, int64_t frames);
    // Drops everything written, to write the audio again from its start; throws HostError.
    void Restart();
    // Completes the file (its header) without committing it; throws HostError.
    void Close();
    int64_t Frames() const { return mFrames; }
    const LevelMeter& Level() const { return mLevel; }

private:
    void Open();

    PendingFile& mFile;
    SF_INFO mInfo{};
    SNDFILE* mOut = nullptr;
    LevelMeter mLevel;
    int64_t mFrames = 0;
    std::vector<float> mInterleaved;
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
