/*
 * Builds WAV files in memory, with a header that can be made to disagree with its contents. The
 * fmt bytes and the sample data go into one body, whose final length then fills the RIFF size
 * field, so the outer header is written last. The sample helpers give bytes that fit the samples
 * member of the spec.
 */
#include "support/WavWriter.h"

#include <cmath>

namespace testsupport {

static void PutChunk(Bytes& out, const std::string& id, const Bytes& body) {
    PutText(out, id);
    PutU32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
}

Bytes BuildWav(const WavSpec& spec) {
    Bytes fmt;
    PutU16(fmt, spec.formatTag);
    PutU16(fmt, spec.channels);
    PutU32(fmt, spec.sampleRate);
    // Bytes per second: 2 channels * 16 bits * 44100 / 8 = 176400.
    PutU32(fmt, spec.channels * spec.bitsPerSample * spec.sampleRate / 8);
    PutU16(fmt, static_cast<uint16_t>(spec.channels * spec.bitsPerSample / 8));
    PutU16(fmt, spec.bitsPerSample);
    // A fmtSize below 16 changes only the size field; the 16 bytes are still written.
    if (spec.fmtSize > 16) fmt.resize(spec.fmtSize, 0);

    Bytes body;
    PutText(body, "WAVE");
    PutText(body, "fmt ");
    PutU32(body, spec.fmtSize);
    Append(body, fmt);
    for (const auto& [id, chunk] : spec.chunksBeforeData) PutChunk(body, id, chunk);
    PutText(body, "data");
    PutU32(body, spec.dataSize ? *spec.dataSize : static_cast<uint32_t>(spec.samples.size()));
    Append(body, spec.samples);
    for (const auto& [id, chunk] : spec.chunksAfterData) PutChunk(body, id, chunk);

    Bytes out;
    PutText(out, "RIFF");
    PutU32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    return out;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

Bytes SinePcm16(uint32_t frames, uint16_t channels, uint32_t sampleRate, double hz, double amplitude) {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / sampleRate);
        // Channels after the first carry the inverted tone, so averaging a stereo pair gives
        // silence.
        for (uint16_t c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(std::lround(c ? -v : v)));
    }
    return Pcm16(samples);
}

}  // namespace testsupport
