/*
 * Tells from the bytes in memory which kind of audio file they hold and reads its channels, rate
 * and length. RecogniseAudioFile picks one parser by the first bytes, and that parser's answer is
 * final: a file that fails its checks is not tried as another kind. The parsers check that a field
 * lies within the bytes before they read it, and they hold lengths to 32 bits through Clamp32.
 * OggPageCrc is also open to callers outside.
 */
#include "audio/AudioFiles.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "audio/Mp3Frames.h"

namespace {

constexpr size_t kOggHeaderBytes = 27;
constexpr size_t kOggCrcOffset = 22;
// How far from the end the last page of an Ogg stream is looked for: a page
// holds at most 255 segments of 255 bytes.
constexpr size_t kOggLastPageReach = kOggHeaderBytes + 255 + 255 * 255;
constexpr size_t kFlacStreamInfoBytes = 34;

bool StartsWith(std::span<const uint8_t> bytes, size_t at, const char* text) {
    const size_t length = std::strlen(text);
    // The offset is compared first, so that the subtraction cannot wrap.
    return at <= bytes.size() && bytes.size() - at >= length && std::memcmp(bytes.data() + at, text, length) == 0;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// Ogg positions have 64 bits and FLAC counts 36; larger values stop at the maximum instead of
// wrapping to a short length.
uint32_t Clamp32(uint64_t value) { return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX)); }

// Built once, on first use. Each entry is the remainder of one byte fed in from the top bit: entry
// 1 is shifted up seven times, and the eighth shift leaves 0x04C11DB7.
const std::array<uint32_t, 256>& OggCrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

// Tags are cut from both ends before the frames are read, so a file of nothing but tags gives
// none. The length comes from the run of frames.
std::optional<AudioFileFacts> Mp3Facts(std::span<const uint8_t> bytes) {
    const size_t lead = LeadingTagsSize(bytes);
    if (lead >= bytes.size()) return std::nullopt;
    std::span<const uint8_t> audio = bytes.subspan(lead);
    const size_t trailing = TrailingTagsSize(audio);
    if (trailing >= audio.size()) return std::nullopt;
    audio = audio.first(audio.size() - trailing);
    if (!StartsWithMpegAudio(audio)) return std::nullopt;
    const MpegFrameRun run = ReadMpegFrameRun(audio, 0);
    AudioFileFacts facts;
    facts.kind = AudioFileKind::Mp3;
    facts.channels = static_cast<uint16_t>(run.first.Channels());
    facts.bitsPerSample = 16;
    facts.sampleRate = run.first.sampleRate;
    facts.sampleFrames = Clamp32(run.sampleFrames);
    return facts;
}

// The chunks of a RIFF WAVE file up to the header of its "data" chunk: every
// chunk before it lies whole in bytes, and a valid "fmt " chunk comes first
// among them. The data itself may be cut short.
std::optional<AudioFileFacts> WavFacts(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12 || !StartsWith(bytes, 0, "RIFF") || !StartsWith(bytes, 8, "WAVE")) return std::nullopt;
    if (Le32(bytes.data() + 4) < 4 + 8 + 16) return std::nullopt;  // room for WAVE and a format chunk
    std::optional<AudioFileFacts> format;
    uint16_t blockAlign = 0;
    // The offset never passes the end of the bytes here, which keeps the subtraction from
    // wrapping; the check at the foot of the loop holds this up.
    for (size_t at = 12; bytes.size() - at >= 8;) {
        const uint8_t* chunk = bytes.data() + at;
        const uint64_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format) return std::nullopt;
            // Counts what is there, not what is claimed: a size of 1000 with 401 bytes present and
            // blocks of 4 gives 100 frames. The division is sound because a format is stored only
            // with a block size other than 0.
            format->sampleFrames = Clamp32(std::min<uint64_t>(size, bytes.size() - at - 8) / blockAlign);
            return format;
        }
        if (size > bytes.size() - at - 8) return std::nullopt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || format) return std::nullopt;
            const uint8_t* body = chunk + 8;
            const uint16_t tag = Le16(body), channels = Le16(body + 2), bits = Le16(body + 14);
            const uint32_t rate = Le32(body + 4);
            blockAlign = Le16(body + 12);
            if (tag == 0 || channels == 0 || rate == 0 || blockAlign == 0 || bits == 0 || bits > 64) return std::nullopt;
            format = AudioFileFacts{AudioFileKind::Wav, channels, bits, rate, 0};
        }
        // Chunks are padded to an even length: a size of 17 moves on by 8 + 17 + 1 = 26 bytes.
        at += 8 + size + (size & 1);
        if (at > bytes.size()) return std::nullopt;
    }
    return std::nullopt;
}

