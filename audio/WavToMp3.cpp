#include "audio/WavToMp3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "files/PosixFiles.h"

namespace {

// What lame_encode_buffer_int returns when it cannot allocate its buffers.
constexpr int kEncoderOutOfMemory = -2;
constexpr int kMp3BufferBytes = 16384;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct LameCloser {
    void operator()(lame_global_flags* gfp) const { lame_close(gfp); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

bool WriteAll(FILE* file, const unsigned char* bytes, int size) {
    return size <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
}

// True when path names the very file that is open as file (same path, a
// link to it): an MP3 there would destroy the WAV being read.
bool IsSameFile(FILE* file, const std::string& path) {
    struct stat opened {}, named {};
    return fstat(fileno(file), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// LAME fills tables shared by all its encoders when one is created and when
// its parameters are set (the log table once, the quantizer tables again on
// every set-up, with the same values). Set-ups therefore run one at a time;
// the encoding itself only reads those tables and runs in parallel.
std::mutex& LameSetupMutex() {
    static std::mutex mutex;
    return mutex;
}

// LAME does not check every allocation of its set-up: one that fails ends
// the program inside lame_init or lame_init_params. The set-up therefore
// starts only when this much memory can be had at that moment, ten times
// the 400 KiB it takes.
constexpr size_t kEncoderSetupRoom = 4 << 20;

// LAME's own messages ("can't allocate ...") would land among the program's
// lines on stderr; every failure comes back to us as a result.
void Quiet(const char*, va_list) {}

// Tells the encoder the input's channels, rate and sample count.
bool DescribeInput(lame_global_flags* gfp, const WavFormat& format, Reason& why) {
    if (lame_set_num_channels(gfp, format.channels) < 0) {
        why = Reason::Numbers(ReasonCode::UnusableChannels, format.channels);
        return false;
    }
    if (lame_set_in_samplerate(gfp, static_cast<int>(format.sampleRate)) < 0 ||
        lame_set_num_samples(gfp, WavFrameCount(format)) < 0) {
        why = Reason::Numbers(ReasonCode::EncoderRefusesFormat, format.sampleRate);
        return false;
    }
    return true;
}


struct TemporaryFile {
    std::string path;
    FILE* file = nullptr;
    ~TemporaryFile() {
        if (file) std::fclose(file);
        if (!path.empty()) DiscardTemporary(path);
    }
};

// Encodes from the open WAV file; on failure why says what went wrong.
bool Encode(FILE* wav, const std::string& mp3Path, Mp3Target mode, uint32_t* frameCount, uint32_t* sampleRate,
            FileState* stamp, Reason& why) {
    LamePtr gfp;
    WavFormat format;
    {
        std::lock_guard<std::mutex> lock(LameSetupMutex());
        if (!MemoryRoomFor(kEncoderSetupRoom)) {
            why = ReasonCode::OutOfMemory;
            return false;
        }
        gfp.reset(lame_init());
        if (!gfp) {
            why = ReasonCode::OutOfMemory;  // all it can fail for
            return false;
        }
        lame_set_errorf(gfp.get(), Quiet);
        lame_set_debugf(gfp.get(), Quiet);
        lame_set_msgf(gfp.get(), Quiet);
        if (!ReadWavHeader(wav, format, &why) || !DescribeInput(gfp.get(), format, why)) return false;
        const int setUp = lame_init_params(gfp.get());
        if (setUp == LAME_NOMEM) {
            why = ReasonCode::OutOfMemory;
            return false;
        }
        if (setUp < 0) {
            why = Reason::Numbers(ReasonCode::EncoderRefusesFormat, format.sampleRate);
            return false;
        }
    }
    if (IsSameFile(wav, mp3Path)) {
        why = ReasonCode::Mp3IsTheWav;
        return false;
    }

    // What stands at the target decides whether it may be replaced.
    struct stat existing {};
    const bool exists = lstat(mp3Path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        why = Reason::System(ReasonCode::CannotWrite, errno);
        return false;
    }
    if (exists && mode == Mp3Target::KeepExisting) {
        why = ReasonCode::Mp3NameTaken;
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        why = ReasonCode::Mp3NameNotAFile;
        return false;
    }

    TemporaryFile temporary;
    int error = 0;
    const int fd = CreateTemporaryBeside(mp3Path, temporary.path, &error);
    if (fd < 0) {
        temporary.path.clear();
        why = Reason::System(ReasonCode::CannotWrite, error);
        return false;
    }
    temporary.file = fdopen(fd, "wb");
    if (!temporary.file) {
        why = Reason::System(ReasonCode::CannotWrite, errno);
        close(fd);
        return false;
    }
    // A replaced file keeps its permissions.
    if (exists) fchmod(fd, existing.st_mode & 07777);

    const int framesPerBlock = std::clamp(lame_get_framesize(gfp.get()), 1, kMaxFramesPerBlock);
    int left[kMaxFramesPerBlock];
    int right[kMaxFramesPerBlock];
    unsigned char mp3Buffer[kMp3BufferBytes];
    uint32_t total = 0;
    for (;;) {
        const int frames = ReadWavBlock(wav, left, right, framesPerBlock, format);
        if (frames < 0) {
            why = Reason::System(ReasonCode::CannotReadWav, errno);
            return false;
        }
        if (frames == 0) break;
        const int bytes = lame_encode_buffer_int(gfp.get(), left, right, frames, mp3Buffer, kMp3BufferBytes);
        if (bytes < 0) {
            why = bytes == kEncoderOutOfMemory ? Reason(ReasonCode::OutOfMemory)
                                               : Reason::Numbers(ReasonCode::EncoderFailed, bytes);
            return false;
        }
        if (!WriteAll(temporary.file, mp3Buffer, bytes)) {
            why = Reason::System(ReasonCode::CannotWrite, errno);
            return false;
        }
        // The encoder may hold samples back (0 bytes); they still count.
        total += static_cast<uint32_t>(frames);
    }
    const int bytes = lame_encode_flush(gfp.get(), mp3Buffer, kMp3BufferBytes);
    if (bytes < 0) {
        why = Reason::Numbers(ReasonCode::EncoderFailed, bytes);
        return false;
    }
    if (!WriteAll(temporary.file, mp3Buffer, bytes) || std::fflush(temporary.file) != 0) {
        why = Reason::System(ReasonCode::CannotWrite, errno);
        return false;
    }
    const int outRate = lame_get_out_samplerate(gfp.get());

    // A file about to be replaced is only let go once the new one is on the
    // disk. A failed close is a failed write.
    const bool synced = !exists || fsync(fd) == 0;
    FileState written;
    if (!FileStateOf(fd, written)) written = FileState{};  // an empty stamp matches no file
    const int closeResult = std::fclose(temporary.file);
    temporary.file = nullptr;
    if (!synced || closeResult != 0) {
        why = Reason::System(ReasonCode::CannotWrite, errno);
        return false;
    }
    if (!PublishFile(temporary.path, mp3Path, mode == Mp3Target::Replace, &error)) {
        why = error == EEXIST ? Reason(ReasonCode::Mp3NameTaken) : Reason::System(ReasonCode::CannotWrite, error);
        return false;
    }
    temporary.path.clear();
    if (frameCount) *frameCount = total;
    if (sampleRate) *sampleRate = static_cast<uint32_t>(outRate);
    if (stamp) *stamp = written;
    return true;
}

}  // namespace

bool EncodeWavToMp3(const std::string& wavPath, const std::string& mp3Path, uint32_t* frameCount,
                    uint32_t* sampleRate, Reason* reason, Mp3Target target, FileState* stamp) {
    Reason why;
    bool ok = false;
    const int fd = OpenRegularFile(wavPath, &why);
    if (fd >= 0) {
        FilePtr wav(fdopen(fd, "rb"));
        if (!wav) {
            why = Reason::System(ReasonCode::SystemError, errno);
            close(fd);
        } else {
            try {
                ok = Encode(wav.get(), mp3Path, target, frameCount, sampleRate, stamp, why);
            } catch (const std::bad_alloc&) {
                why = ReasonCode::OutOfMemory;  // the temporary file went with the stack
            }
        }
    }
    if (!ok && reason) *reason = why;
    return ok;
}
