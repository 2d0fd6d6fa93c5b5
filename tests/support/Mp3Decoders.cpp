/*
 * Decodes a complete MP3 held in memory to interleaved 16-bit samples, through LAME's hip decoder
 * or through libmpg123. Both ways hand over the whole input at the start, then keep asking until
 * no more sound comes, and take the rate and channel count from what the decoder reports. If the
 * decoder's handle cannot be created, the result keeps ok false.
 */
#include "support/Mp3Decoders.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <cstdarg>

namespace testsupport {

namespace {

void Quiet(const char*, va_list) {}

}  // namespace

DecodedMp3 DecodeMp3WithLame(const Bytes& mp3) {
    DecodedMp3 result;
    hip_t hip = hip_decode_init();
    if (!hip) return result;
    hip_set_errorf(hip, Quiet);
    hip_set_debugf(hip, Quiet);
    hip_set_msgf(hip, Quiet);
    // A Layer III frame holds at most 1152 samples per channel.
    short left[1152], right[1152];
    // hip takes its input through a non-const pointer, so it gets a copy.
    Bytes input = mp3;
    bool ok = true;
    // The whole stream goes in with the first call, which may give nothing
    // yet; each call gives at most one frame, and 0 once all are out.
    for (size_t given = input.size();; given = 0) {
        mp3data_struct header{};
        const int frames = hip_decode1_headers(hip, input.data(), given, left, right, &header);
        if (frames < 0) ok = false;
        if (frames < 0 || (frames == 0 && given == 0)) break;
        if (header.header_parsed) {
            result.sampleRate = static_cast<uint32_t>(header.samplerate);
            result.channels = static_cast<uint32_t>(header.stereo);
        }
        for (int i = 0; i < frames; ++i) {
            result.samples.push_back(left[i]);
            if (result.channels == 2) result.samples.push_back(right[i]);
        }
    }
    hip_decode_exit(hip);
    result.ok = ok;
    return result;
}

DecodedMp3 DecodeMp3WithMpg123(const Bytes& mp3) {
    DecodedMp3 result;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) return result;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    bool ok = mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, mp3.data(), mp3.size()) == MPG123_OK;
    unsigned char pcm[16384];
    while (ok) {
        size_t bytes = 0;
        const int status = mpg123_read(handle, pcm, sizeof pcm, &bytes);
        // Joins two bytes, low one first: 0x34, 0x12 give 0x1234, and the cast turns 0x8000 into
        // -32768.
        for (size_t i = 0; i + 1 < bytes; i += 2) result.samples.push_back(static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8));
        // The format is announced before the samples it applies to, so an encoding other than
        // signed 16-bit ends the loop before its bytes are paired up.
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            result.sampleRate = static_cast<uint32_t>(rate);
            result.channels = static_cast<uint32_t>(channels);
            ok = encoding == MPG123_ENC_SIGNED_16;
        } else if (status == MPG123_NEED_MORE || status == MPG123_DONE) {
            // A fed stream ends by asking for more input, so that counts as success.
            break;
        } else if (status != MPG123_OK) {
            ok = false;
        }
    }
    mpg123_delete(handle);
    result.ok = ok;
    return result;
}

}  // namespace testsupport
