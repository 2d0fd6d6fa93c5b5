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

#include "audio/FlacDecoder.h"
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

// What the encoder reads: a WAV file through the program's WAV reader, or a
// FLAC file (one the program wrote instead of a WAV file) through libFLAC.
class PcmInput {
public:
    virtual ~PcmInput() = default;
    // Reads the header; false with why.
    virtual bool Start(Reason& why) = 0;
    virtual uint16_t Channels() const = 0;
    virtual uint32_t SampleRate() const = 0;
    virtual uint32_t Frames() const = 0;
    // Up to frames sample frames, widened to full-scale 32-bit samples and
    // de-interleaved (mono: right is zeroed); 0 at the end, -1 when the file
    // cannot be read (why says so).
    virtual int ReadBlock(int* left, int* right, int frames, Reason& why) = 0;
    // Whether path names the file being read.
    virtual bool IsFile(const std::string& path) const = 0;
};

class WavInput : public PcmInput {
public:
    explicit WavInput(FILE* file) : file_(file) {}
    bool Start(Reason& why) override { return ReadWavHeader(file_, format_, &why); }
    uint16_t Channels() const override { return format_.channels; }
    uint32_t SampleRate() const override { return format_.sampleRate; }
    uint32_t Frames() const override { return WavFrameCount(format_); }
    int ReadBlock(int* left, int* right, int frames, Reason& why) override {
        const int got = ReadWavBlock(file_, left, right, frames, format_);
        if (got < 0) why = Reason::System(ReasonCode::CannotReadWav, errno);
        return got;
    }
    bool IsFile(const std::string& path) const override {
        struct stat opened {}, named {};
        return fstat(fileno(file_), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
               opened.st_ino == named.st_ino;
    }

private:
    FILE* file_;
    WavFormat format_;
};

class FlacInput : public PcmInput {
public:
    explicit FlacInput(std::string path) : path_(std::move(path)) {}
    bool Start(Reason& why) override {
        if (!decoder_.Open(path_, &why)) return false;
        if (decoder_.Channels() < 1 || decoder_.Channels() > 2) {
            why = Reason::Numbers(ReasonCode::UnusableChannels, decoder_.Channels());
            return false;
        }
        samples_.resize(static_cast<size_t>(kMaxFramesPerBlock) * decoder_.Channels());
        return true;
    }
    uint16_t Channels() const override { return decoder_.Channels(); }
    uint32_t SampleRate() const override { return decoder_.SampleRate(); }
    uint32_t Frames() const override {
        return decoder_.FrameCount() < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(decoder_.FrameCount(), UINT32_MAX));
    }
    int ReadBlock(int* left, int* right, int frames, Reason& why) override {
        const long got = decoder_.Read(samples_.data(), std::min(frames, kMaxFramesPerBlock));
        if (got < 0) {
            why = decoder_.Error();
            return -1;
        }
        const bool stereo = decoder_.Channels() == 2;
        for (long i = 0; i < got; ++i) {
            left[i] = samples_[stereo ? 2 * i : i] * 65536;
            right[i] = stereo ? samples_[2 * i + 1] * 65536 : 0;
        }
        return static_cast<int>(got);
    }
    bool IsFile(const std::string& path) const override {
        struct stat read {}, named {};
        return stat(path_.c_str(), &read) == 0 && stat(path.c_str(), &named) == 0 && read.st_dev == named.st_dev &&
               read.st_ino == named.st_ino;
    }

private:
    std::string path_;
    CFlacDecoder decoder_;
    std::vector<int16_t> samples_;
};

