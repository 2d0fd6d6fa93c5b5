/*
 * Encodes PCM to FLAC with libFLAC and stores the result in an output file that the caller owns.
 * Start checks the format and has the library write its header; WriteBytes and WriteSamples then
 * widen samples into block_, which Encode passes on, and Finish completes the stream. The
 * library's output comes back through the callbacks of Stream, which turn its offsets into places
 * in the file. A failure goes through Fail, which drops stream_, so later writes return false
 * until Start is called again.
 */
#include "audio/FlacEncoder.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Sample frames handed to the library at a time.
constexpr size_t kBlockFrames = 4096;
// The library's default trade of size against time.
constexpr uint32_t kCompressionLevel = 5;

}  // namespace

// The library's encoder and where it writes: the stream starts at base in
// the output, and position is where the library's next write goes (it seeks
// back to the STREAMINFO block at the end).
struct CFlacEncoder::Stream {
    FLAC__StreamEncoder* encoder = nullptr;
    COutputFile* output = nullptr;
    uint64_t base = 0;
    uint64_t position = 0;
    bool writeFailed = false;

    ~Stream() {
        // Deleting an encoder that was not finished writes nothing more.
        if (encoder) FLAC__stream_encoder_delete(encoder);
    }

    // Counts the FLAC stream alone; what the output held before Start lies below base.
    uint64_t Length() const { return output->Size() - base; }

    // Writes at position: over bytes already appended (the output patches
    // them, in its buffer or in the file), then on at the end.
    bool Put(const uint8_t* bytes, size_t count) {
        const uint64_t length = Length();
        // A write can straddle the end: with length 100, position 90 and 30 bytes, 10 are patched
        // and 20 appended.
        if (position < length) {
            const size_t over = static_cast<size_t>(std::min<uint64_t>(count, length - position));
            if (!output->Patch(base + position, bytes, over)) return Failed();
            position += over;
            bytes += over;
            count -= over;
        }
        if (count == 0) return true;
        // Write appends, so it is right only when position is exactly at the end.
        if (position != length || !output->Write(bytes, count)) return Failed();
        position += count;
        return true;
    }

    // The library reports only that a callback failed; this flag lets the encoder name the output
    // file as the cause.
    bool Failed() {
        writeFailed = true;
        return false;
    }

    static FLAC__StreamEncoderWriteStatus Write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                uint32_t, uint32_t, void* client) {
        return static_cast<Stream*>(client)->Put(buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    static FLAC__StreamEncoderSeekStatus Seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
        Stream* stream = static_cast<Stream*>(client);
        // Going past the end would leave a gap that Put cannot fill; the end itself is allowed.
        if (offset > stream->Length()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        stream->position = offset;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
        *offset = static_cast<Stream*>(client)->position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }
};

// Defined here and not in the header because the unique_ptr needs the complete Stream to destroy
// it.
CFlacEncoder::CFlacEncoder() = default;
CFlacEncoder::~CFlacEncoder() = default;

bool CFlacEncoder::Start(COutputFile& output, const FlacFormat& format) {
    stream_.reset();
    format_ = format;
    // At most 4 bytes for an accepted format (2 channels of 16 bits), which is the size of
    // partial_.
    frameBytes_ = static_cast<size_t>(format.channels) * (format.bitsPerSample / 8u);
    partialBytes_ = 0;
    frames_ = 0;
    failure_ = FlacFailure::None;
    if (!output.IsCreated() || format.channels < 1 || format.channels > 2 ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || !FLAC__format_sample_rate_is_valid(format.sampleRate)) {
        return Fail(FlacFailure::Format);
    }
    try {
        block_.resize(kBlockFrames * format.channels);
    } catch (const std::bad_alloc&) {
        return Fail(FlacFailure::OutOfMemory);
    }
    stream_.reset(new (std::nothrow) Stream);
    if (!stream_ || !(stream_->encoder = FLAC__stream_encoder_new())) return Fail(FlacFailure::OutOfMemory);
    stream_->output = &output;
    // Taken before the library is initialised, since that already writes the header through Put.
    stream_->base = output.Size();

    FLAC__StreamEncoder* encoder = stream_->encoder;
    FLAC__stream_encoder_set_channels(encoder, format.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, format.bitsPerSample);
    FLAC__stream_encoder_set_sample_rate(encoder, format.sampleRate);
    FLAC__stream_encoder_set_compression_level(encoder, kCompressionLevel);
    // Every player takes the streamable subset; a rate outside it (one a
    // frame header cannot name) makes a valid file all the same.
    FLAC__stream_encoder_set_streamable_subset(encoder, FLAC__format_sample_rate_is_subset(format.sampleRate));
    // The settings above must come first: the library ignores them once it is initialised.
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        encoder, &Stream::Write, &Stream::Seek, &Stream::Tell, nullptr, stream_.get());
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_OK) return true;
    // The causes are read from the stream and the encoder before Fail deletes both.
    if (stream_->writeFailed) return Fail(FlacFailure::Write);
    if (FLAC__stream_encoder_get_state(encoder) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) {
        return Fail(FlacFailure::OutOfMemory);
    }
    return Fail(status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR ? FlacFailure::Encoder : FlacFailure::Format);
}

