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

// The ADPCM stream movie of the given samples with a gap of 12 frames (a
// second) without a block every 120 frames: a tenth of its frames silent, as
// a cartoon's dialogue stream pauses; the blocks go on where they left off.
testsupport::SwfWriter GappedAdpcmStreamMovie(const std::vector<int16_t>& stereo);

// A ten-minute cartoon at 12 frames a second (7200 frames), its sounds as
// authoring tools lay them out: a 22.05 kHz stereo ADPCM dialogue stream
// with the gaps above; background music, an MP3 event sound (the given MP3
// frames) started on the first frame with loops enough for ten minutes; a
// sprite of 24 frames holding an 11 kHz mono ADPCM stream of its own, placed
// for the whole movie (its timeline looping); and a sprite of 12 frames that
// starts one of three one-second effects with a fade, placed every two
// seconds at a depth of its own and removed a second later.
testsupport::SwfWriter CartoonMovie(const std::vector<int16_t>& stereo, const testsupport::Bytes& mp3Music,
                                    uint32_t mp3Frames);

// 16,000 frames (22 minutes at 12 fps) and a sprite of two frames that
// starts a quarter of a second of sound in its first, placed 10,000 times:
// one a frame, each removed 24 frames later (allAtOnce: all 10,000 in the
// first frame, at depths of their own, never removed).
testsupport::SwfWriter CrowdMovie(const std::vector<int16_t>& stereo, bool allAtOnce);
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
