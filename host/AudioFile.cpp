/*
 * Moves audio between files and memory through libsndfile and controls when a written file appears
 * under its own name. A reader fills one buffer per channel in chunks, measuring each chunk before
 * publishing how far it got; after Start this runs on a second thread, and Finish must come before
 * the whole result is used. A writer interleaves chunks into the descriptor of a PendingFile and
 * reports the bytes, by which that file paces its background syncs. Output goes in the order
 * Write, Close on the writer, then Commit on the pending file, which must outlive the writer.
 */
#include "AudioFile.h"

#include <filesystem>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "HostError.h"

namespace dorvant_host {

namespace {

// Frames per read and per write: a few hundred kilobytes, few system calls, and the samples still
// in the cache when they are measured.
constexpr sf_count_t kChunkFrames = 16384;
// Bytes written between two requests to begin the writeback, and between two syncs: the disk
// gets the file as it is written, and the sync before the rename has a megabyte or two left.
constexpr int64_t kWritebackBytes = int64_t{1} << 19;
// Twice the writeback step, so the two alternate: a stereo chunk counts 16384 * 2 * 4 = 131072
// bytes, which gives a writeback request after the fourth chunk and a sync after the eighth.
constexpr int64_t kSyncBytes = int64_t{1} << 20;

std::string Errno()
{
    return std::strerror(errno);
}

// "a.wav" gives ".", "/a.wav" gives "/" and "out/a.wav" gives "out".
std::string Folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Containers whose header gives the exact number of frames, so that buffers can be made for it
// before the samples are read.
bool KnowsItsLength(const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_CAF:
    case SF_FORMAT_AU:
        // SF_COUNT_MAX stands for an unknown length, and no buffer could be made for it.
        return info.seekable && info.frames > 0 && info.frames < SF_COUNT_MAX;
    default:
        return false;
    }
}

} // namespace

void LevelMeter::Reset(int nChannels)
{
    const std::size_t n = static_cast<std::size_t>(std::max(nChannels, 0));
    mPeak.assign(n, 0.0);
    mSum.assign(n, 0.0);
    mSamples = 0;
}

// c must be below the channel count given to Reset, as nothing checks it here. mSamples counts all
// channels together: two channels of 100 frames add 200.
void LevelMeter::Add(int c, const float* samples, int64_t frames)
{
    double peak = mPeak[static_cast<std::size_t>(c)];
    double sum = mSum[static_cast<std::size_t>(c)];
    for (int64_t i = 0; i < frames; ++i) {
        const double x = static_cast<double>(samples[i]);
        peak = std::max(peak, std::fabs(x));
        sum += x * x;
    }
    mPeak[static_cast<std::size_t>(c)] = peak;
    mSum[static_cast<std::size_t>(c)] = sum;
    mSamples += frames;
}

double LevelMeter::Peak() const
{
    double peak = 0.0;
    for (double p : mPeak) {
        peak = std::max(peak, p);
    }
    return peak;
}

double LevelMeter::Rms() const
{
    double sum = 0.0;
    for (double s : mSum) {
        sum += s;
    }
    // One mean over all channels, not an average of channel levels: 100 frames of 1.0 on the left
    // and silence on the right give sqrt(100 / 200) = 0.707. With nothing measured the result is
    // 0.
    return mSamples > 0 ? std::sqrt(sum / static_cast<double>(mSamples)) : 0.0;
}

AudioFileReader::AudioFileReader(const std::string& path) : mPath(path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        throw HostError("cannot read " + path + ": " + Errno());
    }
    if (!S_ISREG(st.st_mode)) {
        throw HostError("cannot read " + path + ": not a regular file");
    }
    mFile = sf_open(path.c_str(), SFM_READ, &mInfo);
    if (mFile == nullptr) {
        throw HostError("cannot read " + path + ": " + sf_strerror(nullptr));
    }
    if (mInfo.channels <= 0 || mInfo.samplerate <= 0) {
        // The destructor does not run when a constructor throws, so the handle is closed by hand.
        sf_close(mFile);
        throw HostError("cannot read " + path + ": no channels or no sample rate");
    }
    mAudio.sampleRate = mInfo.samplerate;
    mAudio.format = mInfo.format;
    mAudio.channels.assign(static_cast<std::size_t>(mInfo.channels), {});
    mLevel.Reset(mInfo.channels);
}

