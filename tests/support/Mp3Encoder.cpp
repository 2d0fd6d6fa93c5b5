/*
 * Makes MP3 data from samples with LAME, cuts an MP3 stream into its frames, and generates sound
 * to encode. Encode does the LAME work for both public encoders; its tagged argument decides
 * whether a tag frame is reserved at the start and filled in at the end. Layer3Frames uses no LAME
 * state: it walks from header to header by the lengths it computes. An encoding failure shows as
 * an empty result or as false.
 */
#include "support/Mp3Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <lame/lame.h>

namespace testsupport {

namespace {

// LAME's defaults at bitRate kbit/s (0: LAME's own choice). Tagged: the
// first frame is LAME's tag, which says the encoder's delay and padding;
// otherwise the frames are plain, at the rate of the samples.
Bytes Encode(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate, int bitRate, bool tagged) {
    // Also keeps a zero channel count away from the division below.
    if (channels < 1 || channels > 2) return {};
    lame_global_flags* gfp = lame_init();
    if (gfp == nullptr) return {};
    const int frames = static_cast<int>(samples.size() / channels);
    bool ok = lame_set_num_channels(gfp, channels) == 0 && lame_set_in_samplerate(gfp, static_cast<int>(sampleRate)) == 0 &&
              lame_set_bWriteVbrTag(gfp, tagged ? 1 : 0) == 0 && (bitRate == 0 || lame_set_brate(gfp, bitRate) == 0);
    if (tagged) {
        ok = ok && lame_set_num_samples(gfp, static_cast<unsigned long>(frames)) == 0;
    } else {
        // Left to itself, LAME may choose a lower output rate when the bit rate is low.
        ok = ok && lame_set_out_samplerate(gfp, static_cast<int>(sampleRate)) == 0;
    }
    // Every setting must be in place before this call, which fixes the encoder's configuration.
    ok = ok && lame_init_params(gfp) == 0;
    // LAME's worst case for one encode call, plus room for the flush: 44100 frames give 55125 +
    // 7200 + 16384 = 78709 bytes.
    Bytes mp3(static_cast<size_t>(1.25 * frames + 7200) + 16384);
    int size = 0;
    if (ok) {
        std::vector<int16_t> copy(samples);
        // The interleaved call reads two channels, so mono goes through the other one, with the
        // same buffer as left and right.
        const int bytes = channels == 2
                              ? lame_encode_buffer_interleaved(gfp, copy.data(), frames, mp3.data(), static_cast<int>(mp3.size()))
                              : lame_encode_buffer(gfp, copy.data(), copy.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
        ok = bytes >= 0;
        size = ok ? bytes : 0;
    }
    if (ok) {
        // Writes out the frames LAME still holds back, right after those already in the buffer.
        // The tag is fetched after this because it describes the whole stream.
        const int bytes = lame_encode_flush(gfp, mp3.data() + size, static_cast<int>(mp3.size()) - size);
        ok = bytes >= 0;
        size += ok ? bytes : 0;
    }
    if (ok && tagged) {
        // The tag goes where LAME left room for it: over the first frame.
        unsigned char tag[4096];
        const size_t tagSize = lame_get_lametag_frame(gfp, tag, sizeof tag);
        ok = tagSize != 0 && tagSize <= static_cast<size_t>(size);
        if (ok) std::copy(tag, tag + tagSize, mp3.begin());
    }
    lame_close(gfp);
    if (!ok) return {};
    mp3.resize(static_cast<size_t>(size));
    return mp3;
}

}  // namespace

Bytes EncodeMp3Frames(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate, int bitRate) {
    return Encode(samples, channels, sampleRate, bitRate, false);
}

bool WriteTaggedMp3(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels,
                    uint32_t sampleRate) {
    const Bytes mp3 = Encode(samples, channels, sampleRate, 0, true);
    if (mp3.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(mp3.data(), 1, mp3.size(), file) == mp3.size();
    // fclose stands first so that the file is closed even after a short write; its own failure
    // counts too, as buffered data may be written only then.
    return std::fclose(file) == 0 && ok;
}

std::vector<Bytes> Layer3Frames(const Bytes& mp3) {
    // kbit/s by bit rate index, for MPEG 1 and for MPEG 2 and 2.5.
    static const int kRates1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kSampleRates1[3] = {44100, 48000, 32000};
    std::vector<Bytes> frames;
    for (size_t at = 0; at + 4 <= mp3.size();) {
        const uint8_t* h = mp3.data() + at;
        const int version = (h[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
        const int rateIndex = h[2] >> 4, sampleRateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
        // Requires the sync bits and Layer III and refuses the reserved version. Sample rate index
        // 3 must stop here, as it would read past the end of kSampleRates1.
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1 || version == 1 || sampleRateIndex == 3) break;
        const bool mpeg1 = version == 3;
        const int kbps = (mpeg1 ? kRates1 : kRates2)[rateIndex];
        const int sampleRate = kSampleRates1[sampleRateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
        // MPEG 1 at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 rounds down to 417, or 418 with
        // padding.
        const size_t size = static_cast<size_t>((mpeg1 ? 144 : 72) * kbps * 1000 / sampleRate + padding);
        // Rate indexes 0 and 15 give no length, so the scan could not step on. A last frame that
        // is cut short is left out.
        if (kbps == 0 || size > mp3.size() - at) break;
        frames.emplace_back(mp3.begin() + static_cast<long>(at), mp3.begin() + static_cast<long>(at + size));
        at += size;
    }
    return frames;
}

std::vector<int16_t> MusicLike(size_t frames, uint16_t channels, uint32_t sampleRate, uint32_t seed) {
    std::vector<int16_t> samples;
    samples.reserve(frames * channels);
    uint32_t noise = seed * 2654435761u + 1;
    const double pi = 3.141592653589793;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Rises a semitone every quarter second and starts over after twelve, that is after 3
        // seconds at 44100 Hz. sampleRate must be at least 4, or the inner division is by zero.
        const double note = 220.0 * std::pow(2.0, static_cast<double>((i / (sampleRate / 4)) % 12) / 12.0);
        for (uint16_t c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            // The tones reach at most 9000 and the noise 2048, so the sum stays within 16 bits.
            const double value = 6000 * std::sin(2 * pi * note * t * (c + 1)) + 3000 * std::sin(2 * pi * 3.01 * note * t) +
                                 static_cast<double>(static_cast<int32_t>(noise >> 16) - 32768) / 16;
            samples.push_back(static_cast<int16_t>(std::lround(value)));
        }
    }
    return samples;
}

}  // namespace testsupport
