/*
 * Works out the length of MPEG audio frames and of the tags around them from a view of bytes,
 * keeping no state between calls. A parsed header gives its frame's length, a run follows those
 * lengths from frame to frame, and the check for MPEG audio judges that run. The tag functions
 * each recognise one kind of tag, and TrailingTagsSize peels them off from the end backwards. A
 * tag's size is what the tag claims and can exceed the view, so compare it with the view's size
 * before slicing.
 */
#include "audio/Mp3Frames.h"

#include <cstring>

namespace {

// Bit rates in kbit/s by index (0 is the free format, 15 reserved).
constexpr uint16_t kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG 1, layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG 1, layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG 1, layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG 2 and 2.5, layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG 2 and 2.5, layers II, III
};
constexpr uint32_t kMpeg1SampleRates[3] = {44100, 48000, 32000};

// Compares by subtraction after checking at, so that a large at cannot wrap round and pass.
bool StartsWith(std::span<const uint8_t> bytes, size_t at, const char* text) {
    const size_t length = std::strlen(text);
    return at <= bytes.size() && bytes.size() - at >= length && std::memcmp(bytes.data() + at, text, length) == 0;
}

uint32_t LittleEndian32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Four bytes of seven bits each, as ID3v2 stores sizes; none when a high bit is set.
std::optional<size_t> Syncsafe(const uint8_t* at) {
    if ((at[0] | at[1] | at[2] | at[3]) & 0x80) return std::nullopt;
    // Each byte counts 128 times the one after it: 00 00 02 01 gives 2 * 128 + 1 = 257.
    return size_t(at[0]) << 21 | size_t(at[1]) << 14 | size_t(at[2]) << 7 | size_t(at[3]);
}

// The size an ID3v2 header or footer of ten bytes at `at` gives (id "ID3"
// or "3DI"): with its header, and the footer when there is one.
size_t Id3v2SizeAt(std::span<const uint8_t> bytes, size_t at, const char* id) {
    if (!StartsWith(bytes, at, id) || bytes.size() - at < 10) return 0;
    const uint8_t* header = bytes.data() + at;
    const uint8_t major = header[3], revision = header[4], flags = header[5];
    if (major == 0xFF || revision == 0xFF) return 0;
    const std::optional<size_t> body = Syncsafe(header + 6);
    if (!body) return 0;
    const bool footer = major >= 4 && (flags & 0x10) != 0;  // only version 2.4 has a footer
    // The stored size covers neither header nor footer: a body of 257 makes 267 bytes, or 277 with
    // a footer.
    return 10 + *body + (footer ? 10 : 0);
}

}  // namespace

// FF FB 90 00 reads as MPEG 1, layer III, no CRC, rate index 9 (128 kbit/s) and 44100 Hz. Its
// frame takes 144 * 128000 / 44100 = 417 bytes, rounded down, or 418 when padded.
std::optional<MpegFrameHeader> ParseMpegFrameHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < kMpegHeaderSize) return std::nullopt;
    const uint8_t b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
    if (bytes[0] != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
    const unsigned versionBits = (b1 >> 3) & 3, layerBits = (b1 >> 1) & 3;
    const unsigned rateIndex = b2 >> 4, sampleRateIndex = (b2 >> 2) & 3, emphasis = b3 & 3;
    // Must come before the tables are used: sample rate index 3 would read past kMpeg1SampleRates,
    // and rate index 0 would give a frame no length.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || sampleRateIndex == 3 ||
        emphasis == 2)
        return std::nullopt;

    MpegFrameHeader header;
    header.version = versionBits == 3 ? MpegVersion::Mpeg1 : versionBits == 2 ? MpegVersion::Mpeg2 : MpegVersion::Mpeg25;
    // The layer bits count down: 3 is layer I, 1 is layer III.
    header.layer = 4 - static_cast<int>(layerBits);
    header.hasCrc = (b1 & 1) == 0;
    header.padded = (b2 >> 1) & 1;
    header.channelMode = static_cast<MpegChannelMode>(b3 >> 6);

    const bool mpeg1 = header.version == MpegVersion::Mpeg1;
    const int table = mpeg1 ? header.layer - 1 : (header.layer == 1 ? 3 : 4);
    header.bitrate = kBitrates[table][rateIndex] * 1000u;
    // Shifts 44100 to 22050 for MPEG 2 and to 11025 for MPEG 2.5.
    header.sampleRate = kMpeg1SampleRates[sampleRateIndex] >> (mpeg1 ? 0 : header.version == MpegVersion::Mpeg2 ? 1 : 2);

    const uint32_t padding = header.padded ? 1 : 0;
    if (header.layer == 1) {
        header.sampleFrames = 384;
        header.frameSize = (12 * header.bitrate / header.sampleRate + padding) * 4;
    } else if (header.layer == 2 || mpeg1) {
        header.sampleFrames = 1152;
        header.frameSize = 144 * header.bitrate / header.sampleRate + padding;
    } else {
        header.sampleFrames = 576;  // layer III of MPEG 2 and 2.5: one granule
        header.frameSize = 72 * header.bitrate / header.sampleRate + padding;
    }
    return header;
}

MpegFrameRun ReadMpegFrameRun(std::span<const uint8_t> bytes, size_t offset, size_t maxFrames) {
    MpegFrameRun run;
    run.begin = run.end = offset;
    if (offset > bytes.size()) return run;
    while (run.frames < maxFrames) {
        const std::optional<MpegFrameHeader> header = ParseMpegFrameHeader(bytes.subspan(run.end));
        // run.end never passes bytes.size(), so the subtraction cannot wrap. A parsed frame size
        // is never 0, so each turn moves forward.
        if (!header || header->frameSize > bytes.size() - run.end) break;
        if (run.frames == 0) {
            // Bit rate, padding and channel mode may differ from frame to frame, so a variable bit
            // rate does not end the run.
            run.first = *header;
        } else if (header->version != run.first.version || header->layer != run.first.layer ||
                   header->sampleRate != run.first.sampleRate) {
            break;  // a stream keeps these; bytes that change them are no frame of it
        }
        run.end += header->frameSize;
        run.sampleFrames += header->sampleFrames;
        ++run.frames;
    }
    return run;
}

