/*
 * Builds small Ogg and FLAC files in memory, field by field, with filler where sound would be. An
 * Ogg file is a run of pages from one page builder, which frames a body and then seals it with a
 * checksum over the finished page. The FLAC file is a byte-aligned block header followed by
 * bit-packed fields.
 */
#include "support/AudioFileWriters.h"

namespace testsupport {

namespace {

// Starts from zero, takes the top bit first and applies no final inversion, as Ogg requires; the
// common zlib CRC-32 would give other values.
uint32_t OggCrcBitwise(const Bytes& page) {
    uint32_t crc = 0;
    for (const uint8_t byte : page) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void PutU64(Bytes& out, uint64_t value) {
    PutU32(out, static_cast<uint32_t>(value));
    PutU32(out, static_cast<uint32_t>(value >> 32));
}

}  // namespace

Bytes OggPage(uint8_t headerType, uint32_t serial, uint32_t sequence, uint64_t granule, const Bytes& body) {
    Bytes page;
    PutText(page, "OggS");
    page.push_back(0);  // version
    page.push_back(headerType);
    PutU64(page, granule);
    PutU32(page, serial);
    PutU32(page, sequence);
    PutU32(page, 0);  // the CRC, reckoned with these as zeros
    Bytes segments;
    size_t left = body.size();
    // A value under 255 ends the packet, so the loop runs at least once: 60 bytes give 60, 510
    // give 255, 255, 0, and an empty body gives a single 0. The count must fit one byte, which
    // limits body to 65024 bytes.
    do {
        const uint8_t lacing = static_cast<uint8_t>(left >= 255 ? 255 : left);
        segments.push_back(lacing);
        left -= lacing;
    } while (segments.back() == 255);
    page.push_back(static_cast<uint8_t>(segments.size()));
    Append(page, segments);
    Append(page, body);
    const uint32_t crc = OggCrcBitwise(page);
    // Offset 22 is 4 + 1 + 1 + 8 + 4 + 4, the fields before the CRC; it goes in low byte first.
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return page;
}

Bytes OggVorbisFile(uint8_t channels, uint32_t sampleRate, uint64_t frames) {
    Bytes identification = {0x01};
    PutText(identification, "vorbis");
    PutU32(identification, 0);  // version
    identification.push_back(channels);
    PutU32(identification, sampleRate);
    PutU32(identification, 0);
    PutU32(identification, 128000);
    PutU32(identification, 0);
    identification.push_back(0xB8);  // block sizes 256 and 2048
    identification.push_back(1);     // framing
    Bytes file = OggPage(0x02, 7, 0, 0, identification);
    Append(file, OggPage(0x00, 7, 1, 0, Bytes(40, 0x11)));
    Append(file, OggPage(0x04, 7, 2, frames, Bytes(60, 0x22)));
    return file;
}

Bytes FlacFile(const FlacStreamInfo& info) {
    Bytes file;
    PutText(file, "fLaC");
    file.push_back(0x80);  // the last metadata block, STREAMINFO
    file.push_back(0);
    file.push_back(0);
    file.push_back(34);
    BitWriter bits;
    bits.Put(info.minBlock, 16);
    bits.Put(info.maxBlock, 16);
    bits.Put(info.minFrame, 24);
    bits.Put(info.maxFrame, 24);
    bits.Put(info.sampleRate, 20);
    // Stored less one, so channels must be 1 to 8: stereo is written as 1.
    bits.Put(info.channels - 1u, 3);
    bits.Put(info.bitsPerSample - 1u, 5);
    // The sample count has 36 bits, put as the upper 4 and then the lower 32. With these the
    // fields reach 144 bits, 18 bytes, and the MD5 brings the block to the 34 declared above.
    bits.Put(static_cast<uint32_t>(info.samples >> 32), 4);
    bits.Put(static_cast<uint32_t>(info.samples), 32);
    for (int i = 0; i < 16; ++i) bits.Put(0, 8);  // the MD5 of the samples
    Append(file, bits.Data());
    Append(file, Bytes{0xFF, 0xF8, 0x69, 0x08, 0x00, 0x00});  // the start of a frame
    return file;
}

}  // namespace testsupport
