// Sound export of CSwfFile: the files written beside the movie, their names,
// the WAV layout and the produced list.
//
// Outputs take names where nothing stands. Each is written under a hidden
// temporary name beside its own and takes that name only when whole, without
// replacing anything, so no file, link or FIFO is ever replaced or followed
// and no partial file ever stands under an output's name. Small writes are
// gathered into large ones. Every write is checked: a file whose writing
// failed is removed, not listed, and reported among the unwritten sounds with
// the system's reason.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "audio/WavToMp3.h"
#include "files/PosixFiles.h"
#include "swf/SwfFile.h"

namespace {

constexpr uint32_t kWavHeaderSize = 44;
constexpr uint32_t kAdpcmPacketFrames = 4096;
// ADPCM is decoded and written this many frames at a time (whole packets),
// so that a long event sound needs no more than 256 KiB of buffer.
constexpr uint32_t kDecodeChunkFrames = 16 * kAdpcmPacketFrames;

// Speech sounds go to their decoder this many bytes at a time (whole
// 64-byte Nellymoser blocks, whole G.711 frames), so that a long sound never
// needs more than a few hundred KiB of packets and samples. A Speex sound
// goes whole: its frames are packed bit after bit, with no boundary a piece
// could respect.
constexpr size_t kSpeechPieceBytes = 16 * 1024;

// The decoded samples are written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");

const char kCutReason[] = "cut at the 4 GiB size limit of a WAV file";
const char kNotConverted[] = "not converted to MP3, kept as WAV: ";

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

// What a speech format decodes to.
struct SpeechFormat {
    SoundCodec codec;
    uint32_t sampleRate;
    uint16_t channels;
};

// Nellymoser and Speex are mono; Speex is always 16 kHz wideband, whatever
// the rate field says; G.711 takes the rate field and the type bit.
std::optional<SpeechFormat> SpeechFormatOf(uint32_t format, uint32_t rateIndex, bool isStereo) {
    const uint32_t rate = kSoundRates[rateIndex & 3];
    switch (format) {
    case 4: return SpeechFormat{SoundCodec::Nellymoser, 16000, 1};
    case 5: return SpeechFormat{SoundCodec::Nellymoser, 8000, 1};
    case 6: return SpeechFormat{SoundCodec::Nellymoser, rate, 1};
    case 7: return SpeechFormat{SoundCodec::G711ALaw, rate, static_cast<uint16_t>(isStereo ? 2 : 1)};
    case 8: return SpeechFormat{SoundCodec::G711MuLaw, rate, static_cast<uint16_t>(isStereo ? 2 : 1)};
    case 11: return SpeechFormat{SoundCodec::Speex, 16000, 1};
    default: return std::nullopt;
    }
}

// The 16-bit WAV a speech sound becomes.
SoundFileInfo DescribeSpeech(const SpeechFormat& speech, uint32_t sampleCount) {
    SoundFileInfo info;
    info.channels = speech.channels;
    info.bitsPerSample = 16;
    info.sampleRate = speech.sampleRate;
    info.sampleCount = sampleCount;
    return info;
}

// "damaged Speex data: ", the start of the reason of a sound written
// without the damaged data in it.
std::string DamagedDataText(SoundCodec codec) { return std::string("damaged ") + CodecName(codec) + " data: "; }

}  // namespace

SoundCodec CodecOfFormat(uint32_t format) {
    switch (format) {
    case 0:
    case 3: return SoundCodec::Pcm;
    case 1: return SoundCodec::Adpcm;
    case 2: return SoundCodec::Mp3;
    case 4:
    case 5:
    case 6: return SoundCodec::Nellymoser;
    case 7: return SoundCodec::G711ALaw;
    case 8: return SoundCodec::G711MuLaw;
    case 11: return SoundCodec::Speex;
    default: return SoundCodec::Unknown;
    }
}

const char* CodecKey(SoundCodec codec) {
    switch (codec) {
    case SoundCodec::Pcm: return "pcm";
    case SoundCodec::Adpcm: return "adpcm";
    case SoundCodec::Mp3: return "mp3";
    case SoundCodec::Nellymoser: return "nellymoser";
    case SoundCodec::Speex: return "speex";
    case SoundCodec::G711ALaw: return "g711-alaw";
    case SoundCodec::G711MuLaw: return "g711-mulaw";
    case SoundCodec::Unknown: break;
    }
    return "unknown";
}

