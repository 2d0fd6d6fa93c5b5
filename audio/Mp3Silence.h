#pragma once

// Digital silence in MP3 (MPEG audio Layer III) frames, to fill the gaps of a
// movie's MP3 stream in the stream's own format, and the count of frames a
// gap takes.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/Mp3Frames.h"

struct Mp3SilenceFormat {
    MpegVersion version = MpegVersion::Mpeg1;
    uint32_t sampleRate = 44100;  // one of the version's three rates
    MpegChannelMode mode = MpegChannelMode::JointStereo;
};

// Sample frames one Layer III frame holds: 1152 in MPEG 1, 576 in MPEG 2
// and 2.5.
uint32_t Mp3FrameSamples(MpegVersion version);

// One frame that every decoder decodes to zeros: a header of the lowest bit
// rate whose frame holds the side information (and the reservoir bytes),
// without CRC, padding or flags; side information all zero, so no granule
// holds a bit of spectral data and nothing is taken from the bit reservoir
// (main data begins in the frame itself). The frame's own main data is never
// read: reservoir, when given, stands at its end, for the frame after it to
// find there what it takes from the frames before it. Empty when the rate is
// not one of the version's (MPEG 1: 32000, 44100, 48000 Hz; MPEG 2: half
// those; MPEG 2.5: a quarter), or no bit rate holds the reservoir.
std::vector<uint8_t> SilentMp3Frame(const Mp3SilenceFormat& format, std::span<const uint8_t> reservoir = {});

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

// The silence of the gaps of one MP3 stream (the frames of a movie without a
// block), in the stream's own format: as many silent frames as CSilenceOwed
// counts, in the version, rate and channels of the frames around the gap.
// A frame of Layer III may take the start of its data from the frames before
// it (the bit reservoir, up to 511 bytes); the frame after a gap would find
// silence there and decode wrongly, so the last silent frame carries the
// bytes it needs: the end of the data of the frames before the gap.
class CMp3GapFiller {
public:
    // frameRate256: the movie's frame rate, as CSilenceOwed takes it.
    explicit CMp3GapFiller(uint32_t frameRate256) : frameRate256_(frameRate256) {}

    // The stream's frames as they were written, in order.
    void Written(std::span<const uint8_t> frames);
    // Appends to out the silence of movieFrames frames without a block,
    // before the block whose frames are next; returns the sample frames it
    // holds. Nothing when the frames around the gap are no MPEG audio.
    uint64_t Fill(uint64_t movieFrames, std::span<const uint8_t> next, std::vector<uint8_t>& out);

private:
    uint32_t frameRate256_;
    std::vector<uint8_t> mainData_;            // the last bytes of main data written, at most the reservoir's reach
    std::optional<MpegFrameHeader> last_;      // the last frame written
    std::optional<CSilenceOwed> owed_;         // at the stream's rate, from its first gap on
};

