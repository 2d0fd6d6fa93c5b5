/*
 * Builds Flash movie files in memory for tests, from single tag bodies up to the whole file. The
 * body functions return only a tag's content; EncodeTag puts the header before it, and SwfWriter
 * collects the encoded tags in call order. Image then lays out the plain file and fills in its
 * length, and Build compresses what follows the first eight bytes. Tags are not checked, and an
 * End tag is there only if the caller adds it.
 */
#include "support/SwfWriter.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

Bytes EncodeTag(uint16_t code, const Bytes& body, bool longForm) {
    Bytes out;
    // The low six bits hold the length, and 63 there means that a 32-bit length follows, so a body
    // of 63 bytes already needs the long form. Code 14 with 10 bytes gives (14 << 6) | 10 = 906.
    if (!longForm && body.size() < 63) {
        PutU16(out, static_cast<uint16_t>((code << 6) | body.size()));
    } else {
        PutU16(out, static_cast<uint16_t>((code << 6) | 63));
        PutU32(out, static_cast<uint32_t>(body.size()));
    }
    Append(out, body);
    return out;
}

uint8_t SoundFlags(uint8_t format, uint8_t rateIndex, bool is16Bit, bool isStereo) {
    // MP3 (2) at 44 kHz (3), 16-bit stereo, gives 0x20 | 0x0C | 2 | 1 = 0x2F.
    return static_cast<uint8_t>((format << 4) | ((rateIndex & 3) << 2) | (is16Bit ? 2 : 0) | (isStereo ? 1 : 0));
}

Bytes DefineSoundBody(uint16_t soundId, uint8_t flags, uint32_t sampleCount, const Bytes& soundData) {
    Bytes out;
    PutU16(out, soundId);
    out.push_back(flags);
    PutU32(out, sampleCount);
    Append(out, soundData);
    return out;
}

Bytes DefineMp3SoundBody(uint16_t soundId, uint8_t flags, uint32_t sampleCount, int16_t seekSamples,
                         const Bytes& frames) {
    Bytes data;
    // The cast keeps the two's complement bits, so -1 is stored as 0xFFFF.
    PutU16(data, static_cast<uint16_t>(seekSamples));
    Append(data, frames);
    return DefineSoundBody(soundId, flags, sampleCount, data);
}

Bytes SoundStreamHeadBody(uint8_t streamFlags, uint16_t blockSampleCount, bool withLatencySeek, int16_t latencySeek) {
    Bytes out;
    out.push_back(streamFlags);  // playback settings: the same flags, as authoring tools write them
    out.push_back(streamFlags);
    PutU16(out, blockSampleCount);
    if (withLatencySeek) PutU16(out, static_cast<uint16_t>(latencySeek));
    return out;
}

Bytes Mp3StreamBlockBody(uint16_t sampleCount, int16_t seekSamples, const Bytes& frames) {
    Bytes out;
    PutU16(out, sampleCount);
    PutU16(out, static_cast<uint16_t>(seekSamples));
    Append(out, frames);
    return out;
}

Bytes NamesBody(const std::vector<std::pair<uint16_t, std::string>>& names) {
    Bytes out;
    PutU16(out, static_cast<uint16_t>(names.size()));
    for (const auto& [id, name] : names) {
        PutU16(out, id);
        PutText(out, name);
        out.push_back(0);
    }
    return out;
}

Bytes DefineBinaryDataBody(uint16_t characterId, const Bytes& data) {
    Bytes out;
    PutU16(out, characterId);
    PutU32(out, 0);
    Append(out, data);
    return out;
}

Bytes DefineSpriteBody(uint16_t spriteId, uint16_t frameCount, const Bytes& encodedTags) {
    Bytes out;
    PutU16(out, spriteId);
    PutU16(out, frameCount);
    Append(out, encodedTags);
    return out;
}

Bytes SoundInfoBytes(const TestSoundInfo& info) {
    Bytes out;
    // The flags byte tells a reader which fields follow, so each flag must agree with the writes
    // below, and those must keep their order: in point, out point, loop count, envelope. A loop
    // count alone gives 0x04 and then just its two bytes.
    out.push_back(static_cast<uint8_t>((info.syncStop ? 0x20 : 0) | (info.syncNoMultiple ? 0x10 : 0) |
                                       (!info.envelope.empty() ? 0x08 : 0) | (info.loopCount ? 0x04 : 0) |
                                       (info.outPoint ? 0x02 : 0) | (info.inPoint ? 0x01 : 0)));
    if (info.inPoint) PutU32(out, *info.inPoint);
    if (info.outPoint) PutU32(out, *info.outPoint);
    if (info.loopCount) PutU16(out, *info.loopCount);
    if (!info.envelope.empty()) {
        // The number of points is stored in one byte, so an envelope can have at most 255.
        out.push_back(static_cast<uint8_t>(info.envelope.size()));
        for (const TestSoundInfo::Point& point : info.envelope) {
            PutU32(out, point.position44);
            PutU16(out, point.left);
            PutU16(out, point.right);
        }
    }
    return out;
}

