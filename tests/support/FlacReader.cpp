/*
 * Decodes a whole FLAC file through libFLAC and reports its stream properties, its samples and
 * whether it decoded without fault. The decoder pushes data into callbacks, which share one
 * Reading through the client pointer. The verdict joins the results of the decoder calls with the
 * damage flag set by the error callback.
 */
#include "support/FlacReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>

namespace testsupport {

namespace {

struct Reading {
    DecodedFlac result;
    bool damaged = false;
};

FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                     const FLAC__int32* const buffer[], void* client) {
    DecodedFlac& result = static_cast<Reading*>(client)->result;
    for (uint32_t i = 0; i < frame->header.blocksize; ++i) {
        // libFLAC gives one array per channel; this interleaves them, so stereo comes out as left
        // 0, right 0, left 1, right 1.
        for (uint32_t c = 0; c < frame->header.channels; ++c) result.samples.push_back(buffer[c][i]);
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    DecodedFlac& result = static_cast<Reading*>(client)->result;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    result.sampleRate = info.sample_rate;
    result.channels = info.channels;
    result.bitsPerSample = info.bits_per_sample;
    result.totalSamples = info.total_samples;
    // An all-zero MD5 means the encoder stored none, and then libFLAC has nothing to compare the
    // samples with.
    result.hasMd5 = std::any_of(info.md5sum, info.md5sum + 16, [](FLAC__byte b) { return b != 0; });
}

void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    // The decoder can resynchronise after an error and still reach the end of the stream, so the
    // damage has to be remembered here.
    static_cast<Reading*>(client)->damaged = true;
}

}  // namespace

DecodedFlac ReadFlacFile(const std::string& path) {
    Reading reading;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder) return {};
    // Must come before the init call; libFLAC refuses settings on an initialised decoder.
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    bool ok = FLAC__stream_decoder_init_file(decoder, path.c_str(), Write, Metadata, Error, &reading) ==
              FLAC__STREAM_DECODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_decoder_process_until_end_of_stream(decoder);
    ok = ok && FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    // Finishing compares the MD5 of what was decoded with the one in STREAMINFO.
    ok = FLAC__stream_decoder_finish(decoder) && ok;
    FLAC__stream_decoder_delete(decoder);
    // Samples decoded before a failure are still returned, with ok false.
    reading.result.ok = ok && !reading.damaged;
    return reading.result;
}

}  // namespace testsupport
