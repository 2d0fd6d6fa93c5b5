/*
 * Feeds bytes from an open file or from memory into libmpg123 through two callbacks, and hands out
 * 16-bit frames. Either way of opening first closes what was open, fills source_ and goes through
 * Start, which fixes the output format and scans the stream; reading and seeking need that to have
 * succeeded. libmpg123 keeps a pointer to source_ for as long as handle_ lives, so the two are set
 * up and torn down together. A failed opening reports through its reason argument, a failed read
 * or seek through error_.
 */
#include "audio/Mp3Decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <mpg123.h>

#include "files/PosixFiles.h"

namespace {

// Junk before the first frame or between two frames that is searched
// through for the next frame before the stream counts as damaged.
constexpr long kResyncLimit = 64 * 1024;

mpg123_ssize_t ReadSource(void* handle, void* buffer, size_t size) {
    auto* source = static_cast<CMp3Decoder::Source*>(handle);
    if (source->fd >= 0) {
        // A signal can interrupt read before a byte arrives; without the retry libmpg123 would
        // take that for a read error.
        for (;;) {
            const ssize_t got = read(source->fd, buffer, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    }
    // position stays between 0 and size, because SeekSource refuses anything else and this
    // function adds at most what is left. The subtraction therefore cannot wrap, and at the end
    // count is 0, which libmpg123 takes as the end of the data.
    const size_t left = source->size - static_cast<size_t>(source->position);
    const size_t count = std::min(size, left);
    std::memcpy(buffer, source->data + source->position, count);
    source->position += static_cast<off_t>(count);
    return static_cast<mpg123_ssize_t>(count);
}

// Mirrors lseek for memory, but refuses a target past the end. With 1000 bytes, SEEK_END and -128
// give 872; SEEK_END and 1 give -1 with EINVAL.
off_t SeekSource(void* handle, off_t offset, int whence) {
    auto* source = static_cast<CMp3Decoder::Source*>(handle);
    if (source->fd >= 0) return lseek(source->fd, offset, whence);
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->position : static_cast<off_t>(source->size);
    const off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(source->size)) {
        errno = EINVAL;
        return -1;
    }
    source->position = target;
    return target;
}

// MPG123_ERR only says that the detail is kept in the handle, so the handle must still exist here;
// other codes have a text of their own.
Reason ReasonOf(mpg123_handle* handle, int code) {
    const char* text = handle != nullptr && code == MPG123_ERR ? mpg123_strerror(handle) : mpg123_plain_strerror(code);
    return Reason::Named(ReasonCode::DamagedMpegAudio, text != nullptr ? text : "");
}

}  // namespace

CMp3Decoder::~CMp3Decoder() { Close(); }

// The handle goes before the descriptor it reads through. Resetting source_ puts fd back to -1, so
// a second call does nothing.
void CMp3Decoder::Close() {
    if (handle_ != nullptr) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    if (source_.fd >= 0) close(source_.fd);
    source_ = Source();
}

bool CMp3Decoder::Open(const std::string& path, Reason* reason) {
    Close();
    trimByTag_ = true;
    Reason why;
    source_.fd = OpenRegularFile(path, &why);
    if (source_.fd < 0) {
        if (reason) *reason = why;
        return false;
    }
    return Start(reason);
}

bool CMp3Decoder::OpenMemory(const uint8_t* data, size_t size, Reason* reason, bool gapless) {
    Close();
    trimByTag_ = gapless;
    // fd is still -1 after Close, and that is what sends both callbacks to the memory branch.
    source_.data = data;
    source_.size = data == nullptr ? 0 : size;
    return Start(reason);
}

bool CMp3Decoder::Start(Reason* reason) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    // The Reason is built from the handle before this is called, so Close may delete the handle
    // here. A failed start leaves nothing open.
    const auto refuse = [this, reason](const Reason& why) {
        if (reason) *reason = why;
        Close();
        return false;
    };
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr) return refuse(error == MPG123_OUT_OF_MEM ? Reason(ReasonCode::OutOfMemory) : ReasonOf(nullptr, error));
    // Quiet: every problem comes back as a result. Gapless: the encoder's
    // delay and padding are not part of the sound.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | (trimByTag_ ? MPG123_GAPLESS : 0), 0);
    // Leaving the flag out above is not enough, since libmpg123 can have gapless decoding on by
    // default.
    if (!trimByTag_) mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(handle_, MPG123_VERBOSE, 0, 0);
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, kResyncLimit, 0);
    if (mpg123_replace_reader_handle(handle_, ReadSource, SeekSource, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, &source_) != MPG123_OK)
        return refuse(ReasonOf(handle_, MPG123_ERR));

    long rate = 0;
    int channels = 0, encoding = 0;
    // This reads up to the first frame; MPG123_DONE means the data ended before one was found.
    if (const int found = mpg123_getformat(handle_, &rate, &channels, &encoding); found != MPG123_OK)
        return refuse(found == MPG123_DONE ? Reason(ReasonCode::NoMpegFrames) : ReasonOf(handle_, found));
    // 16-bit samples at the first frame's rate and channels, whatever follows.
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK)
        return refuse(ReasonOf(handle_, MPG123_ERR));
    // Counting the frames reads the stream once (headers only) and indexes
    // it, which makes seeking exact.
    if (mpg123_scan(handle_) != MPG123_OK) return refuse(ReasonOf(handle_, MPG123_ERR));
    const off_t length = mpg123_length(handle_);

    sampleRate_ = static_cast<uint32_t>(rate);
    channels_ = static_cast<uint16_t>(channels);
    // -1 stands for an unknown length; Seek then has no upper bound to check.
    frameCount_ = length >= 0 ? static_cast<int64_t>(length) : -1;
    position_ = 0;
    long delay = -1, padding = -1;
    mpg123_getstate(handle_, MPG123_ENC_DELAY, &delay, nullptr);
    mpg123_getstate(handle_, MPG123_ENC_PADDING, &padding, nullptr);
    gapless_ = GaplessInfo();
    if (delay >= 0 && padding >= 0) gapless_ = {true, static_cast<uint32_t>(delay), static_cast<uint32_t>(padding)};
    error_ = {};
    return true;
}

