// Sound export of CSwfFile: the files written beside the movie, their names,
// the WAV layout and the produced list.
//
// Every write is checked. A file whose writing failed is removed and not
// listed, so a full disk never leaves a short sound reported as produced.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>

#include "audio/WavToMp3.h"
#include "swf/SwfFile.h"

namespace {

constexpr uint32_t kWavHeaderSize = 44;
constexpr uint32_t kAdpcmPacketFrames = 4096;

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const size_t chunk = std::min<size_t>(count, 1u << 30);
        const ssize_t written = write(fd, bytes, chunk);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool WriteU32At(int fd, uint32_t value, off_t offset) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    for (;;) {
        const ssize_t written = pwrite(fd, bytes, sizeof bytes, offset);
        if (written < 0 && errno == EINTR) continue;
        return written == static_cast<ssize_t>(sizeof bytes);
    }
}

void PutU16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
    PutU16(at, value);
    PutU16(at + 2, value >> 16);
}

// Creates (or truncates) an output file. A name over the path limit fails as
// an uncreatable file does. O_NONBLOCK keeps a FIFO that took the name from
// blocking the extraction; it is cleared again for the writes.
int CreateOutputFile(const std::string& path) {
    if (path.size() > kMaxPathLength) return -1;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        close(fd);
        unlink(path.c_str());
        return -1;
    }
    return fd;
}

uint32_t AddFrames(uint32_t total, uint64_t frames) {
    return static_cast<uint32_t>(std::min<uint64_t>(total + frames, std::numeric_limits<uint32_t>::max()));
}

SoundFileInfo DescribeSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount, bool isMp3) {
    SoundFileInfo info;
    info.channels = isStereo ? 2 : 1;
    info.bitsPerSample = is16Bit ? 16 : 8;
    info.sampleRate = kSoundRates[rateIndex & 3];
    info.sampleCount = sampleCount;
    info.isMp3 = isMp3 ? 1 : 0;
    return info;
}

// Whole sample frames of ADPCM data whose bits fit in `bytes` bytes: the
// 2-bit code size, then packets of 4096 frames, each opening with an initial
// sample and index per channel followed by one code per channel and frame.
uint64_t AdpcmFramesHeld(const uint8_t* body, uint32_t bytes, uint32_t channels, bool is16Bit) {
    if (bytes == 0) return 0;
    const uint64_t codeSize = (body[0] >> 6) + 2u;
    const uint64_t available = static_cast<uint64_t>(bytes) * 8 - 2;
    const uint64_t startBits = channels * (is16Bit ? 16u + 6u : 8u + 6u);
    const uint64_t codeBits = channels * codeSize;
    const uint64_t packetBits = startBits + (kAdpcmPacketFrames - 1) * codeBits;
    const uint64_t packets = available / packetBits;
    const uint64_t rest = available % packetBits;
    uint64_t frames = packets * kAdpcmPacketFrames;
    if (rest >= startBits) frames += 1 + (rest - startBits) / codeBits;
    return frames;
}

