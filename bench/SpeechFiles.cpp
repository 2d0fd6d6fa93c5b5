/*
 * Encodes one mono tone to Nellymoser packets once and writes them in three wrappings, so that the
 * files carry the same coded audio. The packets are grouped into blocks for the streamed movie and
 * the FLV file, and joined whole for the event sound. FLV stores its multi-byte fields big-endian,
 * hence the two byte-pushing helpers.
 */
#include "SpeechFiles.h"

#include "BenchFiles.h"
#include "support/SpeechCodecs.h"
#include "support/SwfWriter.h"

namespace bench {

namespace {

using testsupport::Bytes;

constexpr uint32_t kRate = 22050;
constexpr size_t kPacketsPerBlock = 8;  // 2,048 frames, about a frame of an 11 fps movie

void PutU24BE(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutU32BE(Bytes& out, uint32_t v) {
    PutU24BE(out, v >> 8);
    out.push_back(static_cast<uint8_t>(v));
}

// An FLV file of audio tags only, one tag a block, each led by the sound
// flags byte of FLV (Nellymoser, 22 kHz, 16-bit, mono).
Bytes FlvOf(const std::vector<Bytes>& blocks) {
    Bytes out = {'F', 'L', 'V', 1, 0x04};
    // The header's own length, which is the offset where the FLV body begins.
    PutU32BE(out, 9);
    PutU32BE(out, 0);  // the size of the tag before the first
    uint64_t frames = 0;
    for (const Bytes& block : blocks) {
        // The sound flags byte counts as part of the tag's data.
        const uint32_t size = static_cast<uint32_t>(block.size() + 1);
        // Taken from the running total so that rounding does not add up: 2,048 frames give 92 ms,
        // 4,096 give 185.
        const uint32_t ms = static_cast<uint32_t>(frames * 1000 / kRate);
        out.push_back(8);  // audio
        PutU24BE(out, size);
        PutU24BE(out, ms & 0xFFFFFF);
        // The top eight bits of the time follow the lower 24.
        out.push_back(static_cast<uint8_t>(ms >> 24));
        PutU24BE(out, 0);  // stream id
        out.push_back(testsupport::SoundFlags(testsupport::kFormatNelly, testsupport::kRate22k, true, false));
        testsupport::Append(out, block);
        // The trailing size covers the 11-byte tag header too: 512 bytes of packets make 513, then
        // 524.
        PutU32BE(out, size + 11);
        // Each 64-byte packet stands for 256 sample frames.
        frames += block.size() / 64 * 256;
    }
    return out;
}

}  // namespace

void WriteSpeechFiles(const std::string& dir) {
    const std::vector<Bytes> packets = testsupport::EncodeSpeech(
        testsupport::SpeechKind::Nellymoser, kRate, 1, testsupport::SpeechTone(kRate * kMovieSeconds, 1, kRate, 330.0));
    std::vector<Bytes> blocks;
    for (size_t i = 0; i < packets.size(); i += kPacketsPerBlock) {
        Bytes block;
        // The last block may hold fewer packets than the others.
        for (size_t k = i; k < packets.size() && k < i + kPacketsPerBlock; ++k) testsupport::Append(block, packets[k]);
        blocks.push_back(block);
    }
    testsupport::SwfWriter movie;
    // A block of 2,048 frames lasts about 93 ms, so one block per movie frame roughly keeps pace
    // at 11 frames a second.
    movie.FrameRate(0, 11).Tag(testsupport::kTagSoundStreamHead,
                               testsupport::SoundStreamHeadBody(
                                   testsupport::SoundFlags(testsupport::kFormatNelly, testsupport::kRate22k, true, false),
                                   static_cast<uint16_t>(kPacketsPerBlock * 256)));
    for (const Bytes& block : blocks) {
        movie.Tag(testsupport::kTagSoundStreamBlock, block).Tag(testsupport::kTagShowFrame, {});
    }
    movie.End().WriteTo(dir + "/nelly-stream.swf");
    testsupport::SwfWriter()
        .Tag(testsupport::kTagDefineSound,
             testsupport::DefineSoundBody(1, testsupport::SoundFlags(testsupport::kFormatNelly, testsupport::kRate22k, true, false),
                                          kRate * kMovieSeconds, testsupport::Joined(packets)))
        .End()
        .WriteTo(dir + "/nelly-event.swf");
    testsupport::WriteFile(dir + "/nelly-stream.flv", FlvOf(blocks));
}

}  // namespace bench