Bytes StartSoundBody(uint16_t soundId, const TestSoundInfo& info) {
    Bytes out;
    PutU16(out, soundId);
    Append(out, SoundInfoBytes(info));
    return out;
}

Bytes StartSound2Body(const std::string& className, const TestSoundInfo& info) {
    Bytes out;
    PutText(out, className);
    out.push_back(0);
    Append(out, SoundInfoBytes(info));
    return out;
}

Bytes DefineButtonSoundBody(uint16_t buttonId, const std::array<uint16_t, 4>& soundIds) {
    Bytes out;
    PutU16(out, buttonId);
    // The four ids are stored in order; an id of 0 is followed directly by the next id, with no
    // SOUNDINFO between them.
    for (const uint16_t id : soundIds) {
        PutU16(out, id);
        if (id != 0) out.push_back(0);  // a SOUNDINFO of no fields
    }
    return out;
}

Bytes PlaceObject2Body(uint16_t depth, std::optional<uint16_t> characterId, bool move) {
    Bytes out;
    // A character id alone gives 0x02 (place), move alone 0x01 (change), and both 0x03 (replace).
    out.push_back(static_cast<uint8_t>((characterId ? 0x02 : 0) | (move ? 0x01 : 0)));
    PutU16(out, depth);
    if (characterId) PutU16(out, *characterId);
    return out;
}

Bytes RemoveObject2Body(uint16_t depth) {
    Bytes out;
    PutU16(out, depth);
    return out;
}

Bytes DoActionBody() { return Bytes{0}; }

SwfWriter& SwfWriter::Rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax, std::optional<int> nbits) {
    rect_[0] = xMin;
    rect_[1] = xMax;
    rect_[2] = yMin;
    rect_[3] = yMax;
    // Each call sets the width anew: leaving nbits out drops a width given earlier and goes back
    // to the fitted one.
    nbits_ = nbits;
    return *this;
}

SwfWriter& SwfWriter::Tag(uint16_t code, const Bytes& body, bool longForm) {
    Append(tags_, EncodeTag(code, body, longForm));
    return *this;
}

SwfWriter& SwfWriter::Raw(const Bytes& encoded) {
    Append(tags_, encoded);
    return *this;
}

static int BitsFor(int32_t v) {
    // Signed width: enough bits for the value and its sign.
    int bits = 1;
    while (bits < 32 && (v < -(1ll << (bits - 1)) || v > (1ll << (bits - 1)) - 1)) ++bits;
    return bits;
}

Bytes SwfWriter::Image(std::optional<uint32_t> fileLength) const {
    int nbits = 0;
    if (nbits_) {
        nbits = *nbits_;
    } else {
        // All four values share one width, so the widest decides; the default rectangle gets 15
        // bits because of 11000. A rectangle of zeros gets width 0 and stores no value bits.
        for (int32_t v : rect_) nbits = std::max(nbits, v == 0 ? 0 : BitsFor(v));
    }
    BitWriter bits;
    bits.Put(static_cast<uint32_t>(nbits), 5);
    for (int32_t v : rect_) bits.PutSigned(v, nbits);
    // The four zeros hold the place of the file length, which is known only when the tags have
    // been appended.
    Bytes out = {'F', 'W', 'S', version_, 0, 0, 0, 0};
    Append(out, bits.Data());
    out.push_back(rateFraction_);
    out.push_back(rateInteger_);
    PutU16(out, frameCount_);
    Append(out, tags_);
    uint32_t length = fileLength ? *fileLength : static_cast<uint32_t>(out.size());
    // The length is stored with its lowest byte first: 0x1234 becomes 34 12 00 00.
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return out;
}