AudioFileReader::~AudioFileReader()
{
    // The flag is looked at between chunks, so the join waits for the chunk in hand. The file
    // closes after the join because the thread reads from mFile.
    mStop.store(true, std::memory_order_relaxed);
    if (mThread.joinable()) {
        mThread.join();
    }
    sf_close(mFile);
}

void AudioFileReader::ReadAll()
{
    // The header's count is just a hint here: the unbounded read lets the vectors grow if more
    // frames come.
    if (mInfo.frames > 0 && mInfo.frames < SF_COUNT_MAX) {
        for (auto& ch : mAudio.channels) {
            ch.reserve(static_cast<std::size_t>(mInfo.frames));
        }
    }
    Read(false);
    mCapacity = mAudio.Frames();
    if (!mError.empty()) {
        throw HostError(mError);
    }
}

void AudioFileReader::Start()
{
    // Such a file is complete when Start returns, and a read error is thrown from here rather than
    // from Finish.
    if (!KnowsItsLength(mInfo)) {
        ReadAll();
        return;
    }
    mCapacity = mInfo.frames;
    // Reserved before the thread starts, so Buffer gives the final address while the vectors are
    // still empty.
    for (auto& ch : mAudio.channels) {
        ch.reserve(static_cast<std::size_t>(mCapacity));
        PreferHugePages(ch.data(), static_cast<std::size_t>(mCapacity) * sizeof(float));
    }
    mThread = std::thread([this] { Read(true); });
}

void AudioFileReader::Finish()
{
    // The join also makes the thread's error, samples and level visible to the caller.
    if (mThread.joinable()) {
        mThread.join();
    }
    if (!mError.empty()) {
        throw HostError(mError);
    }
}

// Reads until the end of the file, or of the buffers when bounded (their size never grows past
// their capacity then, so the frames already published stay where they are).
void AudioFileReader::Read(bool bounded)
{
    const std::size_t nch = mAudio.channels.size();
    std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames) * nch);
    std::vector<float*> dst(nch);
    int64_t got = 0;
    while (!mStop.load(std::memory_order_relaxed)) {
        // With a capacity of 40000 the bounded reads ask for 16384, 16384 and 7232 frames, then
        // for 0, which ends the loop.
        const sf_count_t want = bounded ? std::min<sf_count_t>(kChunkFrames, mCapacity - got) : kChunkFrames;
        if (want <= 0) {
            break;
        }
        const sf_count_t n = sf_readf_float(mFile, interleaved.data(), want);
        // The end of the file and a failure both stop here; sf_error after the loop tells them
        // apart.
        if (n <= 0) {
            break;
        }
        for (std::size_t c = 0; c < nch; ++c) {
            auto& ch = mAudio.channels[c];
            // When bounded, this stays within the reserve and leaves alone the frames before got,
            // which a render may already be replacing. When unbounded it may move the buffer, so
            // dst is taken afterwards.
            ch.resize(static_cast<std::size_t>(got + n));
            dst[c] = ch.data() + got;
        }
        const float* src = interleaved.data();
        if (nch == 2) {
            float* l = dst[0];
            float* r = dst[1];
            for (sf_count_t i = 0; i < n; ++i) {
                l[i] = src[2 * i];
                r[i] = src[2 * i + 1];
            }
        } else {
            for (std::size_t c = 0; c < nch; ++c) {
                float* d = dst[c];
                for (sf_count_t i = 0; i < n; ++i) {
                    // With 3 channels, frame 2 of channel 1 is sample 2 * 3 + 1 = 7.
                    d[i] = src[static_cast<std::size_t>(i) * nch + c];
                }
            }
        }
        // Measured before they are published: a render may replace them with its output then.
        for (std::size_t c = 0; c < nch; ++c) {
            mLevel.Add(static_cast<int>(c), dst[c], n);
        }
        got += n;
        mProgress.Publish(got);
    }
    if (sf_error(mFile) != SF_ERR_NO_ERROR) {
        mError = "cannot read " + mPath + ": " + sf_strerror(mFile);
    }
    // Reached after the end, an error or a stop alike, so completion alone does not mean that all
    // frames arrived.
    mProgress.Complete();
}

