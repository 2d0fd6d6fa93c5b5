#include "files/OutputFile.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "files/SameBytes.h"


namespace {

// Writes both pieces, riding over short writes and interruptions; one
// system call when the file takes everything at once.
bool WriteBoth(int fd, const uint8_t* first, size_t firstCount, const uint8_t* second, size_t secondCount,
               int* error) {
    iovec pieces[2] = {{const_cast<uint8_t*>(first), firstCount}, {const_cast<uint8_t*>(second), secondCount}};
    iovec* at = pieces;
    int left = 2;
    // Empty pieces are skipped first, since a call with nothing to write would return 0 and be
    // taken for a full disk. With both empty, no call is made.
    while (left > 0 && at->iov_len == 0) {
        ++at;
        --left;
    }
    while (left > 0) {
        // Keep each call under the size a single write may take.
        iovec call[2] = {at[0], left > 1 ? at[1] : iovec{}};
        call[0].iov_len = std::min<size_t>(call[0].iov_len, 1u << 30);
        call[1].iov_len = std::min<size_t>(call[1].iov_len, (1u << 30) - call[0].iov_len);
        const ssize_t written = writev(fd, call, call[1].iov_len > 0 ? 2 : 1);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            *error = written < 0 ? errno : ENOSPC;
            return false;
        }
        size_t done = static_cast<size_t>(written);
        // Steps over the finished pieces and trims the one cut short. With pieces of 300 and 500
        // bytes and 350 written, the first is done and the second goes on from byte 50 with 450
        // left. An empty second piece is passed too, as 0 >= 0.
        while (left > 0 && done >= at->iov_len) {
            done -= at->iov_len;
            ++at;
            --left;
        }
        if (left > 0) {
            at->iov_base = static_cast<uint8_t*>(at->iov_base) + done;
            at->iov_len -= done;
        }
    }
    return true;
}

