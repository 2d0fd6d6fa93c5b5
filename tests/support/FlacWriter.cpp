#include "support/FlacWriter.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

namespace testsupport {

bool WriteFlac(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate,
               bool totalFrames) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr || channels == 0) return false;
    const uint64_t frames = samples.size() / channels;
    bool ok = FLAC__stream_encoder_set_channels(encoder, channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, 16) &&
              FLAC__stream_encoder_set_sample_rate(encoder, sampleRate) &&
              FLAC__stream_encoder_set_compression_level(encoder, 5) &&
              FLAC__stream_encoder_set_total_samples_estimate(encoder, totalFrames ? frames : 0);
    FLAC__StreamMetadata* seekTable = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
    if (ok && totalFrames && seekTable != nullptr && frames > 0) {
        ok = FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(seekTable, sampleRate, frames) &&
             FLAC__metadata_object_seektable_template_sort(seekTable, true);
        FLAC__StreamMetadata* metadata[] = {seekTable};
        ok = ok && FLAC__stream_encoder_set_metadata(encoder, metadata, 1);
    }
    ok = ok && FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) ==
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> wide(samples.begin(), samples.end());
    constexpr uint64_t kBlock = 4096;
    for (uint64_t at = 0; ok && at < frames; at += kBlock) {
        const uint64_t count = std::min(kBlock, frames - at);
        ok = FLAC__stream_encoder_process_interleaved(encoder, wide.data() + at * channels, static_cast<uint32_t>(count));
    }
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    if (seekTable != nullptr) FLAC__metadata_object_delete(seekTable);
    if (!totalFrames && ok) {
        // The encoder writes the length it counted into STREAMINFO at the
        // end; a stream that never learnt it says 0 there (bytes 18 to 21 of
        // the file hold the low bits of the sample count).
        FILE* file = std::fopen(path.c_str(), "r+b");
        if (file == nullptr) return false;
        unsigned char info[8];
        ok = std::fseek(file, 18, SEEK_SET) == 0 && std::fread(info, 1, 8, file) == 8;
        info[3] &= 0xF0;
        info[4] = info[5] = info[6] = info[7] = 0;
        ok = ok && std::fseek(file, 18, SEEK_SET) == 0 && std::fwrite(info, 1, 8, file) == 8;
        ok = std::fclose(file) == 0 && ok;
    }
    return ok;
}

}  // namespace testsupport