long CMp3Decoder::Read(int16_t* out, long frames) {
    if (handle_ == nullptr) {
        error_ = ReasonCode::NoSoundOpen;
        return -1;
    }
    const size_t frameBytes = sizeof(int16_t) * channels_;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    const size_t wanted = static_cast<size_t>(frames) * frameBytes;
    size_t filled = 0;
    while (filled < wanted) {
        size_t done = 0;
        const int result = mpg123_read(handle_, bytes + filled, wanted - filled, &done);
        filled += done;
        // MPG123_NEW_FORMAT may come with no bytes at all and is not the end, so the loop asks
        // again.
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            if (done == 0 && result == MPG123_OK) break;  // nothing more for now: end of the data
            continue;
        }
        if (result == MPG123_DONE) break;
        if (filled == 0) {
            error_ = ReasonOf(handle_, result);
            return -1;
        }
        break;  // the frames before the damage are good; the next Read reports it
    }
    const long got = static_cast<long>(filled / frameBytes);
    position_ += got;
    return got;
}

// frame may equal frameCount_, the position just after the last counted frame. A refused or failed
// seek leaves position_ as it was.
bool CMp3Decoder::Seek(int64_t frame) {
    if (handle_ == nullptr || frame < 0 || (frameCount_ >= 0 && frame > frameCount_)) {
        error_ = ReasonCode::NoSuchPosition;
        return false;
    }
    const off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) {
        error_ = ReasonOf(handle_, static_cast<int>(at));
        return false;
    }
    // Takes the position libmpg123 reports, which is where the next Read starts.
    position_ = at;
    return true;
}