// pwrite leaves the file's offset alone, so later appends still land at the end.
bool PatchFile(int fd, uint64_t offset, const uint8_t* bytes, size_t count, int* error) {
    while (count > 0) {
        const ssize_t written = pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            *error = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += written;
        offset += static_cast<uint64_t>(written);
        count -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

void WriteBuffer::Release() {
    // Flushing must come before the blocks are freed. A failure here is not returned, but stays in
    // the owner's error_.
    if (owner) owner->Flush();
    owner = nullptr;
    writer.Stop();
    bytes.reset();
    behind.reset();
    used = 0;
}

COutputFile::COutputFile(COutputFile&& other) noexcept { *this = std::move(other); }

COutputFile& COutputFile::operator=(COutputFile&& other) noexcept {
    if (this == &other) return *this;
    Discard();
    // The write in hand is tracked by writingBehind_, which is not moved, so it has to end here.
    // If it failed, the error moves along with the rest.
    other.Settle();
    fd_ = std::exchange(other.fd_, -1);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    buffer_ = std::exchange(other.buffer_, nullptr);
    written_ = std::exchange(other.written_, 0);
    error_ = std::exchange(other.error_, 0);
    writeBehindAllowed_ = std::exchange(other.writeBehindAllowed_, false);
    stamp_ = std::exchange(other.stamp_, FileState{});
    // Without this the buffer would still name the old object as owner, and the waiting bytes
    // would count for neither output.
    if (buffer_ && buffer_->owner == &other) buffer_->owner = this;
    return *this;
}

bool COutputFile::Create(const std::string& target, WriteBuffer* buffer, int* error) {
    // This also resets the write-behind permission, so AllowWriteBehind has to be called after
    // Create.
    Discard();
    fd_ = CreateTemporaryBeside(target, temporary_, error);
    if (fd_ < 0) {
        temporary_.clear();
        return false;
    }
    buffer_ = buffer;
    return true;
}

bool COutputFile::Settle() {
    if (!writingBehind_) return true;
    writingBehind_ = false;
    const int error = buffer_->writer.Wait();
    return error == 0 || Fail(error);
}

// True does not mean success: when the previous block failed, the result is true with error_ set,
// so callers check error_ as well.
bool COutputFile::WriteBehind() {
    if (!writeBehindAllowed_) return false;
    if (!buffer_->behind) {
        buffer_->behind.reset(new (std::nothrow) uint8_t[WriteBuffer::kCapacity]);
        if (!buffer_->behind) return false;
    }
    if (!Settle()) return true;  // the buffer is empty: the failure is in error_
    // The full block becomes the writer's and the block already written out becomes the one to
    // fill. If the writer refuses, the second swap puts the waiting bytes back where WriteOut
    // looks for them.
    std::swap(buffer_->bytes, buffer_->behind);
    if (!buffer_->writer.Start(fd_, buffer_->behind.get(), buffer_->used)) {
        std::swap(buffer_->bytes, buffer_->behind);
        return false;
    }
    writingBehind_ = true;
    // Counted as in the file before the thread has finished; Patch relies on Settle to make that
    // true.
    written_ += buffer_->used;
    buffer_->used = 0;
    return true;
}

bool COutputFile::Fail(int error) {
    if (error_ == 0) error_ = error;
    if (buffer_ && buffer_->owner == this) {
        buffer_->used = 0;
        buffer_->owner = nullptr;
    }
    return false;
}

bool COutputFile::TakeBuffer() {
    if (!buffer_) return false;
    if (buffer_->owner == this) return true;
    if (!buffer_->bytes) {
        buffer_->bytes.reset(new (std::nothrow) uint8_t[WriteBuffer::kCapacity]);
        if (!buffer_->bytes) return false;
    }
    if (buffer_->owner) buffer_->owner->Flush();  // its bytes go to its own file
    buffer_->owner = this;
    buffer_->used = 0;
    return true;
}

// Writes the waiting bytes and then count bytes of extra, in one call.
bool COutputFile::WriteOut(const uint8_t* extra, size_t count) {
    // The writer thread appends at the same file offset, so this write must wait or the blocks
    // could mix.
    if (!Settle()) return false;
    const size_t pending = Pending();
    int error = 0;
    if (!WriteBoth(fd_, pending ? buffer_->bytes.get() : nullptr, pending, extra, count, &error)) return Fail(error);
    written_ += pending + count;
    if (pending) buffer_->used = 0;
    return true;
}

bool COutputFile::Write(const uint8_t* bytes, size_t count) {
    if (fd_ < 0 || error_ != 0) return false;
    if (count == 0) return true;
    if (TakeBuffer()) {
        // With 524,000 of the 524,288 bytes used, 1,000 more do not fit: the full block goes
        // behind and the 1,000 start the fresh one. If it cannot go behind, WriteOut sends all
        // 525,000 together. A piece larger than the whole buffer also goes through WriteOut, after
        // the waiting bytes.
        if (count > WriteBuffer::kCapacity - buffer_->used && count <= WriteBuffer::kCapacity && WriteBehind() &&
            error_ != 0)
            return false;
        if (count <= WriteBuffer::kCapacity - buffer_->used) {
            std::memcpy(buffer_->bytes.get() + buffer_->used, bytes, count);
            buffer_->used += count;
            return true;
        }
    }
    return WriteOut(bytes, count);
}

uint8_t* COutputFile::Reserve(size_t count) {
    if (fd_ < 0 || error_ != 0 || count > WriteBuffer::kCapacity || !TakeBuffer()) return nullptr;
    if (count > WriteBuffer::kCapacity - buffer_->used && !WriteBehind() && !WriteOut(nullptr, 0)) return nullptr;
    if (error_ != 0) return nullptr;
    // The pointer is good only until the next call that may swap the blocks or pass the buffer to
    // another output, so fill and Commit first.
    return buffer_->bytes.get() + buffer_->used;
}

void COutputFile::Commit(size_t count) {
    if (buffer_ && buffer_->owner == this) buffer_->used = std::min(WriteBuffer::kCapacity, buffer_->used + count);
}

bool COutputFile::Patch(uint64_t offset, const uint8_t* bytes, size_t count) {
    if (fd_ < 0 || error_ != 0 || !Settle()) return false;
    // The part already in the file, then the part still in the buffer.
    if (offset < written_) {
        const size_t inFile = static_cast<size_t>(std::min<uint64_t>(count, written_ - offset));
        int error = 0;
        if (!PatchFile(fd_, offset, bytes, inFile, &error)) return Fail(error);
        offset += inFile;
        bytes += inFile;
        count -= inFile;
    }
    if (count == 0) return true;
    if (offset + count > Size()) return Fail(EINVAL);
    std::memcpy(buffer_->bytes.get() + (offset - written_), bytes, count);
    return true;
}

bool COutputFile::Flush() {
    if (fd_ < 0 || error_ != 0 || !Settle()) return false;
    if (Pending() == 0) return true;
    const bool ok = WriteOut(nullptr, 0);
    if (ok && buffer_->owner == this) buffer_->owner = nullptr;
    return ok;
}

bool COutputFile::Close() {
    if (fd_ < 0) return false;
    bool ok = Flush();
    // Taken after the flush, so that it covers the last bytes, and while the descriptor is still
    // open.
    if (!FileStateOf(fd_, stamp_)) stamp_ = FileState{};  // an empty stamp matches no file
    if (close(fd_) != 0 && ok) ok = Fail(errno);
    fd_ = -1;
    return ok && error_ == 0;
}

bool COutputFile::Publish(const std::string& target, int* error) {
    // Only a closed output without errors gets a name; one still open or never created gives
    // EBADF.
    if (fd_ >= 0 || temporary_.empty() || error_ != 0) {
        *error = error_ ? error_ : EBADF;
        return false;
    }
    if (!PublishFile(temporary_, target, false, error)) return false;
    // Forgetting the temporary name keeps a later Discard from removing it. When publishing fails
    // the name is kept, so another target can be tried.
    temporary_.clear();
    buffer_ = nullptr;
    written_ = 0;
    return true;
}

bool COutputFile::SameBytesAs(const std::string& path, FileState* state) const {
    return fd_ < 0 && !temporary_.empty() && error_ == 0 && HoldSameBytes(temporary_, path, state);
}

void COutputFile::Discard() {
    // The descriptor must not be closed under the writer thread: its number could be reused and
    // the bytes end up in another file.
    Settle();
    if (buffer_ && buffer_->owner == this) {
        buffer_->used = 0;
        buffer_->owner = nullptr;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) DiscardTemporary(temporary_);
    temporary_.clear();
    buffer_ = nullptr;
    written_ = 0;
    error_ = 0;
    writeBehindAllowed_ = false;
    stamp_ = FileState{};
}
