#pragma once

// Why something failed (or what was let pass), as a value: a code and its
// details, never words. Each front end words a reason itself: sonfex-cli in
// English (cli/ReasonWords.cpp), the window in the user's language through
// its translations (app/ReasonText.cpp). A new code is added here, with the
// details it carries, and worded in both.

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

enum class ReasonCode : uint8_t {
    None,

    // Files. error: the errno.
    CannotOpen,         // error
    NotRegularFile,     // numbers[0]: the st_mode of what stands at the name
    CannotRead,         // error
    CannotWrite,        // error: a file being written, or its name, failed
    SystemError,        // error: a call failed, nothing more to say
    OutOfMemory,

    // Folders searched. error: the errno.
    CannotOpenFolder,   // error
    CannotReadFolder,   // error
    CannotLookAtEntry,  // error: an entry of a folder that could not be looked at

    // Movies refused, or read as far as they go. Sizes in bytes.
    NoMovieGiven,            // no path or no record to fill
    NotAMovie,               // no FWS, CWS or ZWS signature, or fewer than 8 bytes
    LengthBelowMinimum,      // numbers[0]: the FileLength its header gives
    TooShortForHeader,       // numbers[0]: the file's size (a probe)
    ShorterThanHeader,       // numbers: the file's size, FileLength
    CompressedDataTooShort,  // numbers: the compressed data's size, FileLength
    CompressedDataTooLong,   // more than 4 GiB of compressed data
    StreamEndsEarly,         // numbers: the bytes of the image it gave, FileLength
    DamagedZlibStream,       // name: zlib's message
    CannotStartZlib,
    LzmaHeaderCut,           // the file ends inside its LZMA header
    BadLzmaProperties,
    CannotStartLzma,
    NoMemoryToDecode,        // the LZMA decoder's memory
    DamagedLzmaStream,
    NoMemoryForImage,        // numbers[0]: the image's size
    NoMemoryForCompressed,   // numbers[0]: the compressed data's size
    OverEmbeddedBudget,      // numbers: the image's size, the budget left, the whole budget
    EmbeddedTooDeep,         // numbers[0]: the depth movies are read to
    TooManyEmbeddedMovies,   // numbers[0]: the movies inside one movie that are read
    HeaderPastProbe,         // the header does not fit in the 28 bytes a probe reads
    HeaderPastEnd,           // the header runs past the end of the movie
    FileShrank,
    FileChanged,
    // What a lenient load let pass.
    ReadAsFarAsFileGoes,     // numbers: the file's size, FileLength
    ReadAsFarAsStreamGoes,   // numbers: the bytes of the image it gave, FileLength

    // Sounds.
    CutAtWavLimit,            // written up to the 4 GiB a WAV file can hold
    TooManyFiles,             // numbers[0]: the files one movie may give; the extraction stopped there
    CannotLoadLibavcodec,     // name: the dynamic loader's message
    LibavcodecLacks,          // name: the function it lacks
    NoSpeechDecoder,          // name: the format's name
    CannotOpenSpeechDecoder,  // name: the format's name
    DamagedSpeechFrames,      // name: the format's name; numbers: frames decoded, frames the sound declares
    DamagedSpeechBlocks,      // name: the format's name; numbers: blocks damaged, blocks
    UndecodableSpeechFrames,  // name: the format's name; numbers[0]: the frames the sound declares, none decoded
    UndecodableSpeechBlocks,  // name: the format's name; numbers[0]: the stream's blocks, none decoded

    // WAV files to encode.
    WavTooShort,
    NotAWavFile,
    WavHeaderCut,
    FirstChunkNotFormat,      // name: the chunk's id, quoted
    FormatChunkTooShort,      // numbers[0]: its size
    NotIntegerPcm,            // numbers[0]: the format tag
    ChunkBeforeData,          // name: the chunk's id, quoted
    UnusableBitsPerSample,    // numbers[0]
    UnusableSampleRate,       // numbers: the rate, the lowest and the highest taken
    UnusableChannels,         // numbers[0]
    EncoderRefusesFormat,     // numbers[0]: the sample rate
    CannotReadWav,            // error (0: the system gave none)
    EncoderFailed,            // numbers[0]: LAME's code
    // MP3 files to write.
    Mp3IsTheWav,              // the MP3 path names the WAV file itself
    Mp3NameTaken,             // something already stands at the MP3 name
    Mp3NameNotAFile,          // something other than a regular file stands there

    // Inputs of an MP3 join that were read and are no MP3 files.
    EmptyNotMp3,              // the file holds no byte
    NoMpegFrames,             // it does not begin with MPEG audio frames (text, WAV, a movie, zeros...)
    NoMpegFramesAfterTag,     // an ID3v2 tag, and no MPEG audio frames after it

    // Sound files decoded for listening to them and drawing them.
    NotASoundFile,            // not a WAV, MP3 or FLAC file
    DamagedMpegAudio,         // name: libmpg123's words, or none
    NotAFlacStream,           // name: what the decoder met, or none
    UnplayableFlacStream,     // numbers: its channels, its sample rate
    DamagedFlacData,          // name: the decoder's state
    CannotSeekInSound,
    NoSuchPosition,           // a frame outside the sound
    NoSoundOpen,
    DecodingStopped,          // the caller asked it to stop

    // FLAC files written.
    FlacRefusesFormat,        // numbers: the sample rate, the channels, the bits per sample
    FlacEncoderFailed,
    FlacNameTaken,            // something already stands at the FLAC name
};

// The last code, for those who go through them all.
inline constexpr ReasonCode kLastReasonCode = ReasonCode::FlacNameTaken;

struct Reason {
    ReasonCode code = ReasonCode::None;
    int error = 0;                     // the errno, for the codes that carry one
    std::array<int64_t, 3> numbers{};  // the numbers the code names, in its order
    std::string name;                  // a name the code names

    Reason() = default;
    Reason(ReasonCode reasonCode) : code(reasonCode) {}  // NOLINT: a code alone is a reason

    static Reason System(ReasonCode code, int error) {
        Reason reason(code);
        reason.error = error;
        return reason;
    }
    static Reason Numbers(ReasonCode code, int64_t first, int64_t second = 0, int64_t third = 0) {
        Reason reason(code);
        reason.numbers = {first, second, third};
        return reason;
    }
    static Reason Named(ReasonCode code, std::string name, int64_t first = 0, int64_t second = 0) {
        Reason reason = Numbers(code, first, second);
        reason.name = std::move(name);
        return reason;
    }

    // A reason is given: something failed (or was let pass).
    explicit operator bool() const { return code != ReasonCode::None; }
    bool operator==(const Reason&) const = default;
};

// The errno of a reason that comes of the process (or the system) having no
// file descriptor left, EMFILE or ENFILE; 0 for any other. Fewer files open
// at once would have let it through.
inline int DescriptorShortage(const Reason& reason) {
    return reason.error == EMFILE || reason.error == ENFILE ? reason.error : 0;
}