AudioData ReadAudioFile(const std::string& path)
{
    AudioFileReader reader(path);
    reader.ReadAll();
    // Data returns a reference into the reader, so without the move the samples would be copied.
    return std::move(reader.Data());
}

PendingFile::PendingFile(const std::string& target) : mTarget(target)
{
    // In the target's own folder, because rename cannot cross file systems. "out/a.wav" gives
    // "out/.a.wav.tmp-XXXXXX"; mkstemp replaces the X's in place, hence the writable copy with its
    // terminating null.
    std::string tmpl = Folder(target) + "/." + Name(target) + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    mFd = mkstemp(name.data());
    if (mFd < 0) {
        throw HostError("cannot write " + target + ": " + Errno());
    }
    mTemp = name.data();
    // mkstemp makes the file private; give it the mode any new file would get.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so the old one goes straight back. A mask of 022
    // gives mode 0644.
    umask(mask);
    fchmod(mFd, 0666 & ~mask);
}

PendingFile::~PendingFile()
{
    // Comes first because the number of a closed descriptor can go to another file, which the
    // thread would then sync.
    StopSyncing();
    if (mFd >= 0) {
        close(mFd);
    }
    if (!mCommitted) {
        unlink(mTemp.c_str());
    }
}

void PendingFile::Write(const void* data, std::size_t bytes)
{
    const std::size_t total = bytes;
    const char* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked or be interrupted before it takes any; the loop
    // carries on from where it stopped.
    while (bytes > 0) {
        const ssize_t n = ::write(mFd, p, bytes);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw HostError("cannot write " + mTarget + ": " + Errno());
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    Wrote(total);
}

void PendingFile::Wrote(std::size_t bytes)
{
    // A failed background sync is thrown here, on the writing thread. The acquire pairs with the
    // release in SyncThread, so mSyncError is complete when it is read.
    if (mSyncFailed.load(std::memory_order_acquire)) {
        throw HostError(mSyncError);
    }
    mWritten += static_cast<int64_t>(bytes);
    if (mWritten - mSyncAt >= kSyncBytes) {
        mSyncAt = mWritten;
        mWritebackAt = mWritten;
        // Started at the first full sync step, so a file shorter than that never has a thread.
        if (!mSyncer.joinable()) {
            mSyncer = std::thread([this] { SyncThread(); });
        }
        mSyncWanted.store(mWritten, std::memory_order_release);
        mSyncSignal.Notify();
    } else if (mWritten - mWritebackAt >= kWritebackBytes) {
        // Advice: a failure to write shows in a sync all the same.
        mWritebackAt = mWritten;
        // Offset 0 and length 0 cover the whole file; the call begins the writeback without
        // waiting for it to complete.
        sync_file_range(mFd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

void PendingFile::SyncThread()
{
    int64_t synced = 0;
    for (;;) {
        // Taken before the request and the stop flag are read: the other way round, a notification
        // between the two would count as seen and the thread would sleep through it until the
        // timeout.
        const uint32_t seen = mSyncSignal.Seen();
        const int64_t wanted = mSyncWanted.load(std::memory_order_acquire);
        if (wanted > synced) {
            if (fdatasync(mFd) != 0) {
                mSyncError = "cannot write " + mTarget + ": " + Errno();
                mSyncFailed.store(true, std::memory_order_release);
                return;
            }
            // Only the value read before the sync counts, as later bytes may have missed it.
            // Requests made meanwhile merge: if the wanted count has gone from 1 to 3 MiB, one
            // more sync serves them.
            synced = wanted;
        } else if (mStopSync.load(std::memory_order_acquire)) {
            // Reached only with no request pending, so the last one is still synced before the
            // thread leaves.
            return;
        } else {
            mSyncSignal.Wait(seen, std::chrono::milliseconds(100));
        }
    }
}

void PendingFile::StopSyncing()
{
    if (mSyncer.joinable()) {
        mStopSync.store(true, std::memory_order_release);
        mSyncSignal.Notify();
        mSyncer.join();
    }
}

void PendingFile::Finish()
{
    if (mFd < 0) {
        return;
    }
    // A sync under way overlaps this one; the thread must be gone before the descriptor closes.
    const int synced = fsync(mFd);
    // Kept now, because stopping the thread can change errno.
    const std::string error = Errno();
    StopSyncing();
    if (synced != 0) {
        throw HostError("cannot write " + mTarget + ": " + error);
    }
    if (mSyncFailed.load(std::memory_order_acquire)) {
        throw HostError(mSyncError);
    }
    const int fd = mFd;
    // Cleared before the close, since Linux frees the descriptor even when close reports an error
    // and the destructor must not close it again.
    mFd = -1;
    if (close(fd) != 0) {
        throw HostError("cannot write " + mTarget + ": " + Errno());
    }
}

void PendingFile::Commit()
{
    Finish();
    // rename replaces an existing target in one step. mCommitted is set only after it succeeds, so
    // after a failure the destructor removes the temporary file.
    if (rename(mTemp.c_str(), mTarget.c_str()) != 0) {
        throw HostError("cannot write " + mTarget + ": " + Errno());
    }
    mCommitted = true;
}

AudioFileWriter::AudioFileWriter(PendingFile& file, int format, int nChannels, int sampleRate) : mFile(file)
{
    mInfo.samplerate = sampleRate;
    mInfo.channels = nChannels;
    mInfo.format = format;
    if (!sf_format_check(&mInfo)) {
        throw HostError("cannot write " + file.Target() + ": libsndfile cannot write " + FormatName(format) +
                        " with " + std::to_string(nChannels) + " channel(s) at " + std::to_string(sampleRate) +
                        " Hz");
    }
    Open();
    mLevel.Reset(nChannels);
    mInterleaved.resize(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(nChannels));
}

AudioFileWriter::~AudioFileWriter()
{
    if (mOut != nullptr) {
        sf_close(mOut);
    }
}

void AudioFileWriter::Open()
{
    // libsndfile may alter the structure it is given, so mInfo keeps the request for a later
    // Restart. SF_FALSE leaves the descriptor open and owned by the PendingFile after sf_close.
    SF_INFO info = mInfo;
    mOut = sf_open_fd(mFile.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (mOut == nullptr) {
        throw HostError("cannot write " + mFile.Target() + ": " + sf_strerror(nullptr));
    }
    sf_command(mOut, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

void AudioFileWriter::Write(const float* const* channels, int64_t frames)
{
    const std::size_t nch = static_cast<std::size_t>(mInfo.channels);
    for (int64_t start = 0; start < frames; start += kChunkFrames) {
        const int64_t n = std::min<int64_t>(kChunkFrames, frames - start);
        float* dst = mInterleaved.data();
        if (nch == 2) {
            const float* l = channels[0] + start;
            const float* r = channels[1] + start;
            for (int64_t i = 0; i < n; ++i) {
                dst[2 * i] = l[i];
                dst[2 * i + 1] = r[i];
            }
        } else {
            for (std::size_t c = 0; c < nch; ++c) {
                const float* src = channels[c] + start;
                for (int64_t i = 0; i < n; ++i) {
                    dst[static_cast<std::size_t>(i) * nch + c] = src[i];
                }
            }
        }
        if (sf_writef_float(mOut, dst, n) != n) {
            throw HostError("cannot write " + mFile.Target() + ": " + sf_strerror(mOut));
        }
        for (std::size_t c = 0; c < nch; ++c) {
            // Measured on the caller's samples before clipping, so the peak can exceed 1 where the
            // file holds clipped values.
            mLevel.Add(static_cast<int>(c), channels[c] + start, n);
        }
        mFrames += n;
        // As many bytes as the file takes give or take its encoding: what matters is how often.
        mFile.Wrote(static_cast<std::size_t>(n) * nch * sizeof(float));
    }
}

void AudioFileWriter::Restart()
{
    SNDFILE* old = mOut;
    // Cleared first, so the destructor does not close the handle twice if a later step throws.
    mOut = nullptr;
    sf_close(old);
    // sf_close may still write to the file, so it is emptied afterwards. ftruncate does not move
    // the write position; without the lseek the new audio would follow a gap of zeros.
    if (ftruncate(mFile.Descriptor(), 0) != 0 || lseek(mFile.Descriptor(), 0, SEEK_SET) != 0) {
        throw HostError("cannot write " + mFile.Target() + ": " + Errno());
    }
    Open();
    mLevel.Reset(mInfo.channels);
    mFrames = 0;
}

void AudioFileWriter::Close()
{
    // Read before sf_close frees the handle. The close completes the header, so its result counts
    // as well.
    const int err = sf_error(mOut);
    SNDFILE* raw = mOut;
    mOut = nullptr;
    if (sf_close(raw) != 0 || err != SF_ERR_NO_ERROR) {
        throw HostError("cannot write " + mFile.Target() + ": " + sf_error_number(err));
    }
}

void WriteAudioFile(PendingFile& file, const AudioData& audio)
{
    AudioFileWriter writer(file, audio.format, audio.NChannels(), audio.sampleRate);
    std::vector<const float*> channels;
    for (const auto& ch : audio.channels) {
        // Every channel must be at least as long as the first, whose size gives the frame count.
        channels.push_back(ch.data());
    }
    writer.Write(channels.data(), audio.Frames());
    writer.Close();
}

std::string FormatName(int format)
{
    // The lookup needs no open file, and it names a container or an encoding, not both at once,
    // hence two queries. An encoding without a name is left out of the text.
    SF_FORMAT_INFO major{};
    major.format = format & SF_FORMAT_TYPEMASK;
    SF_FORMAT_INFO sub{};
    sub.format = format & SF_FORMAT_SUBMASK;
    std::string text = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof(major)) == 0 && major.name
                           ? major.name
                           : "unknown container";
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &sub, sizeof(sub)) == 0 && sub.name) {
        text += ", ";
        text += sub.name;
    }
    return text;
}

namespace {

// Two paths name one file: the same file where both exist, else the same normalised path.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // equivalent compares the files themselves, so hard and symbolic links to one file match.
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
        return std::filesystem::equivalent(a, b, ec);
    }
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

} // namespace

void RefuseSharedFiles(const std::vector<FileRole>& written, const std::vector<FileRole>& read)
{
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i].path.empty()) {
            continue;
        }
        for (const FileRole& r : read) {
            if (!r.path.empty() && SameFile(written[i].path, r.path)) {
                throw HostError(written[i].role + " " + written[i].path + " is also the " + r.role +
                                "; choose another file", HostError::kUsage);
            }
        }
        // Starting at i + 1 checks each pair once and no file against itself: three files give
        // 0-1, 0-2 and 1-2.
        for (std::size_t j = i + 1; j < written.size(); ++j) {
            if (!written[j].path.empty() && SameFile(written[i].path, written[j].path)) {
                throw HostError(written[i].role + " and " + written[j].role + " are one file, " +
                                written[i].path + "; choose two", HostError::kUsage);
            }
        }
    }
}

} // namespace dorvant_host
