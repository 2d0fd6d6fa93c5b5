/*
 * Turns a Reason into the English phrase that the program prints after a path. One switch on the
 * reason's code picks the phrase, and the parts that vary come from its numbers, its name or the
 * system's text for its error. Which slot of the numbers means what is settled per code here, so
 * the place that fills a Reason and the case that words it must agree. The phrases carry no path,
 * newline or final stop and are not escaped: ReportError and the JSON printer in Report.cpp see to
 * that.
 */
#include "cli/ReasonWords.h"

#include "files/PosixFiles.h"

namespace cli {

namespace {

// Only exactly 1 takes the singular: 1 gives "1 byte", 0 gives "0 bytes". The inner parentheses
// are needed because + binds tighter than ?:.
std::string Bytes(int64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// For counts whose unit stands in the phrase itself. The unit does not follow the count, so a
// total of 1 reads "none of its 1 blocks".
std::string Number(int64_t value) { return std::to_string(value); }

}  // namespace

std::string Words(const Reason& reason) {
    const auto& n = reason.numbers;
    // Looked up before the switch for every reason, though only the cases about system calls use
    // it; the others ignore the error.
    const std::string system = SystemText(reason.error);
    switch (reason.code) {
    // None words to nothing, so a caller that reports it anyway gets a line that ends after the
    // path and its colon.
    case ReasonCode::None: return {};
    case ReasonCode::CannotOpen: return "cannot open: " + system;
    case ReasonCode::NotRegularFile:
        // The first number carries the file's kind, cast to the unsigned that FileKindText takes.
        // Starting from a std::string makes the whole sum a string.
        return std::string("not a regular file (") + FileKindText(static_cast<unsigned>(n[0])) + ")";
    case ReasonCode::CannotRead: return "cannot read: " + system;
    // Both codes give the system's text alone, without a "cannot ..." in front.
    case ReasonCode::CannotWrite:
    case ReasonCode::SystemError: return system;
    case ReasonCode::OutOfMemory: return "out of memory";
    case ReasonCode::CannotOpenFolder: return "cannot open the folder: " + system;
    case ReasonCode::CannotReadFolder: return "cannot read the folder: " + system;
    case ReasonCode::CannotLookAtEntry: return "cannot look at it: " + system;
    case ReasonCode::NoMovieGiven: return "no movie or no record given";
    case ReasonCode::NotAMovie: return "not a SWF movie";
    case ReasonCode::LengthBelowMinimum: return "not a SWF movie: its header gives a length of " + Bytes(n[0]);
    case ReasonCode::TooShortForHeader: return "too short for a movie header: " + Bytes(n[0]);
    case ReasonCode::ShorterThanHeader:
        // What is there comes first, what the header claims second: 100 and 250 give "the file
        // holds 100 bytes, its header says 250 bytes". The other length cases with two numbers
        // keep this order.
        return "shorter than its header says: the file holds " + Bytes(n[0]) + ", its header says " + Bytes(n[1]);
    case ReasonCode::CompressedDataTooShort:
        return "shorter than its header says: " + Bytes(n[0]) + " of compressed data cannot give the " + Bytes(n[1]) +
               " its header says";
    case ReasonCode::CompressedDataTooLong: return "damaged compressed stream: longer than 4 GiB";
    case ReasonCode::StreamEndsEarly:
        return "damaged compressed stream: it ends after " + Bytes(n[0]) + " of the " + Bytes(n[1]) + " its header says";
    case ReasonCode::DamagedZlibStream: return "damaged compressed stream: " + reason.name;
    case ReasonCode::CannotStartZlib: return "cannot start zlib";
    case ReasonCode::LzmaHeaderCut: return "damaged compressed stream: the file ends inside its LZMA header";
    case ReasonCode::BadLzmaProperties: return "damaged compressed stream: its LZMA properties are not valid";
    case ReasonCode::CannotStartLzma: return "cannot start the LZMA decoder";
    case ReasonCode::NoMemoryToDecode: return "not enough memory to decode the movie";
    case ReasonCode::DamagedLzmaStream: return "damaged compressed stream: the LZMA data is corrupt";
    case ReasonCode::NoMemoryForImage: return "not enough memory for its " + Bytes(n[0]);
    case ReasonCode::NoMemoryForCompressed: return "not enough memory for its " + Bytes(n[0]) + " of compressed data";
    case ReasonCode::OverEmbeddedBudget:
        // Three numbers in the order size, rest, whole budget: 300, 200 and 1000 read as 300 bytes
        // that do not fit in the 200 bytes left of 1000 bytes.
        return "not read: its " + Bytes(n[0]) + " uncompressed are more than the " + Bytes(n[1]) + " left of the " +
               Bytes(n[2]) + " the movies inside one movie may take";
    case ReasonCode::EmbeddedTooDeep: return "not read: it lies deeper than " + Number(n[0]) + " movies inside movies";
    case ReasonCode::TooManyEmbeddedMovies:
        return "not read: the movie holds more movies than the " + Number(n[0]) + " that are read";
    // The 28 is part of the text and not taken from the reason, so it has to be changed by hand
    // together with the probe's read size. The same goes for the other limits spelled out in these
    // phrases, such as 4 GiB, 1 to 32 bits and 1 or 2 channels.
    case ReasonCode::HeaderPastProbe: return "damaged header: it does not fit in the 28 bytes a probe reads";
    case ReasonCode::HeaderPastEnd: return "damaged header: it runs past the end of the movie";
    case ReasonCode::FileShrank: return "the file shrank while it was read";
    case ReasonCode::FileChanged: return "the file changed while it was read";
    case ReasonCode::ReadAsFarAsFileGoes:
        return "shorter than its header says: read the " + Bytes(n[0]) + " the file holds of the " + Bytes(n[1]) +
               " its header says";
    case ReasonCode::ReadAsFarAsStreamGoes:
        return "its compressed stream ends early: read the " + Bytes(n[0]) + " it gave of the " + Bytes(n[1]) +
               " its header says";
    case ReasonCode::CutAtWavLimit: return "cut at the 4 GiB size limit of a WAV file";
    case ReasonCode::TooManyFiles:
        return "stopped after " + Number(n[0]) + " files, the most one movie may give: its other sounds were not written";
    case ReasonCode::CannotLoadLibavcodec: return "cannot load libavcodec: " + reason.name;
    case ReasonCode::LibavcodecLacks: return "libavcodec lacks " + reason.name;
    case ReasonCode::NoSpeechDecoder: return "libavcodec has no " + reason.name + " decoder";
    case ReasonCode::CannotOpenSpeechDecoder: return "libavcodec cannot open its " + reason.name + " decoder";
    case ReasonCode::DamagedSpeechFrames:
        // Here the first number counts what could be decoded: 90 and 100 mean that 10 sample
        // frames are lost.
        return "damaged " + reason.name + " data: " + Number(n[0]) + " of its " + Number(n[1]) +
               " sample frames could be decoded";
    case ReasonCode::DamagedSpeechBlocks:
        // The count runs the other way than for sample frames: the first number is the blocks that
        // could not be decoded whole, so 10 and 100 mean that 90 came through.
        return "damaged " + reason.name + " data: " + Number(n[0]) + " of its " + Number(n[1]) +
               " blocks could not be decoded whole";
    case ReasonCode::UndecodableSpeechFrames:
        // With nothing decoded, the first number is the total, not a count of successes.
        return "damaged " + reason.name + " data: none of its " + Number(n[0]) + " sample frames could be decoded";
    case ReasonCode::UndecodableSpeechBlocks:
        return "damaged " + reason.name + " data: none of its " + Number(n[0]) + " blocks could be decoded";
    case ReasonCode::WavTooShort: return "too short for a WAV file";
    case ReasonCode::NotAWavFile: return "not a WAV file";
    case ReasonCode::WavHeaderCut: return "the WAV header is cut short";
    // The name goes in without quotes of its own, unlike the expected "fmt ", whose fourth
    // character is a space that belongs to the chunk's id.
    case ReasonCode::FirstChunkNotFormat: return "the first chunk is " + reason.name + ", not \"fmt \"";
    case ReasonCode::FormatChunkTooShort: return "a format chunk of " + Number(n[0]) + " bytes (PCM needs 16)";
    case ReasonCode::NotIntegerPcm: return "sample format " + Number(n[0]) + " is not integer PCM (format 1)";
    case ReasonCode::ChunkBeforeData:
        return "a " + reason.name + " chunk stands before \"data\", which this reader does not take";
    case ReasonCode::UnusableBitsPerSample: return Number(n[0]) + " bits per sample (1 to 32 are taken)";
    case ReasonCode::UnusableSampleRate:
        // The rate found comes first, then the lowest and the highest rate taken.
        return "a sample rate of " + Number(n[0]) + " Hz (" + Number(n[1]) + " to " + Number(n[2]) + " Hz are taken)";
    case ReasonCode::UnusableChannels: return Number(n[0]) + " channels (1 or 2 are taken)";
    case ReasonCode::EncoderRefusesFormat: return "the encoder does not take this format (" + Number(n[0]) + " Hz)";
    // An error of 0 means that no system call is to blame, so the colon and the system's text are
    // left out.
    case ReasonCode::CannotReadWav: return reason.error ? "cannot read the WAV file: " + system : "cannot read the WAV file";
    case ReasonCode::EncoderFailed: return "the encoder failed (" + Number(n[0]) + ")";
    case ReasonCode::Mp3IsTheWav: return "the MP3 path names the WAV file itself";
    case ReasonCode::Mp3NameTaken: return "something already stands at that name";
    case ReasonCode::Mp3NameNotAFile: return "something other than a regular file stands at that name";
    case ReasonCode::EmptyNotMp3: return "empty, not an MP3 file";
    case ReasonCode::NoMpegFrames: return "not an MP3 file: it holds no MPEG audio frames";
    case ReasonCode::NoMpegFramesAfterTag: return "not an MP3 file: no MPEG audio frames follow its ID3v2 tag";
    case ReasonCode::NotASoundFile: return "not a WAV, MP3 or FLAC file";
    // The name is an optional detail here; when it is empty, a fixed phrase keeps the line from
    // ending at the colon.
    case ReasonCode::DamagedMpegAudio: return "damaged MPEG audio: " + (reason.name.empty() ? "cannot be decoded" : reason.name);
    case ReasonCode::NotAFlacStream: return reason.name.empty() ? "not a FLAC stream" : "not a FLAC stream (" + reason.name + ")";
    case ReasonCode::UnplayableFlacStream:
        return "a FLAC stream of " + Number(n[0]) + " channels at " + Number(n[1]) + " Hz, which cannot be played";
    case ReasonCode::DamagedFlacData: return "damaged FLAC data: " + reason.name;
    case ReasonCode::CannotSeekInSound: return "cannot seek in the sound";
    case ReasonCode::NoSuchPosition: return "no such position in the sound";
    case ReasonCode::NoSoundOpen: return "no sound is open";
    case ReasonCode::DecodingStopped: return "stopped";
    case ReasonCode::FlacRefusesFormat:
        return "FLAC does not take this format (" + Number(n[0]) + " Hz, " + Number(n[1]) + " channels, " + Number(n[2]) +
               " bits)";
    case ReasonCode::FlacEncoderFailed: return "the FLAC encoder failed";
    case ReasonCode::FlacNameTaken: return "something already stands at that name";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a code
    // without words. A value that matches no case ends here and gives an empty string instead of
    // running off the end of the function.
    return {};
}

}  // namespace cli
