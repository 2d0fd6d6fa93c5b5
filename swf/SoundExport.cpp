// Sound export of CSwfFile: the files written beside the movie, their names,
// the WAV layout and the produced list.
//
// Outputs take names where nothing stands and are created exclusively, so no
// file, link or FIFO is ever replaced or followed. Every write is checked: a
// file whose writing failed is removed, not listed, and reported among the
// unwritten sounds with the system's reason.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "audio/WavToMp3.h"
#include "swf/PosixFiles.h"
#include "swf/SwfFile.h"

namespace {

constexpr uint32_t kWavHeaderSize = 44;
constexpr uint32_t kAdpcmPacketFrames = 4096;
// ADPCM is decoded and written this many frames at a time (whole packets),
// so that a long event sound needs no more than 256 KiB of buffer.
constexpr uint32_t kDecodeChunkFrames = 16 * kAdpcmPacketFrames;

const char kCutReason[] = "cut at the 4 GiB size limit of a WAV file";
const char kNotConverted[] = "not converted to MP3, kept as WAV: ";

bool WriteU32At(int fd, uint32_t value, off_t offset, int* error) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    for (;;) {
        const ssize_t written = pwrite(fd, bytes, sizeof bytes, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written == static_cast<ssize_t>(sizeof bytes)) return true;
        *error = written < 0 ? errno : ENOSPC;
        return false;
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
    return lstat(path.c_str(), &info) == 0;
}

// The next name where nothing stands. With the conversion to MP3 asked for,
// a number is taken only when both its .wav and its .mp3 names are free: a
// WAV output's conversion would otherwise find its name taken (a second
// movie of the same name extracted into one folder), and an MP3 output could
// take the name that another extraction's WAV file is to be converted to. A name
// that cannot even be looked at (too long for the file system, a folder
// missing) is returned as it is, so that its creation fails and is reported
// with the system's reason.
std::string CSwfFile::MakeOutputName(bool isMp3) {
    const char* extension = isMp3 ? ".mp3" : ".wav";
    const char* otherExtension = isMp3 ? ".wav" : ".mp3";
    std::string name;
    for (;;) {
        const int number = static_cast<int>(nextOutputNumber++);
        const int length = std::snprintf(nullptr, 0, "%s_%03d%s", stem.c_str(), number, extension);
        name.resize(static_cast<size_t>(length));
        std::snprintf(name.data(), name.size() + 1, "%s_%03d%s", stem.c_str(), number, extension);
        int error = 0;
        if (!NameIsFree(name, &error)) {
            if (error == EEXIST) continue;
            return name;
        }
        if (convertToMp3 && !NameIsFree(name.substr(0, name.size() - 4) + otherExtension, &error) && error == EEXIST) {
            continue;
        }
        return name;
    }
}

// Names the next output (info.isMp3 chooses the extension), creates it and,
// for a WAV file, writes its header. A name taken between the look and the
// creation gives way to the next number. On failure the sound is reported.
bool CSwfFile::CreateOutput(SoundOutput& output, SoundFileInfo& info) {
    output = SoundOutput{};
    output.isWav = info.isMp3 == 0;
    output.frameBytes = static_cast<uint32_t>(info.channels) * (info.bitsPerSample / 8u);
    if (output.frameBytes == 0) output.frameBytes = 1;
    for (;;) {
        info.path = MakeOutputName(info.isMp3 != 0);
        int error = 0;
        output.fd = CreateExclusive(info.path, &error);
        if (output.fd >= 0) break;
        if (error == EEXIST) continue;
        unwritten.push_back({info.path, SystemText(error)});
        return false;
    }
    struct stat created;
    if (fstat(output.fd, &created) == 0) {
        output.device = static_cast<uint64_t>(created.st_dev);
        output.inode = static_cast<uint64_t>(created.st_ino);
    }
    if (output.isWav && !WriteWavHeader(output, info)) {
        RemoveOutput(output, info.path);
        unwritten.push_back({info.path, output.failure});
        return false;
    }
    return true;
}

bool CSwfFile::WriteWavHeader(SoundOutput& output, const SoundFileInfo& info) {
    const uint32_t channels = info.channels;
    const uint32_t bits = info.bitsPerSample;
    uint8_t header[kWavHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutU32(header + 4, 4);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, channels);
    PutU32(header + 24, info.sampleRate);
    PutU32(header + 28, channels * bits * info.sampleRate / 8);
    PutU16(header + 32, channels * bits / 8);
    PutU16(header + 34, bits);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    PutU32(header + 40, 4);
    int error = 0;
    if (WriteAll(output.fd, header, sizeof header, &error)) return true;
    output.failure = SystemText(error);
    return false;
}

// Appends bytes to the output. A WAV output takes no more than its header
// can describe, ending on a whole frame; the rest is dropped and the output
// marked as cut. False once the output takes nothing more.
bool CSwfFile::Append(SoundOutput& output, const uint8_t* bytes, size_t count) {
    if (!output.failure.empty() || output.cut) return false;
    if (output.isWav) {
        const uint64_t limit = std::min(wavDataLimit, kMaxWavDataBytes) / output.frameBytes * output.frameBytes;
        const uint64_t room = limit > output.dataBytes ? limit - output.dataBytes : 0;
        if (count > room) {
            count = static_cast<size_t>(room);
            output.cut = true;
        }
    }
    int error = 0;
    if (!WriteAll(output.fd, bytes, count, &error)) {
        output.failure = SystemText(error);
        return false;
    }
    output.dataBytes += count;
    return !output.cut;
}

// Decodes sampleFrames frames of ADPCM from the bit reader's position and
// appends them, a bounded number of whole packets at a time.
bool CSwfFile::AppendAdpcm(SoundOutput& output, uint32_t sampleFrames, bool isStereo, bool is16Bit) {
    if (sampleFrames == 0) return true;
    const size_t frameBytes = (isStereo ? 2u : 1u) * (is16Bit ? 2u : 1u);
    if (decodeBuffer.size() < kDecodeChunkFrames * 4) decodeBuffer.resize(kDecodeChunkFrames * 4);
    const uint32_t codeSize = ReadAdpcmCodeSize();
    for (uint32_t done = 0; done < sampleFrames;) {
        const uint32_t frames = std::min(sampleFrames - done, kDecodeChunkFrames);
        DecodeAdpcmPackets(codeSize, frames, isStereo, is16Bit, decodeBuffer.data());
        if (!Append(output, decodeBuffer.data(), frames * frameBytes)) return false;
        done += frames;
    }
    return true;
}

// Completes the file: a WAV header gets the sizes of its real length. False
// when that or the close failed (the reason goes to output.failure).
bool CSwfFile::FinishOutput(SoundOutput& output) {
    if (output.fd < 0) return false;
    int error = 0;
    bool ok = true;
    if (output.isWav) {
        struct stat info;
        if (fstat(output.fd, &info) != 0) {
            error = errno;
            ok = false;
        } else if (info.st_size >= static_cast<off_t>(kWavHeaderSize)) {
            const uint64_t size = static_cast<uint64_t>(info.st_size);
            const uint64_t largest = std::numeric_limits<uint32_t>::max();
            ok = WriteU32At(output.fd, static_cast<uint32_t>(std::min(size - 8, largest)), 4, &error) &&
                 WriteU32At(output.fd, static_cast<uint32_t>(std::min(size - kWavHeaderSize, largest)), 40, &error);
        }
    }
    if (close(output.fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    output.fd = -1;
    if (!ok && output.failure.empty()) output.failure = SystemText(error);
    return ok;
}

// Removes an output file of this extraction, unless something else has
// taken its name since.
void CSwfFile::RemoveOutput(SoundOutput& output, const std::string& path) {
    if (output.fd >= 0) close(output.fd);
    output.fd = -1;
    struct stat named;
    if (lstat(path.c_str(), &named) == 0 && static_cast<uint64_t>(named.st_dev) == output.device &&
        static_cast<uint64_t>(named.st_ino) == output.inode) {
        unlink(path.c_str());
    }
}

// Finishes a sound's file: listed when every write succeeded (a cut sound is
// listed with the frames written, and reported as cut), removed and reported
// otherwise. A stream that got no frames is removed without a report.
bool CSwfFile::FinishSound(SoundOutput& output, SoundFileInfo& info, bool isStream) {
    if (output.cut) info.sampleCount = static_cast<uint32_t>(output.dataBytes / output.frameBytes);
    if (!output.failure.empty() || !FinishOutput(output)) {
        RemoveOutput(output, info.path);
        unwritten.push_back({info.path, output.failure});
        return false;
    }
    if (isStream && info.sampleCount == 0) {
        RemoveOutput(output, info.path);
        return false;
    }
    produced.push_back(info);
    if (output.cut) unwritten.push_back({info.path, kCutReason, UnwrittenSound::Kind::Cut});
    return true;
}

bool CSwfFile::ExportPcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, false);
    const uint32_t length = nextTagPos - pos;
    info.sampleCount = static_cast<uint32_t>(
        std::min<uint64_t>(sampleCount, PcmFramesHeld(length, info.channels, info.bitsPerSample)));
    SoundOutput output;
    if (!CreateOutput(output, info)) return false;
    Append(output, data.get() + pos, length);
    return FinishSound(output, info, false);
}

bool CSwfFile::ExportAdpcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, false);
    const uint64_t held = AdpcmFramesHeld(data.get() + pos, nextTagPos - pos, info.channels, is16Bit);
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(sampleCount, held));
    info.sampleCount = frames;
    SoundOutput output;
    if (!CreateOutput(output, info)) return false;
    AppendAdpcm(output, frames, isStereo, is16Bit);
    return FinishSound(output, info, false);
}

