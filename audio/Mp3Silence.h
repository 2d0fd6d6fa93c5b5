#pragma once

// Digital silence in MP3 (MPEG audio Layer III) frames, to fill the gaps of a
// movie's MP3 stream in the stream's own format, and the count of frames a
// gap takes.

#include <cstdint>
#include <vector>

enum class MpegVersion : uint8_t { Mpeg1, Mpeg2, Mpeg25 };

// As a frame header names them; all but Mono have two channels.
enum class Mp3ChannelMode : uint8_t { Stereo, JointStereo, DualChannel, Mono };

struct Mp3SilenceFormat {
    MpegVersion version = MpegVersion::Mpeg1;
    uint32_t sampleRate = 44100;  // one of the version's three rates
    Mp3ChannelMode mode = Mp3ChannelMode::JointStereo;
};

// Sample frames one Layer III frame holds: 1152 in MPEG 1, 576 in MPEG 2
// and 2.5.
uint32_t Mp3FrameSamples(MpegVersion version);

// One frame that every decoder decodes to zeros: a header of the lowest bit
// rate whose frame holds the side information, without CRC, padding or
// flags; side information and main data all zero, so no granule holds a bit
// of spectral data and nothing is taken from the bit reservoir (main data
// begins in the frame itself). Empty when the rate is not one of the
// version's (MPEG 1: 32000, 44100, 48000 Hz; MPEG 2: half those; MPEG 2.5: a
// quarter).
std::vector<uint8_t> SilentMp3Frame(const Mp3SilenceFormat& format);

// The silence that the gaps of a stream owe, counted exactly. Each movie
// frame lasts sampleRate / frameRate sample frames, in general a fraction
// (44100 Hz at 24 frames per second: 1837.5), and silence can only be
// written in whole pieces (an MP3 frame of 1152 or 576 sample frames; 1 for
// PCM): what is owed beyond the whole pieces is carried on to the next gap,
// so that the stream stays in time with the frames however long it runs.
class CSilenceOwed {
public:
    // frameRate256: the movie's frame rate in 1/256 frames per second, as
    // the movie's header holds it (12 fps: 3072); 0 counts as 1.
    CSilenceOwed(uint32_t sampleRate, uint32_t frameRate256, uint32_t pieceFrames);

    // Adds movieFrames frames without a block and returns how many whole
    // pieces are owed now; they count as written.
    uint64_t AddMovieFrames(uint64_t movieFrames);

private:
    uint64_t perMovieFrame_;  // sample frames of a movie frame, in 1/frameRate256 units
    uint64_t perPiece_;       // sample frames of a piece, in the same units
    uint64_t owed_ = 0;       // less than one piece
};
