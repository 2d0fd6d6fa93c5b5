/*
 * Serves a WAV file, from disk or from memory, as 16-bit frames. Both ways of opening end in
 * Start, which reads the header, limits the frame count to what the file holds and goes through
 * Seek(0). From there Read and Seek keep position_ and format_.dataLeft in step with the offset of
 * file_.
 */
#include "audio/WavDecoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/PosixFiles.h"

CWavDecoder::~CWavDecoder() { Close(); }

void CWavDecoder::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

bool CWavDecoder::Open(const std::string& path, Reason* reason) {
    Close();
    Reason why;
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) {
        if (reason) *reason = why;
        return false;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        // errno is taken before close, which may overwrite it; a failed fdopen leaves fd open, so
        // it is closed here.
        if (reason) *reason = Reason::System(ReasonCode::CannotOpen, errno);
        close(fd);
        return false;
    }
    return Start(file, reason);
}

bool CWavDecoder::OpenMemory(const uint8_t* data, size_t size, Reason* reason) {
    Close();
    FILE* file = size == 0 ? nullptr : fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        if (reason) *reason = size == 0 ? Reason(ReasonCode::WavTooShort) : Reason::System(ReasonCode::SystemError, errno);
        return false;
    }
    return Start(file, reason);
}

bool CWavDecoder::Start(FILE* file, Reason* reason) {
    // file_ owns the file from here, so Close releases it when the header is refused.
    file_ = file;
    if (!ReadWavHeader(file_, format_, reason)) {
        Close();
        return false;
    }
    dataStart_ = std::ftell(file_);
    sampleRate_ = format_.sampleRate;
    channels_ = format_.channels;
    // The data chunk may say more than the file holds: it ends where the file does.
    long end = dataStart_;
    if (std::fseek(file_, 0, SEEK_END) == 0) end = std::ftell(file_);
    // Whole frames only: 16-bit stereo with 4002 bytes after dataStart_ holds 4002 / 4 = 1000
    // frames, even if the chunk declares 2000.
    const int64_t held = (end - dataStart_) / (int64_t{format_.channels} * format_.readWidth);
    frameCount_ = std::min<int64_t>(WavFrameCount(format_), held);
    position_ = 0;
    error_ = {};
    return Seek(0);
}

long CWavDecoder::Read(int16_t* out, long frames) {
    if (file_ == nullptr) {
        error_ = ReasonCode::NoSoundOpen;
        return -1;
    }
    const long got = ReadWavFrames16(file_, out, frames, format_);
    if (got < 0) {
        error_ = Reason::System(ReasonCode::CannotReadWav, errno);
        return -1;
    }
    position_ += got;
    return got;
}

bool CWavDecoder::Seek(int64_t frame) {
    // frame may equal frameCount_: that is the end, where dataLeft becomes 0 and Read returns 0.
    if (file_ == nullptr || frame < 0 || frame > frameCount_) {
        error_ = ReasonCode::NoSuchPosition;
        return false;
    }
    const int64_t frameBytes = int64_t{format_.channels} * format_.readWidth;
    if (std::fseek(file_, static_cast<long>(dataStart_ + frame * frameBytes), SEEK_SET) != 0) {
        error_ = Reason::System(ReasonCode::CannotReadWav, errno);
        return false;
    }
    // The reader stops by dataLeft, not by file offset, so each seek must set it anew. For 16-bit
    // mono with a dataSize of 2001 and 1000 frames, frame 400 leaves min(2001, 2000) - 800 = 1200
    // bytes.
    format_.dataLeft = static_cast<uint32_t>(std::min<int64_t>(format_.dataSize, frameCount_ * frameBytes) -
                                             frame * frameBytes);
    position_ = frame;
    return true;
}