const char* CodecName(SoundCodec codec) {
    switch (codec) {
    case SoundCodec::Pcm: return "PCM";
    case SoundCodec::Adpcm: return "ADPCM";
    case SoundCodec::Mp3: return "MP3";
    case SoundCodec::Nellymoser: return "Nellymoser";
    case SoundCodec::Speex: return "Speex";
    case SoundCodec::G711ALaw: return "G.711 A-law";
    case SoundCodec::G711MuLaw: return "G.711 mu-law";
    case SoundCodec::Unknown: break;
    }
    return "an unknown format";
}

bool IsSpeechCodec(SoundCodec codec) {
    return codec == SoundCodec::Nellymoser || codec == SoundCodec::Speex || codec == SoundCodec::G711ALaw ||
           codec == SoundCodec::G711MuLaw;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The next name where nothing stands and that no other extraction of this
// process is writing. With the conversion to MP3 asked for, a number is
// taken only when both its .wav and its .mp3 names are free: a WAV output's
// conversion would otherwise find its name taken (a second movie of the same
// name extracted into one folder), and an MP3 output could take the name
// that another extraction's WAV file is to be converted to. A name that
// cannot even be looked at (too long for the file system, a folder missing)
// is returned as it is, with the reason in error.
std::string CSwfFile::MakeOutputName(bool isMp3, int* error) {
    const char* extension = isMp3 ? ".mp3" : ".wav";
    const char* otherExtension = isMp3 ? ".wav" : ".mp3";
    std::string name;
    for (;;) {
        const int number = static_cast<int>(nextOutputNumber++);
        const int length = std::snprintf(nullptr, 0, "%s_%03d%s", stem.c_str(), number, extension);
        name.resize(static_cast<size_t>(length));
        std::snprintf(name.data(), name.size() + 1, "%s_%03d%s", stem.c_str(), number, extension);
        int lookError = 0;
        if (NameIsReserved(name)) continue;
        if (!NameIsFree(name, &lookError)) {
            if (lookError == EEXIST) continue;
            if (error) *error = lookError;
            return name;
        }
        if (convertToMp3) {
            const std::string other = name.substr(0, name.size() - 4) + otherExtension;
            if (NameIsReserved(other) || (!NameIsFree(other, &lookError) && lookError == EEXIST)) continue;
        }
        if (!ReserveName(name)) continue;
        if (error) *error = 0;
        return name;
    }
}

// Names the next output (info.isMp3 chooses the extension) and describes it.
// A name that cannot be used keeps its reason in output.failure, reported
// when the file is to be made.
bool CSwfFile::NameOutput(SoundOutput& output, SoundFileInfo& info) {
    output = SoundOutput{};
    output.isWav = info.isMp3 == 0;
    output.frameBytes = static_cast<uint32_t>(info.channels) * (info.bitsPerSample / 8u);
    if (output.frameBytes == 0) output.frameBytes = 1;
    int error = 0;
    info.path = MakeOutputName(info.isMp3 != 0, &error);
    if (error != 0) output.failure = SystemText(error);
    return error == 0;
}

// Creates the hidden file of a named output and, for a WAV file, writes its
// header. On failure the sound is reported, its name let go and its path
// emptied.
bool CSwfFile::CreateOutputFile(SoundOutput& output, SoundFileInfo& info, WriteBuffer& buffer) {
    if (output.failure.empty()) {
        int error = 0;
        if (output.file.Create(info.path, &buffer, &error)) {
            // A decoded sound's bytes are written behind the decoding, so the
            // two take the time of the longer; copied bytes cost less to
            // write on the thread that copied them.
            output.file.AllowWriteBehind(info.origin.codec == SoundCodec::Adpcm || IsSpeechCodec(info.origin.codec));
            if (!output.isWav || WriteWavHeader(output, info)) return true;
        }
        if (output.failure.empty()) output.failure = SystemText(error);
        output.file.Discard();
        ReleaseName(info.path);
    }
    unwritten.push_back({info.path, output.failure});
    info.path.clear();
    return false;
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
    if (output.file.Write(header, sizeof header)) return true;
    output.failure = SystemText(output.file.Error());
    return false;
}

// How many of count more sample bytes the output takes: a WAV output no more
// than its header can describe, ending on a whole frame; the output is marked
// as cut when that is fewer.
size_t CSwfFile::TakeRoom(SoundOutput& output, size_t count) {
    if (!output.isWav) return count;
    const uint64_t limit = std::min(wavDataLimit, kMaxWavDataBytes) / output.frameBytes * output.frameBytes;
    const uint64_t room = limit > output.dataBytes ? limit - output.dataBytes : 0;
    if (count <= room) return count;
    output.cut = true;
    return static_cast<size_t>(room);
}

// Appends bytes to the output, up to its room. False once the output takes
// nothing more (a write failed, or it is cut).
bool CSwfFile::Append(SoundOutput& output, const uint8_t* bytes, size_t count) {
    if (!output.failure.empty() || output.cut) return false;
    count = TakeRoom(output, count);
    if (!output.file.Write(bytes, count)) {
        output.failure = SystemText(output.file.Error());
        return false;
    }
    output.dataBytes += count;
    return !output.cut;
}

// Decodes sampleFrames frames of ADPCM from the bit reader's position and
// appends them, a bounded number of whole packets at a time, decoded straight
// into the output's buffer where it has room.
bool CSwfFile::AppendAdpcm(SoundOutput& output, uint32_t sampleFrames, bool isStereo, bool is16Bit) {
    if (sampleFrames == 0) return true;
    const size_t frameBytes = (isStereo ? 2u : 1u) * (is16Bit ? 2u : 1u);
    const uint32_t codeSize = ReadAdpcmCodeSize();
    for (uint32_t done = 0; done < sampleFrames;) {
        if (!output.failure.empty() || output.cut) return false;
        const uint32_t frames = std::min(sampleFrames - done, kDecodeChunkFrames);
        const size_t bytes = frames * frameBytes;
        if (uint8_t* at = output.file.Reserve(bytes)) {
            DecodeAdpcmPackets(codeSize, frames, isStereo, is16Bit, at);
            const size_t kept = TakeRoom(output, bytes);
            output.file.Commit(kept);
            output.dataBytes += kept;
            if (output.cut) return false;
        } else {
            if (decodeBuffer.size() < kDecodeChunkFrames * 4) {
                try {
                    decodeBuffer.resize(kDecodeChunkFrames * 4);
                } catch (const std::bad_alloc&) {
                    output.failure = kOutOfMemory;
                    return false;
                }
            }
            DecodeAdpcmPackets(codeSize, frames, isStereo, is16Bit, decodeBuffer.data());
            if (!Append(output, decodeBuffer.data(), bytes)) return false;
        }
        done += frames;
    }
    return true;
}

// Completes the file: a WAV header gets the sizes of its real length. False
// when that or a write or the close failed (the reason goes to
// output.failure).
bool CSwfFile::FinishOutput(SoundOutput& output) {
    bool ok = true;
    if (output.isWav) {
        const uint64_t size = output.file.Size();
        const uint64_t largest = std::numeric_limits<uint32_t>::max();
        uint8_t field[4];
        PutU32(field, static_cast<uint32_t>(std::min(size - 8, largest)));
        ok = output.file.Patch(4, field, sizeof field);
        PutU32(field, static_cast<uint32_t>(std::min(size - kWavHeaderSize, largest)));
        ok = ok && output.file.Patch(40, field, sizeof field);
    }
    ok = output.file.Close() && ok;
    if (!ok && output.failure.empty()) output.failure = SystemText(output.file.Error());
    return ok;
}

// Gives the finished file its name. Should something have taken the name
// meanwhile (another program), the file takes the next free number, as a
// name taken before the file was made would. The name stays held when this
// fails.
bool CSwfFile::PublishOutput(SoundOutput& output, SoundFileInfo& info) {
    for (;;) {
        int error = 0;
        if (output.file.Publish(info.path, &error)) {
            ReleaseName(info.path);
            return true;
        }
        if (error != EEXIST) {
            output.failure = SystemText(error);
            return false;
        }
        ReleaseName(info.path);
        info.path = MakeOutputName(info.isMp3 != 0, &error);
        if (error != 0) {
            output.failure = SystemText(error);
            return false;
        }
    }
}

// Finishes a sound's file: it takes its name and is listed when every write
// succeeded (a cut sound is listed with the frames written, and reported as
// cut); it is removed and reported otherwise. A stream that got no frames is
// removed without a report, and one that got no block never had a file.
bool CSwfFile::FinishSound(SoundOutput& output, SoundFileInfo& info, bool isStream) {
    if (output.cut) info.sampleCount = static_cast<uint32_t>(output.dataBytes / output.frameBytes);
    const bool quiet = isStream && (!output.file.IsCreated() || (output.failure.empty() && info.sampleCount == 0));
    if (quiet || !output.failure.empty() || !FinishOutput(output) || !PublishOutput(output, info)) {
        output.file.Discard();
        if (!quiet) unwritten.push_back({info.path, output.failure});
        ReleaseName(info.path);
        return false;
    }
    info.stamp = output.file.Stamp();
    try {
        produced.push_back(info);
    } catch (const std::bad_alloc&) {
        RemoveIfUnchanged(info.path, info.stamp);  // a file that is not listed would outlive the movie's failure
        throw;
    }
    if (output.cut) unwritten.push_back({info.path, kCutReason, UnwrittenSound::Kind::Cut});
    return true;
}

void CSwfFile::RemoveProduced() {
    for (const SoundFileInfo& record : produced) RemoveIfUnchanged(record.path, record.stamp);
    produced.clear();
    unwritten.clear();
    skipped.clear();
    embeddedReports.clear();
    damaged.clear();
}

void CSwfFile::AbandonExtraction() {
    auto drop = [](StreamState& state) {
        state.decoder.reset();
        state.output.file.Discard();
        if (state.IsOpen()) ReleaseName(state.info.path);
        state.info.path.clear();
    };
    drop(stream);
    for (StreamState& suspended : streamStack) drop(suspended);
    streamStack.clear();
    RemoveProduced();
    data.reset();
}

bool CSwfFile::ExportPcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, false);
    info.origin = eventOrigin;
    const uint32_t length = nextTagPos - pos;
    info.sampleCount = static_cast<uint32_t>(
        std::min<uint64_t>(sampleCount, PcmFramesHeld(length, info.channels, info.bitsPerSample)));
    SoundOutput output;
    NameOutput(output, info);
    if (!CreateOutputFile(output, info, eventBuffer)) return false;
    Append(output, data.get() + pos, length);
    return FinishSound(output, info, false);
}

