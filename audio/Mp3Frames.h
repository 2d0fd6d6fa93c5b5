#pragma once

// The framing of MPEG audio (MPEG 1, 2 and 2.5; layers I, II and III) and the
// tags that MP3 files carry around their frames: ID3v2 at the start; ID3v1
// (with its "TAG+" extension), APE, Lyrics3v2 and an appended ID3v2 at the
// end. Headers and sizes are read, nothing is decoded, nothing is allocated,
// and every function looks at the bytes it is given only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

enum class MpegVersion : uint8_t { Mpeg1, Mpeg2, Mpeg25 };
enum class MpegChannelMode : uint8_t { Stereo, JointStereo, DualChannel, Mono };

inline constexpr size_t kMpegHeaderSize = 4;

// One frame's header, with what follows from it.
struct MpegFrameHeader {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 3;                 // 1, 2 or 3
    bool hasCrc = false;           // a 16-bit CRC follows the header
    uint32_t bitrate = 0;          // bits per second
    uint32_t sampleRate = 0;       // Hz
    bool padded = false;           // the frame has one slot more
    MpegChannelMode channelMode = MpegChannelMode::Stereo;
    uint32_t frameSize = 0;        // bytes of the whole frame, header included
    uint32_t sampleFrames = 0;     // what the frame decodes to: 384, 1152 or 576

    int Channels() const { return channelMode == MpegChannelMode::Mono ? 1 : 2; }
};

// The header in the first four bytes. None when there are fewer, when they
// hold no frame sync, or a value no frame of known length has: the reserved
// version, layer, bit rate, sample rate or emphasis, or the free format
// (bit rate index 0), whose frames say nothing of their length.
std::optional<MpegFrameHeader> ParseMpegFrameHeader(std::span<const uint8_t> bytes);

// Frames that follow one another.
struct MpegFrameRun {
    size_t begin = 0;            // where the first frame starts
    size_t end = 0;              // where the last whole frame ends; begin when there is none
    size_t frames = 0;
    uint64_t sampleFrames = 0;   // of all the frames together
    MpegFrameHeader first;       // the first frame's header, when frames > 0
};

// The run of frames from offset on: each a valid header of the version,
// layer and sample rate of the first, whose frame lies whole inside bytes,
// the next right where it ends. The run stops at the first byte that begins
// no such frame (a tag, other data, a frame cut short), or after maxFrames.
MpegFrameRun ReadMpegFrameRun(std::span<const uint8_t> bytes, size_t offset, size_t maxFrames = SIZE_MAX);

// Frames in a row that tell MPEG audio from bytes that only look like its
// start: by chance a few bytes pass as one header, hardly ever as three
// frames that each end where the next begins.
inline constexpr size_t kFramesThatShowMpegAudio = 3;

// Whether bytes begin with MPEG audio: a run of kFramesThatShowMpegAudio
// frames, or a shorter one that ends exactly where bytes end (a sound too
// short for more). bytes should end where the audio ends, before any
// trailing tag; a view of only the first part of longer audio is judged by
// the frames it holds.
bool StartsWithMpegAudio(std::span<const uint8_t> bytes);

// Tags. Each size is the whole tag's, as the tag itself gives it, and may be
// larger than the bytes given: a caller holding only the start (or the end)
// of a file learns where the tag ends (or begins) all the same. 0 when
// there is no such tag.

// The ID3v2 tag at the start: its 10-byte header, the body its syncsafe
// size gives, and the 10-byte footer when its flag says so.
size_t Id3v2TagSize(std::span<const uint8_t> bytes);

// The ID3v2 tags at the start one after the other (some files have two),
// as far as their sizes go; may be more than bytes.size().
size_t LeadingTagsSize(std::span<const uint8_t> bytes);

// Tags found at the end of bytes, by what ends them.
// ID3v1: 128 bytes from "TAG"; 355 with the 227-byte "TAG+" before it.
size_t Id3v1TagSize(std::span<const uint8_t> bytes);
// APEv1 or APEv2: the 32-byte footer "APETAGEX", with the tag it closes
// (and the 32-byte header, when the footer says there is one).
size_t ApeTagSize(std::span<const uint8_t> bytes);
// Lyrics3v2: "LYRICSBEGIN" ... six decimal digits of its size and
// "LYRICS200". Where the bytes reach its beginning, "LYRICSBEGIN" must be there.
size_t Lyrics3v2TagSize(std::span<const uint8_t> bytes);
// ID3v2 appended at the end: the footer "3DI" closes it.
size_t AppendedId3v2TagSize(std::span<const uint8_t> bytes);

// All the tags at the end of bytes: an ID3v1 last, and before it APE,
// Lyrics3v2 and appended ID3v2 tags in whatever order they were added.
// When a tag begins where bytes begin or before, the sum counts it whole and
// goes no further: the result is then bytes.size() or more, and a caller
// that holds only a file's end reads the bytes before that tag and asks
// again.
size_t TrailingTagsSize(std::span<const uint8_t> bytes);
