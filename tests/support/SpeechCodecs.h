#pragma once

// The speech codecs of libavcodec for tests and benchmarks: packets made by
// its encoders (Nellymoser, Speex through libspeex, G.711), and the samples
// its decoders give for packets, sent one by one as a player sends them. The
// extraction decodes through the same library; these are what its output is
// compared with.

#include <cstdint>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

enum class SpeechKind { Nellymoser, Speex, ALaw, MuLaw };

// Packets of the encoder for interleaved 16-bit samples. Nellymoser gives
// 64-byte packets of 256 frames; G.711 one byte a sample; Speex packets of
// framesPerPacket 320-frame frames (1 to 8), packed bit after bit.
// Throws std::runtime_error when the encoder cannot be opened.
std::vector<Bytes> EncodeSpeech(SpeechKind kind, uint32_t sampleRate, int channels,
                                const std::vector<int16_t>& samples, int framesPerPacket = 1);

// The interleaved 16-bit samples libavcodec decodes from the packets, each
// sent in turn, the decoder drained at the end; floats become 16 bits
// rounded to the nearest step. Speex goes to libavcodec's own decoder, told
// framesPerPacket by a Speex header as a container would tell it (every
// packet must hold that many frames).
std::vector<int16_t> DecodeSpeech(SpeechKind kind, uint32_t sampleRate, int channels,
                                  const std::vector<Bytes>& packets, int framesPerPacket = 1);

// A tone of frames frames for the encoders; a second channel differs from the first.
std::vector<int16_t> SpeechTone(uint32_t frames, int channels, uint32_t sampleRate, double hertz = 440.0);

// The packets one after the other.
Bytes Joined(const std::vector<Bytes>& packets);

}  // namespace testsupport
