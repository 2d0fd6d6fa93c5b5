#pragma once

// Ogg and FLAC files for tests, by hand from their specifications (RFC 3533,
// the FLAC format): no sound, only the structure a reader checks.

#include <cstdint>

#include "support/Bytes.h"

namespace testsupport {

// One Ogg page holding body as one packet (segments of 255 and the rest);
// headerType 2 begins a stream. The CRC is reckoned bit by bit here, apart
// from the reader's table.
Bytes OggPage(uint8_t headerType, uint32_t serial, uint32_t sequence, uint64_t granule, const Bytes& body);
// An Ogg Vorbis file as far as a reader looks: the identification header on
// the first page, a last page ending at sample frame frames.
Bytes OggVorbisFile(uint8_t channels, uint32_t sampleRate, uint64_t frames);

// "fLaC" and a STREAMINFO block (the last metadata block), then a few bytes
// of frames.
struct FlacStreamInfo {
    uint16_t minBlock = 4096;
    uint16_t maxBlock = 4096;
    uint32_t minFrame = 0;
    uint32_t maxFrame = 0;
    uint32_t sampleRate = 44100;
    uint8_t channels = 2;
    uint8_t bitsPerSample = 16;
    uint64_t samples = 44100;
};
Bytes FlacFile(const FlacStreamInfo& info);

}  // namespace testsupport
