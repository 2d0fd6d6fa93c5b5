/*
 * Builds MP3 test files byte by byte: frames with real headers and made-up contents, and the ID3,
 * APE and Lyrics3 tags that surround them. Each builder returns its piece as separate bytes, and
 * Concat joins the pieces in the order a test wants. Sizes inside the tags are computed from the
 * bytes already assembled, so the order of the steps matters.
 */
#include "support/Mp3Writer.h"

#include <cstdio>

namespace testsupport {

namespace {

// Spreads 28 bits over four bytes, seven in each with the top bit clear, so that no byte can look
// like a frame sync: 257 becomes 0, 0, 2, 1.
void PutSyncsafe(Bytes& out, size_t size) {
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
}

// Cuts longer text at size and fills shorter text with zeros; text that fits exactly gets no
// terminator.
void PutFixed(Bytes& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace

Bytes Mp3Frame(const Mp3FrameKind& kind, uint8_t seed) {
    Bytes frame(kind.header.begin(), kind.header.end());
    // Filler without 0xFF, so that no frame sync appears inside a frame.
    for (size_t i = frame.size(); i < kind.size; ++i) frame.push_back(static_cast<uint8_t>((seed + i * 7) % 0xFF));
    return frame;
}

Bytes Mp3Frames(size_t count, uint8_t seed, const Mp3FrameKind& kind) {
    Bytes frames;
    const bool alternate = kind.header == kMpeg1Layer3.header;
    // Frames 0, 2, 4 are unpadded and 1, 3, 5 padded, so two take 417 + 418 = 835 bytes. The seed
    // goes up with each frame, so neighbours differ in their filler.
    for (size_t i = 0; i < count; ++i)
        Append(frames, Mp3Frame(alternate && i % 2 == 1 ? kMpeg1Layer3Padded : kind, static_cast<uint8_t>(seed + i)));
    return frames;
}

Bytes Id3v2Tag(uint8_t version, const std::string& title, size_t padding, bool footer) {
    Bytes frame;
    PutText(frame, "TIT2");
    const size_t size = 1 + title.size();  // encoding byte (3: UTF-8) and the text
    // Version 2.4 stores frame sizes syncsafe, 2.3 as plain big-endian numbers; the tag's own size
    // is syncsafe in both.
    if (version >= 4) {
        PutSyncsafe(frame, size);
    } else {
        for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<uint8_t>(size >> shift));
    }
    // Two bytes of frame flags, then the encoding byte that size already counts.
    Append(frame, {0, 0, 3});
    PutText(frame, title);
    frame.resize(frame.size() + padding, 0);

    const uint8_t flags = footer ? 0x10 : 0;
    Bytes tag = {'I', 'D', '3', version, 0, flags};
    // The size covers frame and padding but neither the tag's header nor its footer: "title"
    // without padding gives 10 + 6 = 16, in a tag of 26 bytes.
    PutSyncsafe(tag, frame.size());
    Append(tag, frame);
    if (footer) {
        Append(tag, {'3', 'D', 'I', version, 0, flags});
        PutSyncsafe(tag, frame.size());
    }
    return tag;
}

Bytes Id3v1Tag(const std::string& title, bool extended) {
    Bytes tag;
    if (extended) {
        PutText(tag, "TAG+");
        PutFixed(tag, title, 60);   // title, artist, album: 60 bytes each
        PutFixed(tag, "", 60 * 2);
        PutFixed(tag, "", 1 + 30 + 6 + 6);  // speed, genre, start and end time
    }
    PutText(tag, "TAG");
    PutFixed(tag, title, 30);
    PutFixed(tag, "artist", 30);
    PutFixed(tag, "album", 30);
    PutText(tag, "2024");
    PutFixed(tag, "comment", 30);
    tag.push_back(12);  // genre
    return tag;
}

Bytes ApeTag(const std::string& key, const std::string& value, uint32_t version, bool header) {
    Bytes items;
    PutU32(items, static_cast<uint32_t>(value.size()));
    PutU32(items, 0);  // item flags: UTF-8 text
    PutText(items, key);
    items.push_back(0);
    PutText(items, value);

    // The 32-byte header is not counted. Key "Title" with a one-byte value makes an item of 4 + 4
    // + 5 + 1 + 1 = 15 bytes, so size is 47.
    const uint32_t size = static_cast<uint32_t>(items.size() + 32);  // items and footer
    const uint32_t hasHeader = header ? 1u << 31 : 0;
    auto headerOrFooter = [&](bool isHeader) {
        Bytes part;
        PutText(part, "APETAGEX");
        PutU32(part, version);
        PutU32(part, size);
        PutU32(part, 1);  // one item
        // Bit 31 says that the tag has a header and stands in both parts; bit 29 marks the header
        // itself.
        PutU32(part, hasHeader | (isHeader ? 1u << 29 : 0));
        part.resize(part.size() + 8, 0);
        return part;
    };
    Bytes tag;
    if (header) tag = headerOrFooter(true);
    Append(tag, items);
    Append(tag, headerOrFooter(false));
    return tag;
}

Bytes Lyrics3v2Tag(const std::string& lyrics) {
    Bytes tag;
    PutText(tag, "LYRICSBEGIN");
    char field[32];
    std::snprintf(field, sizeof field, "IND00003110LYR%05zu", lyrics.size());
    PutText(tag, field);
    PutText(tag, lyrics);
    char size[8];
    // Counts from LYRICSBEGIN up to here, without these six digits and the end mark, so it is
    // taken before they are added: five bytes of lyrics give 11 + 19 + 5 = 35, written 000035.
    std::snprintf(size, sizeof size, "%06zu", tag.size());
    PutText(tag, size);
    PutText(tag, "LYRICS200");
    return tag;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) Append(all, part);
    return all;
}

}  // namespace testsupport
