#include "AudioFile.h"

#include <filesystem>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "HostError.h"

namespace dorvant_host {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

constexpr sf_count_t kChunkFrames = 4096;

std::string Errno()
{
    return std::strerror(errno);
}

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

} // namespace

AudioData ReadAudioFile(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        throw HostError("cannot read " + path + ": " + Errno());
    }
    if (!S_ISREG(st.st_mode)) {
        throw HostError("cannot read " + path + ": not a regular file");
    }
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        throw HostError("cannot read " + path + ": " + sf_strerror(nullptr));
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        throw HostError("cannot read " + path + ": no channels or no sample rate");
    }

    AudioData audio;
    audio.sampleRate = info.samplerate;
    audio.format = info.format;
    audio.channels.assign(static_cast<std::size_t>(info.channels), {});
    const std::size_t nch = static_cast<std::size_t>(info.channels);
    if (info.frames > 0) {
        for (auto& ch : audio.channels) {
            ch.reserve(static_cast<std::size_t>(info.frames));
        }
    }
    // Some formats cannot tell their length ahead; read until the end.
    std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames) * nch);
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), kChunkFrames);
        if (got <= 0) {
            break;
        }
        for (std::size_t c = 0; c < nch; ++c) {
            auto& ch = audio.channels[c];
            for (sf_count_t i = 0; i < got; ++i) {
                ch.push_back(interleaved[static_cast<std::size_t>(i) * nch + c]);
            }
        }
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        throw HostError("cannot read " + path + ": " + sf_strerror(file.get()));
    }
    return audio;
}

PendingFile::PendingFile(const std::string& target) : mTarget(target)
{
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
    umask(mask);
    fchmod(mFd, 0666 & ~mask);
}

PendingFile::~PendingFile()
{
    if (mFd >= 0) {
        close(mFd);
    }
    if (!mCommitted) {
        unlink(mTemp.c_str());
    }
}

void PendingFile::Write(const void* data, std::size_t bytes)
{
    const char* p = static_cast<const char*>(data);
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
}

void PendingFile::Finish()
{
    if (mFd < 0) {
        return;
    }
    if (fsync(mFd) != 0) {
        throw HostError("cannot write " + mTarget + ": " + Errno());
    }
    const int fd = mFd;
    mFd = -1;
    if (close(fd) != 0) {
        throw HostError("cannot write " + mTarget + ": " + Errno());
    }
}

void PendingFile::Commit()
{
    Finish();
    if (rename(mTemp.c_str(), mTarget.c_str()) != 0) {
        throw HostError("cannot write " + mTarget + ": " + Errno());
    }
    mCommitted = true;
}

void WriteAudioFile(PendingFile& file, const AudioData& audio)
{
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = audio.NChannels();
    info.format = audio.format;
    if (!sf_format_check(&info)) {
        throw HostError("cannot write " + file.Target() + ": libsndfile cannot write " + FormatName(audio.format) +
                        " with " + std::to_string(info.channels) + " channel(s) at " +
                        std::to_string(info.samplerate) + " Hz");
    }
    SndfilePtr out(sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE));
    if (!out) {
        throw HostError("cannot write " + file.Target() + ": " + sf_strerror(nullptr));
    }
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const std::size_t nch = static_cast<std::size_t>(audio.NChannels());
    const int64_t frames = audio.Frames();
    std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames) * nch);
    for (int64_t start = 0; start < frames; start += kChunkFrames) {
        const int64_t n = std::min<int64_t>(kChunkFrames, frames - start);
        for (int64_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < nch; ++c) {
                interleaved[static_cast<std::size_t>(i) * nch + c] =
                    audio.channels[c][static_cast<std::size_t>(start + i)];
            }
        }
        if (sf_writef_float(out.get(), interleaved.data(), n) != n) {
            throw HostError("cannot write " + file.Target() + ": " + sf_strerror(out.get()));
        }
    }
    sf_write_sync(out.get());
    const int err = sf_error(out.get());
    SNDFILE* raw = out.release();
    if (sf_close(raw) != 0 || err != SF_ERR_NO_ERROR) {
        throw HostError("cannot write " + file.Target() + ": " + sf_error_number(err));
    }
}

std::string FormatName(int format)
{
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
        for (std::size_t j = i + 1; j < written.size(); ++j) {
            if (!written[j].path.empty() && SameFile(written[i].path, written[j].path)) {
                throw HostError(written[i].role + " and " + written[j].role + " are one file, " +
                                written[i].path + "; choose two", HostError::kUsage);
            }
        }
    }
}

} // namespace dorvant_host
