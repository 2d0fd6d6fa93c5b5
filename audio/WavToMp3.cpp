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
#include "files/SameBytes.h"

namespace {

// What lame_encode_buffer_int returns when it cannot allocate its buffers.
constexpr int kEncoderOutOfMemory = -2;
constexpr size_t kRawBufferBytes = kMaxFramesPerBlock * 2 * 4;  // stereo, 32-bit
constexpr int kMp3BufferBytes = 16384;
constexpr uint32_t kPcmFormatBytes = 16;  // format tag to bits per sample
// Sample rates of real recordings: telephone and voice recorders go down to
// a few kHz, studio converters up to 768 kHz.
constexpr uint32_t kLowestSampleRate = 1000;
constexpr uint32_t kHighestSampleRate = 768000;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct LameCloser {
    void operator()(lame_global_flags* gfp) const { lame_close(gfp); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

bool ReadExact(FILE* file, uint8_t* out, size_t size) { return std::fread(out, 1, size, file) == size; }

bool Skip(FILE* file, uint64_t size) { return std::fseek(file, static_cast<long>(size), SEEK_CUR) == 0; }

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t U32(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// One stored sample widened to full scale. 8-bit samples are unsigned
// (128 = silence); the XOR flips the sign bit and fills bits 16 to 22.
template <int Width>
int32_t Widen(const uint8_t* p) {
    uint32_t v;
    if constexpr (Width == 1) {
        v = (static_cast<uint32_t>(p[0]) << 24) ^ 0x807F0000u;
    } else if constexpr (Width == 2) {
        v = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 24);
    } else if constexpr (Width == 3) {
        v = (static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
            (static_cast<uint32_t>(p[2]) << 24);
    } else {
        v = U32(p);
    }
    return static_cast<int32_t>(v);
}

template <int Width>
void Deinterleave(const uint8_t* raw, int frames, int channels, int* left, int* right) {
    if (channels == 2) {
        for (int i = 0; i < frames; ++i, raw += 2 * Width) {
            left[i] = Widen<Width>(raw);
            right[i] = Widen<Width>(raw + Width);
        }
    } else {
        for (int i = 0; i < frames; ++i, raw += Width) left[i] = Widen<Width>(raw);
        std::fill(right, right + frames, 0);
    }
}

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

// A chunk identifier as text, with bytes that are not printable escaped.
std::string ChunkName(const uint8_t* id) {
    std::string name = "\"";
    for (int i = 0; i < 4; ++i) {
        if (id[i] >= 0x20 && id[i] < 0x7F && id[i] != '"' && id[i] != '\\') {
            name += static_cast<char>(id[i]);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", id[i]);
            name += escaped;
        }
    }
    return name + "\"";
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

// Encodes from the open WAV file into a temporary file beside mp3Path, which
// it leaves closed and unpublished in temporary. What stands at mp3Path is
// looked at first: the WAV file itself is refused, and so is anything but a
// regular file when it is to be replaced (a replaced file's permissions go
// to the new one). On failure why says what went wrong.
bool EncodeToTemporary(FILE* wav, const std::string& mp3Path, Mp3Target mode, TemporaryFile& temporary,
                       Encoded& encoded, Reason& why) {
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
        if (!ReadWavHeader(gfp.get(), wav, format, &why)) return false;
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

// Runs encode on the open WAV file at wavPath; out of memory is a reason too
// (the temporary file goes with the stack).
template <typename Encode>
bool WithWavFile(const std::string& wavPath, Reason& why, Encode encode) {
    const int fd = OpenRegularFile(wavPath, &why);
    if (fd < 0) return false;
    FilePtr wav(fdopen(fd, "rb"));
    if (!wav) {
        why = Reason::System(ReasonCode::SystemError, errno);
        close(fd);
        return false;
    }
    try {
        return encode(wav.get());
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
    const bool ok = WithWavFile(wavPath, why, [&](FILE* wav) {
        TemporaryFile temporary;
        if (!EncodeToTemporary(wav, mp3Path, target, temporary, encoded, why)) return false;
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

std::string Mp3PathOfWav(const std::string& wavPath) {
    const size_t slash = wavPath.rfind('/');
    const size_t dot = wavPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return wavPath + ".mp3";
    return wavPath.substr(0, dot) + ".mp3";
}

Mp3OfWav EncodeOrRecogniseMp3(const std::string& wavPath, const std::string& mp3Path,
                              const std::vector<std::string>& standing, bool publish) {
    Mp3OfWav result;
    Reason why;
    Encoded encoded;
    const bool done = WithWavFile(wavPath, why, [&](FILE* wav) {
        TemporaryFile temporary;
        if (!EncodeToTemporary(wav, mp3Path, Mp3Target::KeepExistingOrSame, temporary, encoded, why)) return false;
        auto recognised = [&](const std::string& path) {
            FileState state;
            if (!HoldSameBytes(temporary.path, path, &state)) return false;
            result.kind = Mp3OfWav::Kind::Recognised;
            result.path = path;
            result.stamp = state;
            return true;
        };
        for (const std::string& path : standing) {
            if (recognised(path)) return true;
        }
        if (!publish) {
            result.kind = Mp3OfWav::Kind::Taken;
            why = ReasonCode::Mp3NameTaken;
            return true;
        }
        int error = 0;
        if (PublishFile(temporary.path, mp3Path, false, &error)) {
            temporary.path.clear();
            result.kind = Mp3OfWav::Kind::Encoded;
            result.path = mp3Path;
            result.stamp = encoded.stamp;
            return true;
        }
        if (error != EEXIST) {
            why = Reason::System(ReasonCode::CannotWrite, error);
            return false;
        }
        // Something stands at the name: the MP3 a run before made of this WAV, or another file.
        if (!recognised(mp3Path)) {
            result.kind = Mp3OfWav::Kind::Taken;
            why = ReasonCode::Mp3NameTaken;
        }
        return true;
    });
    if (!done) result.kind = Mp3OfWav::Kind::Failed;
    if (result.kind == Mp3OfWav::Kind::Failed || result.kind == Mp3OfWav::Kind::Taken) {
        result.reason = why;
        result.path.clear();
    } else {
        result.frames = encoded.frames;
        result.sampleRate = encoded.sampleRate;
    }
    return result;
}

bool ReadWavHeader(lame_global_flags* gfp, FILE* file, WavFormat& format, Reason* reason) {
    auto refuse = [reason](const Reason& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!gfp || !file || std::fseek(file, 0, SEEK_SET) != 0) return refuse(ReasonCode::CannotReadWav);

    uint8_t head[12];
    if (!ReadExact(file, head, sizeof head)) return refuse(ReasonCode::WavTooShort);
    if (!IsId(head, "RIFF") || !IsId(head + 8, "WAVE")) return refuse(ReasonCode::NotAWavFile);

    uint8_t chunk[8];
    if (!ReadExact(file, chunk, sizeof chunk)) return refuse(ReasonCode::WavHeaderCut);
    if (!IsId(chunk, "fmt ")) return refuse(Reason::Named(ReasonCode::FirstChunkNotFormat, ChunkName(chunk)));
    const uint32_t formatSize = U32(chunk + 4);
    if (formatSize < kPcmFormatBytes) {
        return refuse(Reason::Numbers(ReasonCode::FormatChunkTooShort, formatSize));
    }
    uint8_t body[kPcmFormatBytes];
    if (!ReadExact(file, body, sizeof body)) return refuse(ReasonCode::WavHeaderCut);
    if (U16(body) != 1) {
        return refuse(Reason::Numbers(ReasonCode::NotIntegerPcm, U16(body)));
    }
    // The rest of a longer format chunk (an 18-byte one's cbSize) is skipped,
    // and so is the pad byte that follows a chunk of odd size.
    if (!Skip(file, uint64_t{formatSize} - kPcmFormatBytes + (formatSize & 1))) return refuse(ReasonCode::WavHeaderCut);

    if (!ReadExact(file, chunk, sizeof chunk)) return refuse(ReasonCode::WavHeaderCut);
    if (IsId(chunk, "fact")) {
        const uint32_t factSize = U32(chunk + 4);
        if (!Skip(file, uint64_t{factSize} + (factSize & 1)) || !ReadExact(file, chunk, sizeof chunk)) {
            return refuse(ReasonCode::WavHeaderCut);
        }
    }
    if (!IsId(chunk, "data")) {
        return refuse(Reason::Named(ReasonCode::ChunkBeforeData, ChunkName(chunk)));
    }

    WavFormat read;
    read.channels = U16(body + 2);
    read.sampleRate = U32(body + 4);
    read.bitsPerSample = U16(body + 14);
    read.dataSize = U32(chunk + 4);
    read.dataLeft = read.dataSize;
    if (read.bitsPerSample == 0 || read.bitsPerSample > 32) {
        return refuse(Reason::Numbers(ReasonCode::UnusableBitsPerSample, read.bitsPerSample));
    }
    // The encoder takes any rate, and would make 44.1 kHz of a rate of 0 or a
    // fraction of a second of a rate in the billions.
    if (read.sampleRate < kLowestSampleRate || read.sampleRate > kHighestSampleRate) {
        return refuse(Reason::Numbers(ReasonCode::UnusableSampleRate, read.sampleRate, kLowestSampleRate,
                                      kHighestSampleRate));
    }
    // Samples narrower than a whole number of bytes are stored left-justified
    // in the next whole byte count, so that is what one sample occupies.
    read.readWidth = (read.bitsPerSample + 7u) / 8u;
    read.countWidth = read.readWidth;

    if (lame_set_num_channels(gfp, read.channels) < 0) {
        return refuse(Reason::Numbers(ReasonCode::UnusableChannels, read.channels));
    }
    if (lame_set_in_samplerate(gfp, static_cast<int>(read.sampleRate)) < 0 ||
        lame_set_num_samples(gfp, static_cast<unsigned long>(read.dataSize / (read.channels * read.countWidth))) < 0) {
        return refuse(Reason::Numbers(ReasonCode::EncoderRefusesFormat, read.sampleRate));
    }
    format = read;
    return true;
}

int ReadWavBlock(FILE* file, int* left, int* right, int framesPerBlock, WavFormat& format) {
    const int channels = format.channels;
    const uint32_t width = format.readWidth;
    if (!file || !left || !right || framesPerBlock <= 0 || channels < 1 || channels > 2 || width < 1 || width > 4) {
        return -1;
    }
    const size_t frameBytes = static_cast<size_t>(channels) * width;
    const size_t want = std::min<size_t>(std::min(framesPerBlock, kMaxFramesPerBlock) * frameBytes, format.dataLeft);
    if (want == 0) return 0;

    uint8_t raw[kRawBufferBytes];
    const size_t got = std::fread(raw, 1, want, file);
    if (got < want && std::ferror(file)) return -1;
    // Data declared beyond the end of the file ends where the file ends.
    format.dataLeft = got < want ? 0 : format.dataLeft - static_cast<uint32_t>(got);

    const int frames = static_cast<int>(got / frameBytes);  // a trailing partial frame is dropped
    switch (width) {
        case 1: Deinterleave<1>(raw, frames, channels, left, right); break;
        case 2: Deinterleave<2>(raw, frames, channels, left, right); break;
        case 3: Deinterleave<3>(raw, frames, channels, left, right); break;
        default: Deinterleave<4>(raw, frames, channels, left, right); break;
    }
    return frames;
}
