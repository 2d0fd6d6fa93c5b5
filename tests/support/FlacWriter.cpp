/*
 * Runs libFLAC's stream encoder over samples held in memory and hands back the finished stream as
 * bytes, or saves them to a file. The encoder reaches its output through three callbacks that
 * share one Sink, so it can go back and rewrite headers it wrote earlier. Settings and metadata
 * must be given before the stream is initialised, and the bytes are complete only once the encoder
 * has been finished.
 */
#include "support/FlacWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

namespace testsupport {

namespace {

// Where the encoder writes: a buffer it can seek in, so that at the end it
// fills in STREAMINFO and the seek table as it would in a file.
struct Sink {
    Bytes bytes;
    size_t at = 0;
};

FLAC__StreamEncoderWriteStatus Write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t count, unsigned,
                                     unsigned, void* data) {
    Sink& sink = *static_cast<Sink*>(data);
    // Grows the buffer only for bytes past its end: after a seek back to byte 8, a 34-byte write
    // replaces bytes 8 to 41 and the size stays as it was.
    if (sink.bytes.size() < sink.at + count) sink.bytes.resize(sink.at + count);
    std::memcpy(sink.bytes.data() + sink.at, buffer, count);
    sink.at += count;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus Seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
    Sink& sink = *static_cast<Sink*>(data);
    // The exact end is a valid position, for appending; anything beyond it is refused, so a write
    // cannot leave a gap.
    if (offset > sink.bytes.size()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    sink.at = static_cast<size_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<const Sink*>(data)->at;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

}  // namespace

Bytes EncodeFlac(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate, bool totalFrames) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr || channels == 0) return {};
    const uint64_t frames = samples.size() / channels;
    bool ok = FLAC__stream_encoder_set_channels(encoder, channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, 16) &&
              FLAC__stream_encoder_set_sample_rate(encoder, sampleRate) &&
              FLAC__stream_encoder_set_compression_level(encoder, 5) &&
              FLAC__stream_encoder_set_total_samples_estimate(encoder, totalFrames ? frames : 0);
    FLAC__StreamMetadata* seekTable = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
    if (ok && totalFrames && seekTable != nullptr && frames > 0) {
        // One point every sampleRate frames: 100000 frames at 44100 Hz give points at 0, 44100 and
        // 88200. The encoder fills in their byte offsets as it writes.
        ok = FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(seekTable, sampleRate, frames) &&
             FLAC__metadata_object_seektable_template_sort(seekTable, true);
        FLAC__StreamMetadata* metadata[] = {seekTable};
        ok = ok && FLAC__stream_encoder_set_metadata(encoder, metadata, 1);
    }
    Sink sink;
    ok = ok && FLAC__stream_encoder_init_stream(encoder, Write, Seek, Tell, nullptr, &sink) ==
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> wide(samples.begin(), samples.end());
    constexpr uint64_t kBlock = 4096;
    // 10000 frames go in as 4096, 4096 and 1808. The count is per channel, so the pointer moves by
    // at * channels.
    for (uint64_t at = 0; ok && at < frames; at += kBlock) {
        const uint64_t count = std::min(kBlock, frames - at);
        ok = FLAC__stream_encoder_process_interleaved(encoder, wide.data() + at * channels, static_cast<uint32_t>(count));
    }
    // Finishing stands before ok so that it runs after a failure too; it flushes the last block
    // and rewrites the headers.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    // The encoder only borrows the seek table and uses it until it is finished, so the table is
    // freed after it.
    if (seekTable != nullptr) FLAC__metadata_object_delete(seekTable);
    // The sample count in STREAMINFO ends at byte 25, so the patch below needs at least 26 bytes.
    if (!ok || sink.bytes.size() < 26) return {};
    if (!totalFrames) {
        // The encoder writes the length it counted into STREAMINFO at the
        // end; a stream that never learnt it says 0 there (bytes 21 to 25
        // hold the low 36 bits of the sample count).
        sink.bytes[21] &= 0xF0;
        std::fill(sink.bytes.begin() + 22, sink.bytes.begin() + 26, 0);
    }
    return sink.bytes;
}

bool WriteFlac(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate,
               bool totalFrames) {
    const Bytes bytes = EncodeFlac(samples, channels, sampleRate, totalFrames);
    if (bytes.empty()) return false;
    try {
        WriteFile(path, bytes);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

}  // namespace testsupport
