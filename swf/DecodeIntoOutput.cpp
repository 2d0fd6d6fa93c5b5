#include "swf/DecodeIntoOutput.h"

#include <algorithm>
#include <bit>
#include <new>

#include "swf/AdpcmDecoder.h"

namespace {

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

// Appends up to maxFrames − frames of the given frames and counts what the
// output took; false once it takes nothing more.
bool AppendSamples(CSoundOutput& output, const int16_t* samples, size_t given, uint64_t maxFrames, uint64_t& frames) {
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(given, maxFrames - frames));
    CSoundFileWriter& file = output.File();
    const uint64_t before = file.DataBytes();
    const bool more = output.Append(reinterpret_cast<const uint8_t*>(samples), kept * file.FrameBytes());
    frames += (file.DataBytes() - before) / file.FrameBytes();
    return more && frames < maxFrames;
}

}  // namespace

bool AppendAdpcm(CSoundOutput& output, CSwfBitReader& bits, uint32_t sampleFrames, bool isStereo, bool is16Bit,
                 std::vector<uint8_t>& spare) {
    if (sampleFrames == 0) return true;
    const size_t frameBytes = (isStereo ? 2u : 1u) * (is16Bit ? 2u : 1u);
    const uint32_t codeSize = ReadAdpcmCodeSize(bits);
    CSoundFileWriter& file = output.File();
    for (uint32_t done = 0; done < sampleFrames;) {
        if (!output.TakesMore()) return false;
        const uint32_t frames = std::min(sampleFrames - done, kDecodeChunkFrames);
        const size_t bytes = frames * frameBytes;
        if (uint8_t* at = file.Reserve(bytes)) {
            DecodeAdpcmPackets(bits, codeSize, frames, isStereo, is16Bit, at);
            if (!file.Commit(bytes)) return false;
        } else {
            if (spare.size() < kDecodeChunkFrames * 4) {
                try {
                    spare.resize(kDecodeChunkFrames * 4);
                } catch (const std::bad_alloc&) {
                    output.Fail(ReasonCode::OutOfMemory);  // this sound fails alone
                    return false;
                }
            }
            DecodeAdpcmPackets(bits, codeSize, frames, isStereo, is16Bit, spare.data());
            if (!output.Append(spare.data(), bytes)) return false;
        }
        done += frames;
    }
    return true;
}

uint64_t AppendDecoded(CSoundOutput& output, CSpeechDecoder& decoder, ByteSpan bytes, uint64_t maxFrames) {
    if (maxFrames == 0 || !output.TakesMore()) return 0;
    uint64_t frames = 0;
    const CSpeechDecoder::Sink sink = [&](const int16_t* samples, size_t given) {
        return AppendSamples(output, samples, given, maxFrames, frames);
    };
    const size_t piece = decoder.TakesWholePackets() ? bytes.size : kSpeechPieceBytes;
    for (size_t done = 0; done < bytes.size;) {
        const size_t size = std::min(piece, bytes.size - done);
        if (!decoder.Decode(bytes.data + done, size, sink)) break;
        done += size;
    }
    return frames;
}

uint64_t FinishDecoding(CSoundOutput& output, CSpeechDecoder& decoder, uint64_t maxFrames) {
    uint64_t frames = 0;
    if (maxFrames == 0 || !output.TakesMore()) {
        decoder.Close();
        return 0;
    }
    decoder.Finish([&](const int16_t* samples, size_t given) {
        return AppendSamples(output, samples, given, maxFrames, frames);
    });
    return frames;
}
