#include "audio/WavReader.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "files/PosixFiles.h"

namespace {

constexpr size_t kRawBufferBytes = kMaxFramesPerBlock * 2 * 4;  // stereo, 32-bit
constexpr uint32_t kPcmFormatBytes = 16;                         // format tag to bits per sample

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

}  // namespace

FILE* OpenWavFile(const std::string& path, Reason& why) {
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        why = Reason::System(ReasonCode::SystemError, errno);
        close(fd);
    }
    return file;
}

bool ReadWavHeader(FILE* file, WavFormat& format, Reason* reason) {
    auto refuse = [reason](const Reason& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!file || std::fseek(file, 0, SEEK_SET) != 0) return refuse(ReasonCode::CannotReadWav);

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
    // A rate of 0 would be taken for 44.1 kHz, and one in the billions would
    // make a fraction of a second of any sound.
    if (read.sampleRate < kLowestWavSampleRate || read.sampleRate > kHighestWavSampleRate) {
        return refuse(Reason::Numbers(ReasonCode::UnusableSampleRate, read.sampleRate, kLowestWavSampleRate,
                                      kHighestWavSampleRate));
    }
    if (read.channels < 1 || read.channels > 2) {
        return refuse(Reason::Numbers(ReasonCode::UnusableChannels, read.channels));
    }
    // Samples narrower than a whole number of bytes are stored left-justified
    // in the next whole byte count, so that is what one sample occupies.
    read.readWidth = (read.bitsPerSample + 7u) / 8u;
    read.countWidth = read.readWidth;
    format = read;
    return true;
}

uint32_t WavFrameCount(const WavFormat& format) {
    const uint32_t frameBytes = uint32_t{format.channels} * format.countWidth;
    return frameBytes == 0 ? 0 : format.dataSize / frameBytes;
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

long ReadWavData(FILE* file, uint8_t* bytes, size_t count, WavFormat& format) {
    if (!file || !bytes) return -1;
    const size_t want = std::min<size_t>(count, format.dataLeft);
    if (want == 0) return 0;
    const size_t got = std::fread(bytes, 1, want, file);
    if (got < want && std::ferror(file)) return -1;
    // Data declared beyond the end of the file ends where the file ends.
    format.dataLeft = got < want ? 0 : format.dataLeft - static_cast<uint32_t>(got);
    return static_cast<long>(got);
}

long ReadWavFrames16(FILE* file, int16_t* interleaved, long frames, WavFormat& format) {
    const int channels = format.channels;
    if (!file || !interleaved || frames <= 0 || channels < 1 || channels > 2) return -1;
    if (format.readWidth == 2 && std::endian::native == std::endian::little) {
        // As they stand; a partial frame at the end of the data is dropped.
        const size_t frameBytes = 2u * static_cast<size_t>(channels);
        const size_t want = std::min<size_t>(static_cast<size_t>(frames) * frameBytes, format.dataLeft / frameBytes * frameBytes);
        if (want == 0) return 0;
        const size_t got = std::fread(interleaved, 1, want, file);
        if (got < want && std::ferror(file)) return -1;
        // Data declared beyond the end of the file ends where the file ends.
        format.dataLeft = got < want ? 0 : format.dataLeft - static_cast<uint32_t>(got);
        return static_cast<long>(got / frameBytes);
    }
    int left[kMaxFramesPerBlock];
    int right[kMaxFramesPerBlock];
    long done = 0;
    while (done < frames) {
        const int block = static_cast<int>(std::min<long>(frames - done, kMaxFramesPerBlock));
        const int got = ReadWavBlock(file, left, right, block, format);
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        // The widening fills the low bits of an 8-bit sample: only its own 8 count.
        const int shift = format.readWidth == 1 ? 24 : 16;
        const int scale = format.readWidth == 1 ? 256 : 1;
        int16_t* out = interleaved + done * channels;
        for (int i = 0; i < got; ++i) {
            *out++ = static_cast<int16_t>((left[i] >> shift) * scale);
            if (channels == 2) *out++ = static_cast<int16_t>((right[i] >> shift) * scale);
        }
        done += got;
    }
    return done;
}
