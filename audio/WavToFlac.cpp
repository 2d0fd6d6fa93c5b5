/*
 * Encodes a WAV file to FLAC in a hidden file and has PlaceEncoding decide whether that file takes
 * its name or an equal one already stands. EncodeOrRecogniseFlac opens the input and reads its
 * header; EncodeAndPlace then pumps the data through the encoder, closes the output and only then
 * places it. Failures come back as false with why set, and the outer function turns them into the
 * returned WavEncoding.
 */
#include "audio/WavToFlac.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "audio/FlacEncoder.h"
#include "audio/WavReader.h"
#include "files/OutputFile.h"

namespace {

// The WAV file's data goes to the encoder this many bytes at a time.
constexpr size_t kReadBytes = 64 * 1024;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Why the encoder stopped; the file's errno when it was the file that failed.
Reason EncoderFailure(FlacFailure failure, const COutputFile& output, const WavFormat& format) {
    switch (failure) {
    case FlacFailure::OutOfMemory: return ReasonCode::OutOfMemory;
    case FlacFailure::Format:
        return Reason::Numbers(ReasonCode::FlacRefusesFormat, format.sampleRate, format.channels, format.bitsPerSample);
    case FlacFailure::Encoder: return ReasonCode::FlacEncoderFailed;
    case FlacFailure::Write:
    case FlacFailure::None: break;
    }
    // EIO stands in when the output recorded no errno, so the reason still carries a system error.
    return Reason::System(ReasonCode::CannotWrite, output.Error() != 0 ? output.Error() : EIO);
}

// Encodes the data of the WAV file (its header read into format) into a
// hidden file beside flacPath and gives it its place; false with why.
bool EncodeAndPlace(FILE* wav, WavFormat& format, const std::string& flacPath, const std::vector<std::string>& standing,
                    bool publish, WavEncoding& result, Reason& why, std::atomic<uint64_t>* framesRead) {
    // Declared before the output, which gathers its writes in it.
    WriteBuffer buffer;
    COutputFile output;
    int error = 0;
    if (!output.Create(flacPath, &buffer, &error)) {
        why = Reason::System(ReasonCode::CannotWrite, error);
        return false;
    }
    CFlacEncoder encoder;
    std::vector<uint8_t> bytes(kReadBytes);
    bool encoded = encoder.Start(output, {format.sampleRate, format.channels, format.bitsPerSample});
    while (encoded) {
        // The bytes go to the encoder as stored, and a read may end inside a frame: 65536 is no
        // multiple of the 6 bytes of a 24-bit stereo frame.
        const long got = ReadWavData(wav, bytes.data(), bytes.size(), format);
        if (got < 0) {
            why = Reason::System(ReasonCode::CannotReadWav, errno);
            return false;
        }
        if (got == 0) break;
        encoded = encoder.WriteBytes(bytes.data(), static_cast<size_t>(got));
        if (framesRead) framesRead->store(encoder.Frames(), std::memory_order_relaxed);
    }
    // Finish is skipped once Start or WriteBytes has failed; in each case the encoder is asked for
    // the cause.
    if (!encoded || !encoder.Finish()) {
        why = EncoderFailure(encoder.Failure(), output, format);
        return false;
    }
    // Closing comes before placing because PlaceEncoding compares the temporary file's bytes by
    // its path and needs the stamp of the closed file.
    if (!output.Close()) {
        why = Reason::System(ReasonCode::CannotWrite, output.Error());
        return false;
    }
    // The cast loses nothing: dataSize has 32 bits and a frame takes at least one byte.
    result.frames = static_cast<uint32_t>(encoder.Frames());
    result.sampleRate = format.sampleRate;
    return PlaceEncoding(
        output.TemporaryPath(), output.Stamp(), flacPath, standing, publish,
        [&](int* publishError) { return output.Publish(flacPath, publishError); }, ReasonCode::FlacNameTaken, result,
        why);
}

}  // namespace

WavEncoding EncodeOrRecogniseFlac(const std::string& wavPath, const std::string& flacPath,
                                  const std::vector<std::string>& standing, bool publish,
                                  std::atomic<uint64_t>* framesRead) {
    WavEncoding result;
    Reason why;
    const bool done = [&] {
        // Owned inside the lambda, so the WAV file is closed on each return and before the result
        // is tidied below.
        FilePtr wav(OpenWavFile(wavPath, why));
        if (!wav) return false;
        WavFormat format;
        if (!ReadWavHeader(wav.get(), format, &why)) return false;
        try {
            // Running out of memory, as when the read buffer is allocated, becomes an ordinary
            // failure instead of leaving the function as an exception.
            return EncodeAndPlace(wav.get(), format, flacPath, standing, publish, result, why, framesRead);
        } catch (const std::bad_alloc&) {
            why = ReasonCode::OutOfMemory;
            return false;
        }
    }();
    if (!done) result.kind = WavEncoding::Kind::Failed;
    // This covers Taken as well as Failed: EncodeAndPlace has already set frames and rate by the
    // time a name proves taken, and they must not describe a file that was not kept.
    if (!result.Stands()) {
        result.reason = why;
        result.path.clear();
        result.frames = 0;
        result.sampleRate = 0;
    }
    return result;
}
