#pragma once

// MP3 files for tests: MPEG audio frames (a header and filler of the frame's
// length, not decodable sound) and the tags players put around them.

#include <array>

#include "support/Bytes.h"

namespace testsupport {

// A frame header's four bytes and the frame length they give, worked out by
// hand from the MPEG tables (not by the reader under test).
struct Mp3FrameKind {
    std::array<uint8_t, 4> header;
    size_t size;
};

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, joint stereo, no CRC: 417 bytes
// (418 padded), 1152 sample frames.
inline constexpr Mp3FrameKind kMpeg1Layer3 = {{0xFF, 0xFB, 0x90, 0x64}, 417};
inline constexpr Mp3FrameKind kMpeg1Layer3Padded = {{0xFF, 0xFB, 0x92, 0x64}, 418};
// MPEG 2 layer III, 64 kbit/s, 22050 Hz, mono: 208 bytes, 576 sample frames.
inline constexpr Mp3FrameKind kMpeg2Layer3 = {{0xFF, 0xF3, 0x80, 0xC4}, 208};

// One frame: the header, then filler bytes (seeded) up to its length.
Bytes Mp3Frame(const Mp3FrameKind& kind, uint8_t seed);
// count frames of kind one after the other, padded and unpadded alternately
// when kind is kMpeg1Layer3 (as an encoder keeps 44100 Hz on its rate).
Bytes Mp3Frames(size_t count, uint8_t seed, const Mp3FrameKind& kind = kMpeg1Layer3);

// An ID3v2 tag (version 2.3 or 2.4) with one title frame and padding bytes;
// footer (2.4 only) adds the 10-byte footer "3DI".
Bytes Id3v2Tag(uint8_t version, const std::string& title, size_t padding = 0, bool footer = false);
// An ID3v1 tag of 128 bytes; extended puts the 227-byte "TAG+" before it.
Bytes Id3v1Tag(const std::string& title, bool extended = false);
// An APE tag of one item: version 2000 (with header) or 1000 (APEv1, footer only).
Bytes ApeTag(const std::string& key, const std::string& value, uint32_t version = 2000, bool header = true);
// A Lyrics3 version 2 tag holding the lyrics as its LYR field.
Bytes Lyrics3v2Tag(const std::string& lyrics);

// The parts one after the other.
Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace testsupport