bool CSwfFile::ExportMp3Sound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, true);
    SoundOutput output;
    if (!CreateOutput(output, info)) return false;
    Append(output, data.get() + pos, nextTagPos - pos);
    return FinishSound(output, info, false);
}

bool CSwfFile::OpenStreamOutput() {
    if (stream.blockSampleCount == 0 || stream.format > 3) return false;
    SoundFileInfo& info = stream.info;
    info.sampleCount = 0;
    info.sampleRate = kSoundRates[stream.rateIndex & 3];
    info.bitsPerSample = stream.is16Bit ? 16 : 8;
    info.channels = stream.isStereo ? 2 : 1;
    info.isMp3 = stream.format == 2 ? 1 : 0;
    if (!CreateOutput(stream.output, info)) info.path.clear();
    return stream.IsOpen();
}

// Appends one SoundStreamBlock. A PCM block counts the head's count whatever
// its length (movies cut the last block short, or alternate lengths around
// the count); an ADPCM block the head's count cut to the frames its bits
// hold, since only those are decoded; an MP3 block states its own count.
// Once the output has failed or is cut, blocks are passed over.
void CSwfFile::WriteStreamBlock() {
    SoundOutput& output = stream.output;
    if (!output.failure.empty() || output.cut) return;
    SoundFileInfo& info = stream.info;
    const uint32_t end = nextTagPos;
    switch (stream.format) {
    case 2: {
        if (end - pos < 4) return;  // too short for SampleCount and SeekSamples
        const uint32_t blockFrames = ReadU16();
        Skip(2);  // SeekSamples
        if (Append(output, data.get() + pos, end - pos)) info.sampleCount = AddFrames(info.sampleCount, blockFrames);
        break;
    }
    case 0:
    case 3: {
        if (Append(output, data.get() + pos, end - pos)) {
            info.sampleCount = AddFrames(info.sampleCount, stream.blockSampleCount);
        }
        break;
    }
    case 1: {
        const uint64_t held = AdpcmFramesHeld(data.get() + pos, end - pos, info.channels, info.bitsPerSample == 16);
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(stream.blockSampleCount, held));
        if (AppendAdpcm(output, frames, info.channels == 2, info.bitsPerSample == 16)) {
            info.sampleCount = AddFrames(info.sampleCount, frames);
        }
        break;
    }
    default: break;
    }
}

