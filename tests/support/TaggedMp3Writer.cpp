/*
 * Encodes samples with LAME into one memory buffer, then writes that buffer to a file. The tag can
 * be fetched only after the flush, when the encoder knows its totals, and before lame_close frees
 * them; it then replaces the start of the buffer.
 */
#include "support/TaggedMp3Writer.h"

#include <cstdio>

#include <lame/lame.h>

namespace testsupport {

bool WriteTaggedMp3(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels,
                    uint32_t sampleRate) {
    lame_global_flags* gfp = lame_init();
    if (gfp == nullptr || channels < 1 || channels > 2) return false;
    const int frames = static_cast<int>(samples.size() / channels);
    bool ok = lame_set_num_channels(gfp, channels) == 0 && lame_set_in_samplerate(gfp, static_cast<int>(sampleRate)) == 0 &&
              lame_set_num_samples(gfp, static_cast<unsigned long>(frames)) == 0 && lame_set_bWriteVbrTag(gfp, 1) == 0 &&
              lame_init_params(gfp) == 0;
    // 1.25 * frames + 7200 is LAME's worst case for one encoding call, and 16384 more leaves room
    // for the flush. For 44100 frames that is 78709 bytes.
    std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * frames + 7200) + 16384);
    int size = 0;
    if (ok) {
        std::vector<int16_t> copy(samples);
        const int bytes = channels == 2
                              ? lame_encode_buffer_interleaved(gfp, copy.data(), frames, mp3.data(), static_cast<int>(mp3.size()))
                              : lame_encode_buffer(gfp, copy.data(), copy.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
        ok = bytes >= 0;
        size = ok ? bytes : 0;
    }
    if (ok) {
        const int bytes = lame_encode_flush(gfp, mp3.data() + size, static_cast<int>(mp3.size()) - size);
        ok = bytes >= 0;
        size += ok ? bytes : 0;
    }
    // The tag goes where LAME left room for it: over the first frame.
    unsigned char tag[4096];
    const size_t tagSize = ok ? lame_get_lametag_frame(gfp, tag, sizeof tag) : 0;
    lame_close(gfp);
    if (!ok || tagSize == 0 || tagSize > static_cast<size_t>(size)) return false;
    std::copy(tag, tag + tagSize, mp3.begin());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    ok = std::fwrite(mp3.data(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    // fclose comes first so that the file is closed even after a short write; it can also fail
    // itself while flushing buffered data.
    return std::fclose(file) == 0 && ok;
}

}  // namespace testsupport