Bytes ZlibCompress(const Bytes& in) {
    // compressBound gives the worst-case size; compress2 then sets size to the bytes really
    // written, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

namespace {

// Deflates count bytes through zs with the flush mode, returning what it gave.
Bytes Deflated(z_stream& zs, const uint8_t* in, size_t count, int flush) {
    Bytes out;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(count);
    uint8_t buffer[64 * 1024];
    do {
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        // Only Z_STREAM_ERROR counts as a failure. When the last round filled the buffer exactly,
        // one more call may find nothing to do and return Z_BUF_ERROR, which is harmless and ends
        // the loop.
        if (deflate(&zs, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    } while (zs.avail_out == 0);
    return out;
}

}  // namespace

Bytes ZlibCompressWithZeros(const Bytes& start, uint32_t mebibytes) {
    constexpr size_t kChunk = 1 << 20;
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    const Bytes zeros(kChunk, 0);
    // The full flush ends on a byte boundary and forgets the earlier data, so what follows doesn't
    // depend on start.
    Bytes out = Deflated(zs, start.data(), start.size(), Z_FULL_FLUSH);
    Bytes chunk;
    for (uint32_t i = 0; i < mebibytes; ++i) {
        // Two chunks are really deflated and compared, to prove that the bytes repeat; from the
        // third on, the copy is appended without calling deflate.
        if (i < 2) {
            const Bytes made = Deflated(zs, zeros.data(), kChunk, Z_FULL_FLUSH);
            if (i == 1 && made != chunk) throw std::runtime_error("a MiB of zeros deflated differently");
            chunk = made;
        }
        Append(out, chunk);
    }
    // Deflate ends the stream with a checksum of the bytes it was given, at most two of the MiB,
    // so the last four bytes of tail are replaced below.
    Bytes tail = Deflated(zs, nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    // The trailer's Adler-32 covers every byte, not only those deflate saw.
    uLong adler = adler32(1, start.data(), static_cast<uInt>(start.size()));
    const uLong zerosAdler = adler32(1, zeros.data(), static_cast<uInt>(kChunk));
    // Combining checksums needs only their values and the length of the second part, so the zeros
    // aren't read again for each MiB.
    for (uint32_t i = 0; i < mebibytes; ++i) adler = adler32_combine(adler, zerosAdler, kChunk);
    // The zlib trailer stores the checksum with its highest byte first, unlike the lengths in the
    // movie header.
    for (int i = 0; i < 4; ++i) tail[tail.size() - 4 + i] = static_cast<uint8_t>(adler >> (24 - 8 * i));
    Append(out, tail);
    return out;
}

Bytes LzmaCompress(const Bytes& in) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("lzma_lzma_preset failed");
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out(5);
    if (lzma_properties_encode(&filters[0], out.data()) != LZMA_OK) throw std::runtime_error("LZMA properties");
    // Room for half as much again plus 1024 bytes, so that small or incompressible input fits; if
    // it did not, the encoder would report an error and this would throw.
    Bytes data(in.size() + in.size() / 2 + 1024);
    size_t size = 0;
    if (lzma_raw_buffer_encode(filters, nullptr, in.data(), in.size(), data.data(), &size, data.size()) != LZMA_OK) {
        throw std::runtime_error("lzma_raw_buffer_encode failed");
    }
    data.resize(size);
    Append(out, data);
    return out;
}

Bytes SwfWriter::Build(bool compressed, std::optional<uint32_t> fileLength) const {
    return Build(compressed ? Compression::Zlib : Compression::None, fileLength);
}

Bytes SwfWriter::Build(Compression compression, std::optional<uint32_t> fileLength) const {
    Bytes image = Image(fileLength);
    if (compression == Compression::None) return image;
    // The signature, version and file length stay uncompressed in all three forms, and the length
    // remains that of the uncompressed image.
    Bytes out(image.begin(), image.begin() + 8);
    const Bytes body(image.begin() + 8, image.end());
    if (compression == Compression::Zlib) {
        out[0] = 'C';
        Append(out, ZlibCompress(body));
    } else {
        out[0] = 'Z';
        const Bytes lzma = LzmaCompress(body);
        // The length field leaves out the five property bytes that LzmaCompress puts first: 105
        // bytes returned are recorded as 100.
        PutU32(out, static_cast<uint32_t>(lzma.size() - 5));
        Append(out, lzma);
    }
    return out;
}

void SwfWriter::WriteTo(const std::string& path, bool compressed) const { WriteFile(path, Build(compressed)); }

void SwfWriter::WriteTo(const std::string& path, Compression compression) const {
    WriteFile(path, Build(compression));
}

Bytes EventSoundTag(uint16_t id, const Bytes& samples, uint8_t flags) {
    return EncodeTag(kTagDefineSound, DefineSoundBody(id, flags, static_cast<uint32_t>(samples.size()), samples));
}

Bytes BinaryDataTag(uint16_t id, const Bytes& data) { return EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(id, data)); }

}  // namespace testsupport