// Whole sample frames of PCM data in `bytes` bytes.
uint64_t PcmFramesHeld(uint32_t bytes, uint32_t channels, uint32_t bitsPerSample) {
    return bytes / (channels * (bitsPerSample / 8));
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string CSwfFile::MakeOutputName(bool isMp3) {
    const char* extension = isMp3 ? ".mp3" : ".wav";
    std::string name;
    do {
        const int number = static_cast<int>(nextOutputNumber++);
        const int length = std::snprintf(nullptr, 0, "%s_%03d%s", stem.c_str(), number, extension);
        name.resize(static_cast<size_t>(length));
        std::snprintf(name.data(), name.size() + 1, "%s_%03d%s", stem.c_str(), number, extension);
    } while (FileExists(name));
    return name;
}

bool CSwfFile::WriteWavHeader(int& output, const std::string& path, bool isStereo, uint32_t bitsPerSample,
                              uint32_t sampleRate) {
    const uint32_t channels = isStereo ? 2 : 1;
    output = CreateOutputFile(path);
    if (output < 0) return false;

    uint8_t header[kWavHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutU32(header + 4, 4);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, channels);
    PutU32(header + 24, sampleRate);
    PutU32(header + 28, channels * bitsPerSample * sampleRate / 8);
    PutU16(header + 32, channels * bitsPerSample / 8);
    PutU16(header + 34, bitsPerSample);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    PutU32(header + 40, 4);
    if (!WriteAll(output, header, sizeof header)) {
        close(output);
        unlink(path.c_str());
        output = -1;
        return false;
    }
    return true;
}

// Sizes the header by the file's real length and closes it. False when there
// was no file or the patch or the close failed.
bool CSwfFile::FinishWav(int& output) {
    if (output < 0) return false;
    struct stat info;
    bool ok = fstat(output, &info) == 0 && info.st_size >= static_cast<off_t>(kWavHeaderSize);
    if (ok) {
        const uint64_t size = static_cast<uint64_t>(info.st_size);
        const uint64_t largest = std::numeric_limits<uint32_t>::max();
        ok = WriteU32At(output, static_cast<uint32_t>(std::min(size - 8, largest)), 4) &&
             WriteU32At(output, static_cast<uint32_t>(std::min(size - kWavHeaderSize, largest)), 40);
    }
    if (close(output) != 0) ok = false;
    output = -1;
    return ok;
}

// Finishes an event sound's WAV file: listed when everything was written,
// removed otherwise.
bool CSwfFile::FinishEventWav(int& output, bool written, SoundFileInfo& info) {
    if (!FinishWav(output)) written = false;
    if (!written) {
        unlink(info.path.c_str());
        return false;
    }
    produced.push_back(std::move(info));
    return true;
}

bool CSwfFile::ExportPcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, false);
    const uint32_t length = nextTagPos - pos;
    info.sampleCount = static_cast<uint32_t>(
        std::min<uint64_t>(sampleCount, PcmFramesHeld(length, info.channels, info.bitsPerSample)));
    info.path = MakeOutputName(false);
    int output = -1;
    if (!WriteWavHeader(output, info.path, isStereo, info.bitsPerSample, info.sampleRate)) return false;
    const bool written = WriteAll(output, data.get() + pos, length);
    return FinishEventWav(output, written, info);
}

bool CSwfFile::ExportAdpcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, false);
    const uint64_t held = AdpcmFramesHeld(data.get() + pos, nextTagPos - pos, info.channels, is16Bit);
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(sampleCount, held));
    info.sampleCount = frames;
    info.path = MakeOutputName(false);
    int output = -1;
    if (!WriteWavHeader(output, info.path, isStereo, info.bitsPerSample, info.sampleRate)) return false;

    // Bounded by the tag: at most 8 bytes of samples per byte of ADPCM data.
    const size_t bytes = static_cast<size_t>(frames) * info.channels * (info.bitsPerSample / 8);
    bool written = true;
    if (bytes > 0) {
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
        if (buffer) {
            DecodeAdpcm(frames, isStereo, is16Bit, buffer.get());
            written = WriteAll(output, buffer.get(), bytes);
        } else {
            written = false;
        }
    }
    return FinishEventWav(output, written, info);
}

bool CSwfFile::ExportMp3Sound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, true);
    info.path = MakeOutputName(true);
    const int output = CreateOutputFile(info.path);
    if (output < 0) return false;
    bool written = WriteAll(output, data.get() + pos, nextTagPos - pos);
    if (close(output) != 0) written = false;
    if (!written) {
        unlink(info.path.c_str());
        return false;
    }
    produced.push_back(std::move(info));
    return true;
}