// Tells the encoder the input's channels, rate and sample count.
bool DescribeInput(lame_global_flags* gfp, const PcmInput& input, Reason& why) {
    if (lame_set_num_channels(gfp, input.Channels()) < 0) {
        why = Reason::Numbers(ReasonCode::UnusableChannels, input.Channels());
        return false;
    }
    if (lame_set_in_samplerate(gfp, static_cast<int>(input.SampleRate())) < 0 ||
        lame_set_num_samples(gfp, input.Frames()) < 0) {
        why = Reason::Numbers(ReasonCode::EncoderRefusesFormat, input.SampleRate());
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

// What an encoding into a temporary file gave.
struct Encoded {
    uint32_t frames = 0;
    uint32_t sampleRate = 0;
    FileState stamp;  // the temporary file as it was closed
};

// Encodes from the input into a temporary file beside mp3Path, which it
// leaves closed and unpublished in temporary. What stands at mp3Path is
// looked at first: the WAV file itself is refused, and so is anything but a
// regular file when it is to be replaced (a replaced file's permissions go
// to the new one). On failure why says what went wrong.
bool EncodeToTemporary(PcmInput& input, const std::string& mp3Path, Mp3Target mode, TemporaryFile& temporary,
                       Encoded& encoded, Reason& why, std::atomic<uint64_t>* framesRead = nullptr) {
    LamePtr gfp;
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
        if (!input.Start(why) || !DescribeInput(gfp.get(), input, why)) return false;
        const int setUp = lame_init_params(gfp.get());
        if (setUp == LAME_NOMEM) {
            why = ReasonCode::OutOfMemory;
            return false;
        }
        if (setUp < 0) {
            why = Reason::Numbers(ReasonCode::EncoderRefusesFormat, input.SampleRate());
            return false;
        }
    }
    if (input.IsFile(mp3Path)) {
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
    if (exists && mode == Mp3Target::Replace && !S_ISREG(existing.st_mode)) {
        why = ReasonCode::Mp3NameNotAFile;
        return false;
    }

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
    const bool replacing = exists && mode == Mp3Target::Replace;
    if (replacing) fchmod(fd, existing.st_mode & 07777);

    const int framesPerBlock = std::clamp(lame_get_framesize(gfp.get()), 1, kMaxFramesPerBlock);
    int left[kMaxFramesPerBlock];
    int right[kMaxFramesPerBlock];
    unsigned char mp3Buffer[kMp3BufferBytes];
    uint32_t total = 0;
    for (;;) {
        const int frames = input.ReadBlock(left, right, framesPerBlock, why);
        if (frames < 0) return false;
        if (frames == 0) break;
        const int bytes = lame_encode_buffer_int(gfp.get(), left, right, frames, mp3Buffer, kMp3BufferBytes);
        if (bytes < 0) {
            why = bytes == kEncoderOutOfMemory ? Reason(ReasonCode::OutOfMemory) : Reason::Numbers(ReasonCode::EncoderFailed, bytes);
            return false;
        }
        if (!WriteAll(temporary.file, mp3Buffer, bytes)) {
            why = Reason::System(ReasonCode::CannotWrite, errno);
            return false;
        }
        // The encoder may hold samples back (0 bytes); they still count.
        total += static_cast<uint32_t>(frames);
        if (framesRead) framesRead->store(total, std::memory_order_relaxed);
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
    const bool synced = !replacing || fsync(fd) == 0;
    if (!FileStateOf(fd, encoded.stamp)) encoded.stamp = FileState{};  // an empty stamp matches no file
    const int closeResult = std::fclose(temporary.file);
    temporary.file = nullptr;
    if (!synced || closeResult != 0) {
        why = Reason::System(ReasonCode::CannotWrite, errno);
        return false;
    }
    encoded.frames = total;
    encoded.sampleRate = static_cast<uint32_t>(outRate);
    return true;
}

// Runs encode on the samples of the WAV (or FLAC) file at wavPath; out of
// memory is a reason too (the temporary file goes with the stack).
template <typename Encode>
bool WithWavFile(const std::string& wavPath, Reason& why, Encode encode) {
    FilePtr wav(OpenWavFile(wavPath, why));
    if (!wav) return false;
    // A FLAC file (the extraction writes them instead of WAV files when
    // asked) starts with its "fLaC" mark.
    char mark[4] = {};
    const bool flac = std::fread(mark, 1, sizeof mark, wav.get()) == sizeof mark && std::memcmp(mark, "fLaC", 4) == 0;
    try {
        if (flac) {
            wav.reset();
            FlacInput input(wavPath);
            return encode(static_cast<PcmInput&>(input));
        }
        WavInput input(wav.get());
        return encode(static_cast<PcmInput&>(input));
    } catch (const std::bad_alloc&) {
        why = ReasonCode::OutOfMemory;
        return false;
    }
}

}  // namespace

bool EncodeWavToMp3(const std::string& wavPath, const std::string& mp3Path, uint32_t* frameCount,
                    uint32_t* sampleRate, Reason* reason, Mp3Target target, FileState* stamp) {
    Reason why;
    Encoded encoded;
    const bool ok = WithWavFile(wavPath, why, [&](PcmInput& input) {
        TemporaryFile temporary;
        if (!EncodeToTemporary(input, mp3Path, target, temporary, encoded, why)) return false;
        int error = 0;
        if (!PublishFile(temporary.path, mp3Path, target == Mp3Target::Replace, &error)) {
            why = error == EEXIST ? Reason(ReasonCode::Mp3NameTaken) : Reason::System(ReasonCode::CannotWrite, error);
            return false;
        }
        temporary.path.clear();
        return true;
    });
    if (!ok) {
        if (reason) *reason = why;
        return false;
    }
    if (frameCount) *frameCount = encoded.frames;
    if (sampleRate) *sampleRate = encoded.sampleRate;
    if (stamp) *stamp = encoded.stamp;
    return true;
}

std::string Mp3PathOfWav(const std::string& wavPath) { return EncodingPathOfWav(wavPath, ".mp3"); }

WavEncoding EncodeOrRecogniseMp3(const std::string& wavPath, const std::string& mp3Path,
                                 const std::vector<std::string>& standing, bool publish,
                                 std::atomic<uint64_t>* framesRead) {
    WavEncoding result;
    Reason why;
    Encoded encoded;
    const bool done = WithWavFile(wavPath, why, [&](PcmInput& input) {
        TemporaryFile temporary;
        if (!EncodeToTemporary(input, mp3Path, Mp3Target::KeepExistingOrSame, temporary, encoded, why, framesRead))
            return false;
        return PlaceEncoding(
            temporary.path, encoded.stamp, mp3Path, standing, publish,
            [&](int* error) {
                if (!PublishFile(temporary.path, mp3Path, false, error)) return false;
                temporary.path.clear();
                return true;
            },
            ReasonCode::Mp3NameTaken, result, why);
    });
    if (!done) result.kind = WavEncoding::Kind::Failed;
    if (!result.Stands()) {
        result.reason = why;
        result.path.clear();
    } else {
        result.frames = encoded.frames;
        result.sampleRate = encoded.sampleRate;
    }
    return result;
}