bool CSwfFile::ExportAdpcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, false);
    info.origin = eventOrigin;
    const uint64_t held = AdpcmFramesHeld(data.get() + pos, nextTagPos - pos, info.channels, is16Bit);
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(sampleCount, held));
    info.sampleCount = frames;
    SoundOutput output;
    NameOutput(output, info);
    if (!CreateOutputFile(output, info, eventBuffer)) return false;
    AppendAdpcm(output, frames, isStereo, is16Bit);
    return FinishSound(output, info, false);
}

bool CSwfFile::ExportMp3Sound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount) {
    SoundFileInfo info = DescribeSound(rateIndex, is16Bit, isStereo, sampleCount, true);
    info.origin = eventOrigin;
    SoundOutput output;
    NameOutput(output, info);
    if (!CreateOutputFile(output, info, eventBuffer)) return false;
    Append(output, data.get() + pos, nextTagPos - pos);
    return FinishSound(output, info, false);
}

// Decodes the sound data in pieces and keeps no more frames than its
// SoundSampleCount (the decoder gives whole blocks of samples).
bool CSwfFile::ExportSpeechSound(uint32_t format, uint32_t rateIndex, bool isStereo, uint32_t sampleCount) {
    const std::optional<SpeechFormat> speech = SpeechFormatOf(format, rateIndex, isStereo);
    if (!speech) return false;
    SoundFileInfo info = DescribeSpeech(*speech, sampleCount);
    info.origin = eventOrigin;
    SoundOutput output;
    NameOutput(output, info);
    CSpeechDecoder decoder;
    std::string why;
    if (output.failure.empty() && !decoder.Open(speech->codec, speech->sampleRate, speech->channels, &why)) {
        output.failure = why;
    }
    if (!CreateOutputFile(output, info, eventBuffer)) return false;
    uint64_t frames = AppendDecoded(output, decoder, data.get() + pos, nextTagPos - pos, sampleCount);
    frames += FinishDecoding(output, decoder, sampleCount - frames);
    info.sampleCount = static_cast<uint32_t>(frames);
    if (decoder.OutOfMemory() && output.failure.empty()) output.failure = kOutOfMemory;
    if (!FinishSound(output, info, false)) return false;
    // Damage past the frames the sound declares costs it nothing.
    if (decoder.DamagedPackets() > 0 && frames < sampleCount) {
        damaged.push_back({info.path, DamagedDataText(speech->codec) + std::to_string(frames) + " of its " +
                                          std::to_string(sampleCount) + " sample frames could be decoded"});
    }
    return true;
}