bool CSwfFile::OpenStreamOutput() {
    if (stream.blockSampleCount == 0 || stream.format > 3) return false;
    SoundFileInfo& info = stream.info;
    info.sampleCount = 0;
    info.sampleRate = kSoundRates[stream.rateIndex & 3];
    info.bitsPerSample = stream.is16Bit ? 16 : 8;
    info.channels = stream.isStereo ? 2 : 1;
    stream.writeFailed = false;
    info.path = MakeOutputName(stream.format == 2);
    if (stream.format == 2) {
        info.isMp3 = 1;
        stream.output = CreateOutputFile(info.path);
    } else {
        info.isMp3 = 0;
        WriteWavHeader(stream.output, info.path, stream.isStereo != 0, info.bitsPerSample, info.sampleRate);
    }
    return stream.IsOpen();
}

// Appends one SoundStreamBlock. A PCM block counts the head's count whatever
// its length (movies cut the last block short, or alternate lengths around
// the count); an ADPCM block the head's count cut to the frames its bits
// hold, since only those are decoded; an MP3 block states its own count.
void CSwfFile::WriteStreamBlock() {
    if (stream.writeFailed) return;  // the file is dropped at the close anyway
    SoundFileInfo& info = stream.info;
    const uint32_t end = nextTagPos;
    bool written = true;
    switch (stream.format) {
    case 2: {
        if (end - pos < 4) return;  // too short for SampleCount and SeekSamples
        const uint32_t blockFrames = ReadU16();
        Skip(2);  // SeekSamples
        written = WriteAll(stream.output, data.get() + pos, end - pos);
        info.sampleCount = AddFrames(info.sampleCount, blockFrames);
        break;
    }
    case 0:
    case 3: {
        written = WriteAll(stream.output, data.get() + pos, end - pos);
        info.sampleCount = AddFrames(info.sampleCount, stream.blockSampleCount);
        break;
    }
    case 1: {
        const uint64_t held = AdpcmFramesHeld(data.get() + pos, end - pos, info.channels, info.bitsPerSample == 16);
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(stream.blockSampleCount, held));
        const size_t bytes = static_cast<size_t>(frames) * info.channels * (info.bitsPerSample / 8);
        if (bytes == 0) break;
        if (decodeBuffer.size() < bytes) decodeBuffer.resize(bytes);  // at most 65535 frames of 4 bytes
        DecodeAdpcm(frames, info.channels == 2, info.bitsPerSample == 16, decodeBuffer.data());
        written = WriteAll(stream.output, decodeBuffer.data(), bytes);
        info.sampleCount = AddFrames(info.sampleCount, frames);
        break;
    }
    default: break;
    }
    if (!written) stream.writeFailed = true;
}

// Finishes the stream's file: listed when it got sample frames and every
// write succeeded, removed otherwise.
void CSwfFile::CloseStream() {
    bool written = !stream.writeFailed;
    if (stream.info.isMp3) {
        if (stream.output >= 0 && close(stream.output) != 0) written = false;
        stream.output = -1;
    } else if (!FinishWav(stream.output)) {
        written = false;
    }
    if (written && stream.info.sampleCount > 0) {
        produced.push_back(stream.info);
    } else {
        unlink(stream.info.path.c_str());
    }
    stream.info.path.clear();
    stream.writeFailed = false;
}

void CSwfFile::ConvertWavsToMp3() {
    for (SoundFileInfo& record : produced) {
        if (record.isMp3) continue;
        const size_t dot = record.path.rfind('.');
        const std::string mp3Path = (dot == std::string::npos ? record.path : record.path.substr(0, dot)) + ".mp3";
        uint32_t frames = 0;
        uint32_t rate = 0;
        if (!EncodeWavToMp3(record.path, mp3Path, &frames, &rate)) continue;
        unlink(record.path.c_str());
        record.path = mp3Path;
        record.isMp3 = 1;
        record.sampleCount = FramesAtRate(frames, record.sampleRate, rate);
        record.sampleRate = rate;
    }
}