bool CFlacEncoder::Fail(FlacFailure failure) {
    // The first failure is the one kept, as it is the cause.
    if (failure_ == FlacFailure::None) failure_ = failure;
    stream_.reset();
    return false;
}

// Hands the first frames of block_ to the library.
bool CFlacEncoder::Encode(size_t frames) {
    // The count is in frames, not samples, and must not exceed kBlockFrames, the capacity of
    // block_.
    if (FLAC__stream_encoder_process_interleaved(stream_->encoder, block_.data(), static_cast<uint32_t>(frames))) {
        frames_ += frames;
        return true;
    }
    if (stream_->writeFailed) return Fail(FlacFailure::Write);
    const bool noMemory = FLAC__stream_encoder_get_state(stream_->encoder) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR;
    return Fail(noMemory ? FlacFailure::OutOfMemory : FlacFailure::Encoder);
}

bool CFlacEncoder::WriteBytes(const uint8_t* bytes, size_t count) {
    if (!stream_) return false;
    const bool is16Bit = format_.bitsPerSample == 16;
    const size_t sampleBytes = is16Bit ? 2 : 1;
    // Turns stored bytes into signed samples: 0x34 0x12 gives 0x1234 and 0xFF 0xFF gives -1; the
    // 8-bit values 0, 128 and 255 give -128, 0 and 127.
    auto sampleAt = [is16Bit](const uint8_t* at) {
        return is16Bit ? static_cast<int32_t>(static_cast<int16_t>(at[0] | (at[1] << 8))) : int32_t{at[0]} - 128;
    };
    // A frame that the last piece cut off, completed from this one.
    if (partialBytes_ > 0) {
        // With 4-byte frames, 3 bytes held and a piece of 10, one byte completes the held frame,
        // two whole frames follow and the last byte is held again.
        const size_t taken = std::min(count, frameBytes_ - partialBytes_);
        std::memcpy(partial_ + partialBytes_, bytes, taken);
        partialBytes_ += taken;
        bytes += taken;
        count -= taken;
        // The piece was too short to complete the frame; it is used up and the wait goes on.
        if (partialBytes_ < frameBytes_) return true;
        for (size_t i = 0; i < format_.channels; ++i) block_[i] = sampleAt(partial_ + i * sampleBytes);
        partialBytes_ = 0;
        if (!Encode(1)) return false;
    }
    while (count >= frameBytes_) {
        // Limited to what block_ holds: 10000 frames go in as 4096, 4096 and 1808.
        const size_t frames = std::min(count / frameBytes_, kBlockFrames);
        const size_t samples = frames * format_.channels;
        for (size_t i = 0; i < samples; ++i) block_[i] = sampleAt(bytes + i * sampleBytes);
        if (!Encode(frames)) return false;
        bytes += frames * frameBytes_;
        count -= frames * frameBytes_;
    }
    // Fewer than frameBytes_ bytes remain, so they fit, and partial_ is empty by now, so they go
    // to its start.
    std::memcpy(partial_, bytes, count);
    partialBytes_ = count;
    return true;
}

bool CFlacEncoder::WriteSamples(const int16_t* samples, size_t frames) {
    if (!stream_) return false;
    // Samples cannot follow half a frame left by WriteBytes. Such a call ends the encoding with a
    // Format failure.
    if (format_.bitsPerSample != 16 || partialBytes_ > 0) return Fail(FlacFailure::Format);
    while (frames > 0) {
        const size_t piece = std::min(frames, kBlockFrames);
        const size_t count = piece * format_.channels;
        // The library takes 32-bit integers, so each sample is widened on the way into block_.
        std::copy(samples, samples + count, block_.begin());
        if (!Encode(piece)) return false;
        samples += count;
        frames -= piece;
    }
    return true;
}

bool CFlacEncoder::Finish() {
    if (!stream_) return false;
    partialBytes_ = 0;
    // This flushes the last audio and seeks back to the header through the callbacks, so stream_
    // must live until it returns.
    if (!FLAC__stream_encoder_finish(stream_->encoder)) {
        return Fail(stream_->writeFailed ? FlacFailure::Write : FlacFailure::Encoder);
    }
    // The encoder is released but the output stays open for its owner. A second Finish returns
    // false.
    stream_.reset();
    return true;
}
