/*
 * Decodes a FLAC stream, from a file descriptor or a block of memory, into interleaved 16-bit
 * frames by driving libFLAC through callbacks. Open and OpenMemory set the byte source in State
 * and pass to Start, which registers the callbacks and reads the metadata. Read then asks libFLAC
 * for one step at a time; inside that call ReadBytes supplies bytes and TakeFrame appends samples
 * to pending, from which Read copies out. The callbacks share one State, whose address libFLAC
 * holds until Close deletes the decoder.
 */
#include "audio/FlacDecoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <FLAC/stream_decoder.h>

#include "files/PosixFiles.h"

namespace {

using State = CFlacDecoder::State;

// The most channels a FLAC stream can have.
constexpr uint32_t kMostChannels = 8;

FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
    auto* state = static_cast<State*>(data);
    // A request for no bytes aborts, since a count of 0 would otherwise read as the end of the
    // stream.
    if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    if (state->fd >= 0) {
        for (;;) {
            const ssize_t got = read(state->fd, buffer, *bytes);
            // A signal that arrives before any data is no error, so the read is tried again.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
            // TellBytes and AtEnd answer from position, so it has to follow the descriptor's own
            // offset.
            state->position += got;
            *bytes = static_cast<size_t>(got);
            return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        }
    }
    // The subtraction cannot wrap: SeekBytes refuses offsets past length, which equals size for
    // memory, and a read here advances by no more than what is left.
    const size_t count = std::min(*bytes, state->size - static_cast<size_t>(state->position));
    std::memcpy(buffer, state->data + state->position, count);
    state->position += static_cast<off_t>(count);
    *bytes = count;
    return count == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus SeekBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
    auto* state = static_cast<State*>(data);
    // An offset equal to length is allowed: it is the end, where the next read finds nothing.
    if (offset > static_cast<FLAC__uint64>(state->length)) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    if (state->fd >= 0 && lseek(state->fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    state->position = static_cast<off_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus TellBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<FLAC__uint64>(static_cast<State*>(data)->position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus LengthOfBytes(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
    *length = static_cast<FLAC__uint64>(static_cast<State*>(data)->length);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* data) {
    const auto* state = static_cast<State*>(data);
    // For a file, length is the size fstat gave in Open, so bytes appended later do not move this
    // end.
    return state->position >= state->length;
}

// A decoded frame joins the frames not read yet, as 16-bit samples.
FLAC__StreamDecoderWriteStatus TakeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* data) {
    auto* state = static_cast<State*>(data);
    const uint32_t channels = frame->header.channels;
    const uint32_t bits = frame->header.bits_per_sample;
    // Read divides pending by the channel count from STREAMINFO, so a frame with another count
    // would shift every later sample to the wrong channel. The width is taken from the frame
    // itself and must keep the shifts below in range.
    if (!state->streamInfo || channels != state->channels || bits == 0 || bits > 32)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const uint32_t count = frame->header.blocksize;
    std::vector<int16_t>& pending = state->pending;
    // Once everything is read, the vector starts again at 0 and reuses its storage instead of
    // growing.
    if (state->pendingStart > 0 && state->pendingStart == pending.size()) {
        pending.clear();
        state->pendingStart = 0;
    }
    const size_t start = pending.size();
    // The caller is libFLAC, a C library, so the exception is turned into a status here and not
    // thrown through it.
    try {
        pending.resize(start + size_t{count} * channels);
    } catch (const std::bad_alloc&) {
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    int16_t* out = pending.data() + start;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            // libFLAC gives one array per channel with right-aligned samples. A 24-bit 0x123456 is
            // shifted right by 8 to 0x1234; an 8-bit -3 is multiplied by 256 to -768.
            const int32_t sample = buffer[c][i];
            *out++ = static_cast<int16_t>(bits >= 16 ? sample >> (bits - 16) : sample * (1 << (16 - bits)));
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void TakeMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    auto* state = static_cast<State*>(data);
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    state->streamInfo = true;
    state->sampleRate = info.sample_rate;
    state->channels = info.channels;
    state->bits = info.bits_per_sample;
    state->totalFrames = info.total_samples;
}

// Only counts the error and keeps its text. Start uses the text to explain a refused stream, and
// Read copies the count to damaged_.
void NoteDamage(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data) {
    auto* state = static_cast<State*>(data);
    ++state->damaged;
    state->lastDamage = FLAC__StreamDecoderErrorStatusString[status];
}

FLAC__StreamDecoder* Native(void* decoder) { return static_cast<FLAC__StreamDecoder*>(decoder); }

}  // namespace

CFlacDecoder::~CFlacDecoder() { Close(); }

void CFlacDecoder::Close() {
    // The decoder goes before the descriptor and state_, because its callbacks use both.
    if (decoder_ != nullptr) {
        FLAC__stream_decoder_finish(Native(decoder_));
        FLAC__stream_decoder_delete(Native(decoder_));
        decoder_ = nullptr;
    }
    if (state_.fd >= 0) close(state_.fd);
    state_ = State();
}

bool CFlacDecoder::Open(const std::string& path, Reason* reason) {
    Close();
    Reason why;
    state_.fd = OpenRegularFile(path, &why);
    struct stat info {};
    if (state_.fd < 0 || fstat(state_.fd, &info) != 0) {
        // The reason is stored before Close, whose own system call could change errno.
        if (reason) *reason = state_.fd < 0 ? why : Reason::System(ReasonCode::SystemError, errno);
        Close();
        return false;
    }
    state_.length = info.st_size;
    return Start(reason);
}

bool CFlacDecoder::OpenMemory(const uint8_t* data, size_t size, Reason* reason) {
    Close();
    state_.data = data;
    // A null pointer counts as an empty stream whatever size says; no STREAMINFO is then found and
    // Start refuses it.
    state_.size = data == nullptr ? 0 : size;
    state_.length = static_cast<off_t>(state_.size);
    return Start(reason);
}

bool CFlacDecoder::Start(Reason* reason) {
    // The reason is copied out before Close resets state_, from which some of the reasons are
    // built.
    const auto refuse = [this, reason](const Reason& why) {
        if (reason) *reason = why;
        Close();
        return false;
    };
    decoder_ = FLAC__stream_decoder_new();
    if (decoder_ == nullptr) return refuse(ReasonCode::OutOfMemory);
    // libFLAC keeps the address of state_ as the callbacks' data. It stays valid because the class
    // cannot be copied and Close deletes the decoder before state_ goes.
    if (FLAC__stream_decoder_init_stream(Native(decoder_), ReadBytes, SeekBytes, TellBytes, LengthOfBytes, AtEnd, TakeFrame,
                                         TakeMetadata, NoteDamage, &state_) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return refuse(ReasonCode::OutOfMemory);
    // The call can also succeed by running into the end of the data, so streamInfo is what proves
    // that a header was seen.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(Native(decoder_)) || !state_.streamInfo) {
        const FLAC__StreamDecoderState decoderState = FLAC__stream_decoder_get_state(Native(decoder_));
        // The library's text is added only when bytes were read or damage was reported; an empty
        // input gets the plain reason.
        return refuse(decoderState == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR ? Reason(ReasonCode::OutOfMemory)
                      : state_.damaged > 0 || state_.position > 0 ? Reason::Named(ReasonCode::NotAFlacStream, state_.lastDamage)
                                                                  : Reason(ReasonCode::NotAFlacStream));
    }
    // Read divides by the channel count, so 0 must not get past this point.
    if (state_.channels == 0 || state_.channels > kMostChannels || state_.sampleRate == 0 || state_.bits == 0)
        return refuse(Reason::Numbers(ReasonCode::UnplayableFlacStream, state_.channels, state_.sampleRate));
    sampleRate_ = state_.sampleRate;
    channels_ = static_cast<uint16_t>(state_.channels);
    bits_ = state_.bits;
    // A total of 0 in STREAMINFO means unknown. It becomes -1, which turns off the upper bound in
    // Seek.
    frameCount_ = state_.totalFrames > 0 ? static_cast<int64_t>(state_.totalFrames) : -1;
    position_ = 0;
    damaged_ = 0;
    error_ = {};
    return true;
}

long CFlacDecoder::Read(int16_t* out, long frames) {
    if (decoder_ == nullptr) {
        error_ = ReasonCode::NoSoundOpen;
        return -1;
    }
    long done = 0;
    while (done < frames) {
        // Whole frames left in pending: with 8192 stereo samples of which 2048 are read, (8192 -
        // 2048) / 2 = 3072.
        const size_t available = (state_.pending.size() - state_.pendingStart) / channels_;
        if (available > 0) {
            const size_t count = std::min<size_t>(available, static_cast<size_t>(frames - done));
            std::copy_n(state_.pending.data() + state_.pendingStart, count * channels_, out + done * channels_);
            state_.pendingStart += count * channels_;
            done += static_cast<long>(count);
            continue;
        }
        state_.pending.clear();
        state_.pendingStart = 0;
        const FLAC__StreamDecoderState decoderState = FLAC__stream_decoder_get_state(Native(decoder_));
        // At the end the loop stops with what it has, so Read returns fewer frames than asked, and
        // then 0.
        if (decoderState == FLAC__STREAM_DECODER_END_OF_STREAM) break;
        // One step may yield no samples, as for a damaged frame, and the loop simply goes round
        // again. States numbered above END_OF_STREAM are libFLAC's errors, which are checked even
        // when the call itself succeeds.
        if (!FLAC__stream_decoder_process_single(Native(decoder_)) ||
            FLAC__stream_decoder_get_state(Native(decoder_)) > FLAC__STREAM_DECODER_END_OF_STREAM) {
            if (done > 0) break;  // what came before is good; the next Read reports it
            const FLAC__StreamDecoderState failed = FLAC__stream_decoder_get_state(Native(decoder_));
            error_ = failed == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR
                         ? Reason(ReasonCode::OutOfMemory)
                         : Reason::Named(ReasonCode::DamagedFlacData, FLAC__StreamDecoderStateString[failed]);
            return -1;
        }
    }
    damaged_ = state_.damaged;
    position_ += done;
    return done;
}

bool CFlacDecoder::Seek(int64_t frame) {
    // A frame equal to frameCount_ is accepted and means the end.
    if (decoder_ == nullptr || frame < 0 || (frameCount_ >= 0 && frame > frameCount_)) {
        error_ = ReasonCode::NoSuchPosition;
        return false;
    }
    // Must come before the seek: libFLAC delivers the target frame through TakeFrame during the
    // seek, cut to begin at the target sample, and Read continues from it.
    state_.pending.clear();
    state_.pendingStart = 0;
    // libFLAC refuses a target at or past the total, so the seek goes to the last frame and what
    // that delivers is thrown away. With 1000 frames, Seek(1000) decodes frame 999, drops it and
    // reports position 1000.
    if (frameCount_ >= 0 && frame == frameCount_) {
        // The end itself: nothing is left to decode there.
        if (!FLAC__stream_decoder_seek_absolute(Native(decoder_), static_cast<FLAC__uint64>(frameCount_ - 1))) {
            FLAC__stream_decoder_flush(Native(decoder_));
            error_ = ReasonCode::CannotSeekInSound;
            return false;
        }
        state_.pending.clear();
        position_ = frame;
        return true;
    }
    if (!FLAC__stream_decoder_seek_absolute(Native(decoder_), static_cast<FLAC__uint64>(frame))) {
        // A failed seek leaves the decoder in an error state, and it decodes nothing more until it
        // is flushed.
        FLAC__stream_decoder_flush(Native(decoder_));
        state_.pending.clear();
        error_ = ReasonCode::CannotSeekInSound;
        return false;
    }
    position_ = frame;
    return true;
}