// The granule position of the last page of the stream serial, looked for
// near the end; none when it is not found there.
std::optional<uint64_t> LastGranule(std::span<const uint8_t> bytes, uint32_t serial) {
    const size_t from = bytes.size() > kOggLastPageReach ? bytes.size() - kOggLastPageReach : 0;
    // Goes backwards from the last place where a whole header fits. The offset drops before the
    // body runs: for 100 bytes it starts at 74 and the first look is at 73, since 73 + 27 = 100.
    for (size_t at = bytes.size() >= kOggHeaderBytes ? bytes.size() - kOggHeaderBytes + 1 : 0; at-- > from;) {
        const uint8_t* page = bytes.data() + at;
        // Pages of other streams mixed into the same file carry another serial and are passed
        // over.
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0 || Le32(page + 14) != serial) continue;
        const uint64_t granule = Le64(page + 6);
        if (granule != UINT64_MAX) return granule;  // -1: no packet ends on that page
    }
    return std::nullopt;
}

std::optional<AudioFileFacts> OggFacts(std::span<const uint8_t> bytes) {
    if (bytes.size() < kOggHeaderBytes || !StartsWith(bytes, 0, "OggS") || bytes[4] != 0) return std::nullopt;
    const uint8_t type = bytes[5];
    // The flags must say that a stream begins here (0x02) and that no packet is continued (0x01);
    // unknown flags are refused.
    if ((type & ~0x07u) != 0 || (type & 0x02) == 0 || (type & 0x01) != 0) return std::nullopt;
    const size_t segments = bytes[26];
    if (bytes.size() < kOggHeaderBytes + segments) return std::nullopt;
    size_t body = 0;
    // The segment table gives the body's length as a sum of bytes: one segment of 30 makes a page
    // of 27 + 1 + 30 = 58.
    for (size_t i = 0; i < segments; ++i) body += bytes[kOggHeaderBytes + i];
    const size_t pageSize = kOggHeaderBytes + segments + body;
    if (bytes.size() < pageSize || OggPageCrc(bytes.first(pageSize)) != Le32(bytes.data() + kOggCrcOffset))
        return std::nullopt;
    AudioFileFacts facts;
    facts.kind = AudioFileKind::Ogg;
    facts.bitsPerSample = 16;
    const std::span<const uint8_t> packet = bytes.subspan(kOggHeaderBytes + segments, body);
    const uint32_t serial = Le32(bytes.data() + 14);
    uint64_t skip = 0;
    // A stream of another codec is still recognised as Ogg, with channels, rate and length left at
    // 0.
    if (packet.size() >= 16 && StartsWith(packet, 0, "\x01vorbis")) {
        facts.channels = packet[11];
        facts.sampleRate = Le32(packet.data() + 12);
    } else if (packet.size() >= 19 && StartsWith(packet, 0, "OpusHead")) {
        facts.channels = packet[9];
        facts.sampleRate = 48000;  // Opus always decodes at 48 kHz
        // Opus counts samples to be dropped at the start in its positions: a last position of
        // 48312 with a skip of 312 leaves 48000 frames, one second.
        skip = Le16(packet.data() + 10);
    }
    if (facts.sampleRate != 0) {
        // A position not beyond the skip leaves the length at 0, so the subtraction cannot wrap.
        if (const std::optional<uint64_t> granule = LastGranule(bytes, serial); granule && *granule > skip)
            facts.sampleFrames = Clamp32(*granule - skip);
    }
    return facts;
}