// Two frames that fill bytes exactly pass; two frames with anything else after them do not, nor
// does an empty view.
bool StartsWithMpegAudio(std::span<const uint8_t> bytes) {
    const MpegFrameRun run = ReadMpegFrameRun(bytes, 0, kFramesThatShowMpegAudio);
    return run.frames >= kFramesThatShowMpegAudio || (run.frames > 0 && run.end == bytes.size());
}

size_t Id3v2TagSize(std::span<const uint8_t> bytes) { return Id3v2SizeAt(bytes, 0, "ID3"); }

size_t LeadingTagsSize(std::span<const uint8_t> bytes) {
    size_t end = 0;
    // A tag found is at least 10 bytes, so the loop ends; end may by then lie past the bytes.
    while (end < bytes.size()) {
        const size_t tag = Id3v2SizeAt(bytes, end, "ID3");
        if (tag == 0) break;
        end += tag;
    }
    return end;
}

size_t Id3v1TagSize(std::span<const uint8_t> bytes) {
    constexpr size_t kTag = 128, kExtended = 227;
    if (bytes.size() < kTag || !StartsWith(bytes, bytes.size() - kTag, "TAG")) return 0;
    // A view of 128 to 354 bytes cannot hold both parts, so it reports 128 even where the
    // extension lies just before it.
    if (bytes.size() >= kTag + kExtended && StartsWith(bytes, bytes.size() - kTag - kExtended, "TAG+"))
        return kTag + kExtended;
    return kTag;
}

size_t ApeTagSize(std::span<const uint8_t> bytes) {
    constexpr size_t kFooter = 32;
    if (bytes.size() < kFooter) return 0;
    const size_t at = bytes.size() - kFooter;
    if (!StartsWith(bytes, at, "APETAGEX")) return 0;
    const uint8_t* footer = bytes.data() + at;
    const uint32_t version = LittleEndian32(footer + 8);
    const uint32_t size = LittleEndian32(footer + 12);  // the items and this footer
    const uint32_t flags = LittleEndian32(footer + 20);
    constexpr uint32_t kHasHeader = 1u << 31, kIsHeader = 1u << 29;
    if ((version != 1000 && version != 2000) || size < kFooter || (flags & kIsHeader)) return 0;
    // The size field leaves the header out: 200 with the header flag set gives 232.
    return size_t(size) + ((flags & kHasHeader) ? kFooter : 0);  // APEv1 never has a header
}

size_t Lyrics3v2TagSize(std::span<const uint8_t> bytes) {
    constexpr size_t kEnd = 15;  // six digits and "LYRICS200"
    constexpr size_t kBegin = 11;  // "LYRICSBEGIN", counted in the size
    if (bytes.size() < kEnd || !StartsWith(bytes, bytes.size() - 9, "LYRICS200")) return 0;
    size_t size = 0;
    // Reads the six digits before "LYRICS200". "000100" gives 100, which with the 15 closing bytes
    // makes a tag of 115.
    for (size_t i = bytes.size() - kEnd; i < bytes.size() - 9; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return 0;
        size = size * 10 + (bytes[i] - '0');
    }
    if (size < kBegin) return 0;
    const size_t whole = size + kEnd;
    // When the view is shorter than the tag, its beginning cannot be checked and the size is taken
    // as given.
    if (whole <= bytes.size() && !StartsWith(bytes, bytes.size() - whole, "LYRICSBEGIN")) return 0;
    return whole;
}

size_t AppendedId3v2TagSize(std::span<const uint8_t> bytes) {
    constexpr size_t kFooter = 10;
    if (bytes.size() < kFooter) return 0;
    const uint8_t* footer = bytes.data() + bytes.size() - kFooter;
    // Footers came with version 2.4; the tag has its header, its body and this footer.
    if (std::memcmp(footer, "3DI", 3) != 0 || footer[3] < 4 || footer[3] == 0xFF || footer[4] == 0xFF) return 0;
    const std::optional<size_t> body = Syncsafe(footer + 6);
    return body ? 10 + *body + kFooter : 0;
}

size_t TrailingTagsSize(std::span<const uint8_t> bytes) {
    // ID3v1 is looked for once, at the very end; its size never exceeds the view, so this cannot
    // wrap. Of 5000 bytes with a 128-byte ID3v1 after a 232-byte APE tag, end goes to 4872, then
    // 4640, and the result is 360.
    size_t end = bytes.size() - Id3v1TagSize(bytes);
    for (;;) {
        const std::span<const uint8_t> before = bytes.first(end);
        // Every round tries all three kinds again on what is left, which is why their order in the
        // file does not matter.
        size_t tag = ApeTagSize(before);
        if (tag == 0) tag = Lyrics3v2TagSize(before);
        if (tag == 0) tag = AppendedId3v2TagSize(before);
        if (tag == 0) break;
        // Subtracting a larger tag from end would wrap. With 1000 bytes, a 128-byte ID3v1 and an
        // APE tag claiming 2000, the result is 128 + 2000 = 2128, which tells the caller how far
        // back to read.
        if (tag >= end) return bytes.size() - end + tag;  // it begins where bytes begin, or before
        end -= tag;
    }
    return bytes.size() - end;
}
