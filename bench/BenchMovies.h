#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/SwfWriter.h"

namespace bench {

// Stream layout of every benchmark movie: 44.1 kHz stereo at 12 frames per
// second, so one SoundStreamBlock carries 3675 sample frames.
inline constexpr uint32_t kSampleRate = 44100;
inline constexpr uint8_t kFramesPerSecond = 12;
inline constexpr uint32_t kBlockFrames = kSampleRate / kFramesPerSecond;

// Movies with one sound stream of the given 16-bit stereo samples, one block
// per movie frame, as authoring tools lay them out.
testsupport::SwfWriter AdpcmStreamMovie(const std::vector<int16_t>& stereo, int codeSize);
testsupport::SwfWriter PcmStreamMovie(const std::vector<int16_t>& stereo);
// The same samples as one ADPCM event sound (a single DefineSound).
testsupport::SwfWriter AdpcmEventMovie(const std::vector<int16_t>& stereo, int codeSize);
// An MP3 stream of the frames of `mp3` played `repeat` times back to back.
testsupport::SwfWriter Mp3StreamMovie(const testsupport::Bytes& mp3, uint32_t repeat);
// The same, laid out as ffmpeg's SWF muxer writes it: one MP3 frame in each
// block and movie frame (about 38 frames per second at 44.1 kHz).
testsupport::SwfWriter Mp3FramePerBlockMovie(const testsupport::Bytes& mp3, uint32_t repeat);

// Movies that are small for what they ask of the extraction: `heads`
// SoundStreamHead tags that open a 16-bit stereo PCM stream and get no
// block, or one stream of 8-bit mono PCM cut into `blocks` one-byte blocks.
testsupport::SwfWriter EmptyStreamsMovie(uint32_t heads);
testsupport::SwfWriter TinyBlocksMovie(uint32_t blocks);

// A game that packs its sounds into embedded movies: `movies`
// DefineBinaryData tags, each a CWS movie of one 4-bit ADPCM event sound
// (the given stereo samples, a different stretch for each movie). And the
// worst case for the bookkeeping of each one: `movies` FWS movies of nothing
// but a header, each in a tag of its own.
testsupport::SwfWriter EmbeddedMoviesMovie(const std::vector<int16_t>& stereo, uint32_t movies);
testsupport::SwfWriter TinyEmbeddedMoviesMovie(uint32_t movies);

// A sound of a game-like movie (GameMovie).
struct GameSound {
    enum class Kind { AdpcmEvent, PcmEvent, Mp3Event, AdpcmStream, Mp3Stream };
    Kind kind;
    double seconds;
    uint8_t rateIndex;  // testsupport::SoundRate; MP3 streams are 44.1 kHz
    bool stereo;
};

// A movie as games hold their sounds: the event sounds as DefineSound tags
// (ADPCM 4-bit, 16-bit PCM, or MP3 frames that LAME made), then at most one
// stream on the main timeline, one block a movie frame at 12 frames per
// second. Every sound is the music-like signal, from a start of its own.
testsupport::SwfWriter GameMovie(const std::vector<GameSound>& sounds);

// Constant-bit-rate MP3 of interleaved 16-bit samples, through the LAME
// library (as the lame command would with -b).
testsupport::Bytes EncodeMp3(const std::vector<int16_t>& samples, int channels, uint32_t sampleRate, int kbps);

// The ADPCM data of one block or event sound: code size field, then packets.
testsupport::Bytes AdpcmData(const int16_t* samples, uint32_t frames, bool isStereo, int codeSize);

// A plain 44-byte-header PCM WAV file of 16-bit samples.
testsupport::Bytes Wav16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate);

}  // namespace bench