// Finishes the stream's file: listed when it got sample frames and every
// write succeeded, removed otherwise.
void CSwfFile::CloseStream() {
    FinishSound(stream.output, stream.info, true);
    stream.output = SoundOutput{};
    stream.info.path.clear();
}

// Encodes every WAV output to MP3 beside it. An existing file at the MP3
// name is never replaced: the sound then stays WAV and is reported, as is
// one the encoder refused.
void CSwfFile::ConvertWavsToMp3() {
    for (SoundFileInfo& record : produced) {
        if (record.isMp3) continue;
        const size_t dot = record.path.rfind('.');
        const std::string mp3Path = (dot == std::string::npos ? record.path : record.path.substr(0, dot)) + ".mp3";
        uint32_t frames = 0;
        uint32_t rate = 0;
        std::string reason;
        if (!EncodeWavToMp3(record.path, mp3Path, &frames, &rate, &reason, Mp3Target::KeepExisting)) {
            unwritten.push_back({mp3Path, kNotConverted + reason, UnwrittenSound::Kind::NotConverted});
            continue;
        }
        unlink(record.path.c_str());
        for (UnwrittenSound& sound : unwritten) {
            if (sound.path == record.path) sound.path = mp3Path;  // a cut sound is cut in its MP3 too
        }
        record.path = mp3Path;
        record.isMp3 = 1;
        record.sampleCount = FramesAtRate(frames, record.sampleRate, rate);
        record.sampleRate = rate;
    }
}