// STREAMINFO: block sizes (16 bits each), frame sizes (24 bits each), then
// 20 bits of sample rate, 3 of channels - 1, 5 of bits - 1, 36 of samples.
std::optional<AudioFileFacts> FlacFacts(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8 + kFlacStreamInfoBytes || !StartsWith(bytes, 0, "fLaC")) return std::nullopt;
    // The top bit only marks the last metadata block and is masked off; type 0 is STREAMINFO.
    if ((bytes[4] & 0x7F) != 0 || Be24(bytes.data() + 5) != kFlacStreamInfoBytes) return std::nullopt;
    const uint8_t* info = bytes.data() + 8;
    const uint32_t minBlock = Be16(info), maxBlock = Be16(info + 2);
    const uint32_t minFrame = Be24(info + 4), maxFrame = Be24(info + 7);
    // The fields cross byte borders. Bytes 0A C4 42 F0 give 0x0AC44 = 44100 Hz, then 1 + 1 = 2
    // channels and 15 + 1 = 16 bits; the low half of the fourth byte begins the sample count.
    const uint32_t rate = uint32_t(info[10]) << 12 | uint32_t(info[11]) << 4 | info[12] >> 4;
    const uint32_t channels = ((info[12] >> 1) & 7) + 1;
    const uint32_t bits = ((info[12] & 1) << 4 | info[13] >> 4) + 1;
    const uint64_t samples = uint64_t(info[13] & 0x0F) << 32 | uint64_t(info[14]) << 24 | uint64_t(info[15]) << 16 |
                             uint64_t(info[16]) << 8 | info[17];
    // A frame size of 0 means unknown, so the two are compared only when both are given. A sample
    // count of 0 also means unknown and is passed on as it is.
    if (minBlock < 16 || maxBlock < minBlock || rate == 0 || rate > 655350 || bits < 4 ||
        (minFrame != 0 && maxFrame != 0 && maxFrame < minFrame))
        return std::nullopt;
    return AudioFileFacts{AudioFileKind::Flac, static_cast<uint16_t>(channels), static_cast<uint16_t>(bits), rate,
                          Clamp32(samples)};
}

}  // namespace

uint32_t OggPageCrc(std::span<const uint8_t> page) {
    const std::array<uint32_t, 256>& table = OggCrcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        // The stored CRC was computed with its own four bytes, 22 to 25, as zeros, so they are
        // read so here and the page itself stays unchanged.
        const uint8_t byte = (i >= kOggCrcOffset && i < kOggCrcOffset + 4) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

std::optional<AudioFileFacts> RecogniseAudioFile(std::span<const uint8_t> bytes) {
    // Also covers the reads of the first two bytes below.
    if (bytes.size() < 4) return std::nullopt;
    if (StartsWith(bytes, 0, "RIFF")) return WavFacts(bytes);
    if (StartsWith(bytes, 0, "OggS")) return OggFacts(bytes);
    if (StartsWith(bytes, 0, "fLaC")) return FlacFacts(bytes);
    // Without a tag, MPEG audio begins with eleven set bits: FF and the top three bits of the next
    // byte.
    if (StartsWith(bytes, 0, "ID3") || (bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0)) return Mp3Facts(bytes);
    return std::nullopt;
}

const char* AudioFileExtension(AudioFileKind kind) {
    switch (kind) {
    case AudioFileKind::Mp3: return ".mp3";
    case AudioFileKind::Wav: return ".wav";
    case AudioFileKind::Ogg: return ".ogg";
    case AudioFileKind::Flac: return ".flac";
    }
    // Reached only by a value outside the enumeration.
    return ".bin";
}