// Hands bytes to the decoder, a piece at a time unless it must take them
// whole, and appends what it gives, up to maxFrames frames.
uint64_t CSwfFile::AppendDecoded(SoundOutput& output, CSpeechDecoder& decoder, const uint8_t* bytes, size_t count,
                                 uint64_t maxFrames) {
    if (maxFrames == 0 || !output.failure.empty() || output.cut) return 0;
    uint64_t frames = 0;
    const CSpeechDecoder::Sink sink = [&](const int16_t* samples, size_t given) {
        return AppendSamples(output, samples, given, maxFrames, frames);
    };
    const size_t piece = decoder.TakesWholePackets() ? count : kSpeechPieceBytes;
    for (size_t done = 0; done < count;) {
        const size_t size = std::min(piece, count - done);
        if (!decoder.Decode(bytes + done, size, sink)) break;
        done += size;
    }
    return frames;
}

// The samples the decoder still holds, up to maxFrames frames; the decoder
// is closed.
uint64_t CSwfFile::FinishDecoding(SoundOutput& output, CSpeechDecoder& decoder, uint64_t maxFrames) {
    uint64_t frames = 0;
    if (maxFrames == 0 || !output.failure.empty() || output.cut) {
        decoder.Close();
        return 0;
    }
    decoder.Finish([&](const int16_t* samples, size_t given) {
        return AppendSamples(output, samples, given, maxFrames, frames);
    });
    return frames;
}

