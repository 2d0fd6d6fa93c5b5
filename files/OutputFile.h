#pragma once

// An output file written all or nothing and in large writes: its bytes go
// into a hidden temporary file beside the name it is to take, gathered in a
// buffer and written when the buffer is full and when the file is closed;
// the finished file then takes its name without replacing anything. Until
// then no partial file ever stands under that name, whatever ends the
// program.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/BackgroundWriter.h"
#include "files/PosixFiles.h"

class COutputFile;

// Where outputs gather their small writes. It holds the bytes of one output
// at a time: an output that takes it over first has the bytes of the one
// before written to that one's file. Allocated on first use.
//
// A full buffer of an output that allows it is written behind: it changes
// places with a second block, which a writer thread writes out while the
// output fills the first again. Without the second block or the thread (no
// memory, no thread to be had) the output writes the buffer itself.
struct WriteBuffer {
    static constexpr size_t kCapacity = 512 * 1024;

    std::unique_ptr<uint8_t[]> bytes;
    size_t used = 0;
    COutputFile* owner = nullptr;  // whose bytes wait here
    std::unique_ptr<uint8_t[]> behind;  // the block the writer writes
    CBackgroundWriter writer;

    // Frees the memory and ends the writer; the bytes of its owner are
    // written first.
    void Release();
};

class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile() { Discard(); }
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    COutputFile(COutputFile&& other) noexcept;
    COutputFile& operator=(COutputFile&& other) noexcept;

    // Creates the temporary file beside target. Writes gather in buffer
    // (none: every write goes straight to the file). False with errno in
    // error when the file cannot be created.
    bool Create(const std::string& target, WriteBuffer* buffer, int* error);
    bool IsCreated() const { return fd_ >= 0; }
    // Full buffers go to the writer thread (see WriteBuffer); worth it where
    // making the bytes costs more than copying them.
    void AllowWriteBehind(bool allow) { writeBehindAllowed_ = allow; }

    // Appends bytes. After the first failed write every call is false, and
    // Error() gives the errno of that failure.
    bool Write(const uint8_t* bytes, size_t count);
    // Room for count bytes straight in the buffer, for a caller that makes
    // its bytes in place (then Commit how many it made); none when there is
    // no buffer, it is smaller than count or a write has failed.
    uint8_t* Reserve(size_t count);
    void Commit(size_t count);
    // Overwrites bytes already appended (a header's size fields), in the
    // buffer while they wait there, else in the file.
    bool Patch(uint64_t offset, const uint8_t* bytes, size_t count);
    // Writes what waits in the buffer.
    bool Flush();
    // Bytes appended so far, written or waiting.
    uint64_t Size() const { return written_ + Pending(); }
    int Error() const { return error_; }

    // Flushes and closes the file; false (with Error()) when any write or the
    // close failed. The file's stamp is taken just before it is closed.
    bool Close();
    // Gives the closed file the name target unless something stands there
    // (error EEXIST) or the name cannot be given (error: errno).
    bool Publish(const std::string& target, int* error);
    // Whether the closed file, not yet published, holds exactly the bytes of
    // the regular file at path (see HoldSameBytes); state then receives how
    // that file stood.
    bool SameBytesAs(const std::string& path, FileState* state) const;
    // The hidden file the bytes went into, until it is published or discarded.
    const std::string& TemporaryPath() const { return temporary_; }
    // Removes the temporary file, written or not; the output is empty again.
    void Discard();
    // The file created (also once published).
    // The file as it was closed: publishing it changes none of that.
    const FileState& Stamp() const { return stamp_; }

private:
    size_t Pending() const { return buffer_ && buffer_->owner == this ? buffer_->used : 0; }
    // Makes this output the buffer's owner; false when there is no buffer
    // or no memory for it (then the writes go straight to the file).
    bool TakeBuffer();
    bool WriteOut(const uint8_t* extra, size_t count);
    // Hands the full buffer to the writer thread; false when it cannot take
    // it (then nothing changed).
    bool WriteBehind();
    // Waits for this output's write behind, if any; false (failed) when it
    // failed.
    bool Settle();
    bool Fail(int error);

    int fd_ = -1;
    std::string temporary_;
    WriteBuffer* buffer_ = nullptr;
    uint64_t written_ = 0;  // bytes in the file; those in the buffer follow them
    int error_ = 0;
    bool writeBehindAllowed_ = false;
    bool writingBehind_ = false;  // the writer thread has bytes of this file in hand
    FileState stamp_;
};
