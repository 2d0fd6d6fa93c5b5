#include "audio/WavToMp3.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kRawBufferBytes = kMaxFramesPerBlock * 2 * 4;  // stereo, 32-bit
constexpr int kMp3BufferBytes = 16384;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct LameCloser {
    void operator()(lame_global_flags* gfp) const { lame_close(gfp); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

bool ReadExact(FILE* file, uint8_t* out, size_t size) { return std::fread(out, 1, size, file) == size; }

bool Skip(FILE* file, uint32_t size) { return std::fseek(file, static_cast<long>(size), SEEK_CUR) == 0; }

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
// link to it): creating the MP3 there would destroy the WAV being read.
bool IsSameFile(FILE* file, const std::string& path) {
    struct stat opened {}, named {};
    return fstat(fileno(file), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool Encode(lame_global_flags* gfp, FILE* wav, const std::string& mp3Path, uint32_t* frameCount,
            uint32_t* sampleRate) {
    WavFormat format;
    if (!ReadWavHeader(gfp, wav, format)) return false;
    if (IsSameFile(wav, mp3Path)) return false;

    FilePtr mp3(std::fopen(mp3Path.c_str(), "wb"));
    if (!mp3) return false;
    if (lame_init_params(gfp) < 0) return false;
    const int framesPerBlock = std::clamp(lame_get_framesize(gfp), 1, kMaxFramesPerBlock);

    int left[kMaxFramesPerBlock];
    int right[kMaxFramesPerBlock];
    unsigned char mp3Buffer[kMp3BufferBytes];
    uint32_t total = 0;
    for (;;) {
        const int frames = ReadWavBlock(wav, left, right, framesPerBlock, format);
        if (frames < 0) return false;
        if (frames == 0) break;
        const int bytes = lame_encode_buffer_int(gfp, left, right, frames, mp3Buffer, kMp3BufferBytes);
        if (bytes < 0 || !WriteAll(mp3.get(), mp3Buffer, bytes)) return false;
        // The encoder may hold samples back (0 bytes); they still count.
        total += static_cast<uint32_t>(frames);
    }
    const int bytes = lame_encode_flush(gfp, mp3Buffer, kMp3BufferBytes);
    if (bytes < 0 || !WriteAll(mp3.get(), mp3Buffer, bytes)) return false;
    const int outRate = lame_get_out_samplerate(gfp);

    // Buffered bytes reach the disk on close: a failed close is a failed write.
    if (std::fclose(mp3.release()) != 0) return false;
    if (frameCount) *frameCount = total;
    if (sampleRate) *sampleRate = static_cast<uint32_t>(outRate);
    return true;
}

}  // namespace

bool EncodeWavToMp3(const std::string& wavPath, const std::string& mp3Path, uint32_t* frameCount,
                    uint32_t* sampleRate) {
    FilePtr wav(std::fopen(wavPath.c_str(), "rb"));
    if (!wav) return false;
    LamePtr gfp(lame_init());
    if (!gfp) return false;
    return Encode(gfp.get(), wav.get(), mp3Path, frameCount, sampleRate);
}

bool ReadWavHeader(lame_global_flags* gfp, FILE* file, WavFormat& format) {
    if (!gfp || !file || std::fseek(file, 0, SEEK_SET) != 0) return false;

    uint8_t head[12];
    if (!ReadExact(file, head, sizeof head) || !IsId(head, "RIFF") || !IsId(head + 8, "WAVE")) return false;

    uint8_t chunk[8];
    if (!ReadExact(file, chunk, sizeof chunk) || !IsId(chunk, "fmt ")) return false;
    const uint32_t formatSize = U32(chunk + 4);
    uint8_t body[16];
    if (!ReadExact(file, body, sizeof body) || U16(body) != 1) return false;
    // A format chunk declared shorter than 16 bytes is not rewound: 16 were read.
    if (formatSize > 16 && !Skip(file, formatSize - 16)) return false;

    if (!ReadExact(file, chunk, sizeof chunk)) return false;
    if (IsId(chunk, "fact") && (!Skip(file, U32(chunk + 4)) || !ReadExact(file, chunk, sizeof chunk))) return false;
    if (!IsId(chunk, "data")) return false;

    WavFormat read;
    read.channels = U16(body + 2);
    read.sampleRate = U32(body + 4);
    read.bitsPerSample = U16(body + 14);
    read.dataSize = U32(chunk + 4);
    read.dataLeft = read.dataSize;
    if (read.bitsPerSample == 0 || read.bitsPerSample > 32) return false;
    // Samples narrower than a whole number of bytes are stored left-justified
    // in the next whole byte count, so that is what one sample occupies.
    read.readWidth = (read.bitsPerSample + 7u) / 8u;
    read.countWidth = read.readWidth;

    if (lame_set_num_channels(gfp, read.channels) < 0) return false;
    lame_set_in_samplerate(gfp, static_cast<int>(read.sampleRate));
    lame_set_num_samples(gfp, static_cast<unsigned long>(read.dataSize / (read.channels * read.countWidth)));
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