// Appends up to maxFrames − frames of the given frames and counts what the
// output took; false once it takes nothing more.
bool CSwfFile::AppendSamples(SoundOutput& output, const int16_t* samples, size_t given, uint64_t maxFrames,
                             uint64_t& frames) {
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(given, maxFrames - frames));
    const uint64_t before = output.dataBytes;
    const bool more = Append(output, reinterpret_cast<const uint8_t*>(samples), kept * output.frameBytes);
    frames += (output.dataBytes - before) / output.frameBytes;
    return more && frames < maxFrames;
}

// Names the output of the stream whose head was just read: PCM, ADPCM and
// MP3 streams, and speech streams when they are asked for.
bool CSwfFile::OpenStreamOutput() {
    const SoundCodec codec = CodecOfFormat(stream.format);
    const bool speech = extractSpeech && IsSpeechCodec(codec);
    if (stream.blockSampleCount == 0 || (stream.format > 3 && !speech)) return false;
    SoundFileInfo& info = stream.info;
    if (speech) {
        info = DescribeSpeech(*SpeechFormatOf(stream.format, stream.rateIndex, stream.isStereo != 0), 0);
    } else {
        info.sampleCount = 0;
        info.sampleRate = kSoundRates[stream.rateIndex & 3];
        info.bitsPerSample = stream.is16Bit ? 16 : 8;
        info.channels = stream.isStereo ? 2 : 1;
        info.isMp3 = stream.format == 2 ? 1 : 0;
    }
    info.origin = SoundOrigin{};
    info.origin.codec = codec;
    info.origin.format = stream.format;
    info.origin.isStream = true;
    info.origin.timeline = timeline;
    // The file itself is made when the first block comes: a stream without
    // blocks uses its number but costs no file.
    NameOutput(stream.output, info);
    return stream.IsOpen();
}

