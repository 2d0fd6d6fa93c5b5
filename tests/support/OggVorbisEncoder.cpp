#include "support/OggVorbisEncoder.h"

#include <algorithm>
#include <stdexcept>

#include "support/AudioFileWriters.h"
#include "support/LibavEncoder.h"

namespace testsupport {

namespace {

constexpr uint32_t kSerial = 0x536F6E66;

// The encoder gives its three headers as one block in Xiph lacing: the
// number of packets less one, the sizes of all but the last (each a run of
// 255s and the rest), then the packets one after the other.
std::vector<Bytes> XiphPackets(const Bytes& block) {
    if (block.empty()) throw std::runtime_error("the Vorbis encoder gave no headers");
    const size_t count = block[0] + 1u;
    size_t at = 1;
    std::vector<size_t> sizes;
    for (size_t i = 0; i + 1 < count; ++i) {
        size_t size = 0;
        while (at < block.size() && block[at] == 255) size += block[at++];
        if (at == block.size()) throw std::runtime_error("the Vorbis headers are cut short");
        sizes.push_back(size + block[at++]);
    }
    std::vector<Bytes> packets;
    for (const size_t size : sizes) {
        if (block.size() - at < size) throw std::runtime_error("the Vorbis headers are cut short");
        packets.emplace_back(block.begin() + at, block.begin() + at + size);
        at += size;
    }
    packets.emplace_back(block.begin() + at, block.end());
    return packets;
}

}  // namespace

Bytes EncodeOggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t sampleRate) {
    const EncodedStream stream = EncodeWithLibav("libvorbis", sampleRate, channels, samples);
    const std::vector<Bytes> headers = XiphPackets(stream.extradata);
    if (headers.size() != 3 || stream.packets.empty()) throw std::runtime_error("the Vorbis encoder gave no stream");
    Bytes file;
    uint32_t sequence = 0;
    for (const Bytes& header : headers) {
        Append(file, OggPage(sequence == 0 ? 0x02 : 0x00, kSerial, sequence, 0, header));
        ++sequence;
    }
    const uint64_t frames = samples.size() / channels;
    for (const EncodedPacket& packet : stream.packets) {
        // The last granule position says where the stream ends within its
        // last block: the decoder drops what the encoder padded beyond.
        const bool last = &packet == &stream.packets.back();
        const int64_t end = packet.pts + packet.duration;
        const uint64_t granule = last ? frames : static_cast<uint64_t>(std::max<int64_t>(end, 0));
        Append(file, OggPage(last ? 0x04 : 0x00, kSerial, sequence, granule, packet.data));
        ++sequence;
    }
    return file;
}

}  // namespace testsupport