// Appends one SoundStreamBlock. A PCM block counts the head's count whatever
// its length (movies cut the last block short, or alternate lengths around
// the count); an ADPCM block the head's count cut to the frames its bits
// hold, since only those are decoded; an MP3 block states its own count.
// Once the output has failed or is cut, blocks are passed over.
void CSwfFile::WriteStreamBlock() {
    SoundOutput& output = stream.output;
    SoundFileInfo& info = stream.info;
    const std::optional<SpeechFormat> speech = SpeechFormatOf(stream.format, stream.rateIndex, stream.isStereo != 0);
    if (!output.file.IsCreated()) {
        if (speech && output.failure.empty()) {
            // One decoder for the whole stream: it carries its state from block to block.
            stream.decoder = std::make_unique<CSpeechDecoder>();
            std::string why;
            if (!stream.decoder->Open(speech->codec, speech->sampleRate, speech->channels, &why)) output.failure = why;
        }
        if (!CreateOutputFile(output, info, streamBuffer)) return;
    }
    if (!output.failure.empty() || output.cut) return;
    const uint32_t end = nextTagPos;
    if (speech) {
        const size_t damagedBefore = stream.decoder->DamagedPackets();
        const uint64_t frames =
            AppendDecoded(output, *stream.decoder, data.get() + pos, end - pos, std::numeric_limits<uint32_t>::max());
        info.sampleCount = AddFrames(info.sampleCount, frames);
        ++stream.speechBlocks;
        if (stream.decoder->DamagedPackets() > damagedBefore) ++stream.damagedBlocks;
        if (stream.decoder->OutOfMemory() && output.failure.empty()) output.failure = kOutOfMemory;
        return;
    }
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
    if (stream.decoder) {
        const uint64_t frames =
            FinishDecoding(stream.output, *stream.decoder, std::numeric_limits<uint32_t>::max() - stream.info.sampleCount);
        stream.info.sampleCount = AddFrames(stream.info.sampleCount, frames);
        if (stream.decoder->OutOfMemory() && stream.output.failure.empty()) stream.output.failure = kOutOfMemory;
        stream.decoder.reset();
    }
    if (FinishSound(stream.output, stream.info, true) && stream.damagedBlocks > 0) {
        damaged.push_back({stream.info.path, DamagedDataText(stream.info.origin.codec) +
                                                 std::to_string(stream.damagedBlocks) + " of its " +
                                                 std::to_string(stream.speechBlocks) + " blocks could not be decoded whole"});
    }
    stream.output = SoundOutput{};
    stream.info.path.clear();
    stream.speechBlocks = 0;
    stream.damagedBlocks = 0;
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
        FileState stamp;
        if (!EncodeWavToMp3(record.path, mp3Path, &frames, &rate, &reason, Mp3Target::KeepExisting, &stamp)) {
            // The sound is the WAV file that stays; the reason names the MP3 file it could not become.
            const size_t slash = mp3Path.rfind('/');
            const std::string mp3Name = slash == std::string::npos ? mp3Path : mp3Path.substr(slash + 1);
            unwritten.push_back({record.path, kNotConverted + mp3Name + ": " + reason, UnwrittenSound::Kind::NotConverted});
            continue;
        }
        // The record names the MP3 before the WAV goes, so that memory running
        // out from here on still finds the MP3 to remove.
        const std::string wavPath = std::exchange(record.path, mp3Path);
        const FileState wavStamp = std::exchange(record.stamp, stamp);
        record.isMp3 = 1;
        record.sampleCount = FramesAtRate(frames, record.sampleRate, rate);
        record.sampleRate = rate;
        RemoveIfUnchanged(wavPath, wavStamp);
        for (UnwrittenSound& sound : unwritten) {
            if (sound.path == wavPath) sound.path = mp3Path;  // a cut sound is cut in its MP3 too
        }
        for (DamagedSound& sound : damaged) {
            if (sound.path == wavPath) sound.path = mp3Path;
        }
    }
}
