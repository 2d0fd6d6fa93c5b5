#pragma once

// The uncompressed image of a loaded movie: a buffer of its own (a
// compressed movie inflated, or a movie read), the movie file mapped into
// memory, or the bytes of a movie held inside another movie's image.
//
// A mapping saves the copy of a large uncompressed movie, but the file can
// shrink under it (another program truncating or rewriting it), and a read
// of a page past the new end would end the program with SIGBUS. Movies are
// therefore only mapped in a program that has called AllowMappedMovies: from
// then on a fault inside a mapped movie is caught (the pages past the fault
// read as zeros) and the image is marked as lost, which the extraction
// reports as a read error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// Lets uncompressed movies be mapped in this process from now on. Installs a
// SIGBUS handler that catches faults inside mapped movies and passes every
// other one to the handler that was there before (or to the default action).
// Call it once, early, in a program whose signal handling is its own.
void AllowMappedMovies();

class CMovieImage {
public:
    CMovieImage() = default;
    ~CMovieImage() { reset(); }
    CMovieImage(const CMovieImage&) = delete;
    CMovieImage& operator=(const CMovieImage&) = delete;
    // A mapping is looked after by its addresses, not by this object: an
    // image moves freely.
    CMovieImage(CMovieImage&& other) noexcept { *this = std::move(other); }
    CMovieImage& operator=(CMovieImage&& other) noexcept;

    uint8_t* get() const { return bytes_; }
    explicit operator bool() const { return bytes_ != nullptr; }
    uint8_t& operator[](size_t at) const { return bytes_[at]; }

    // Releases the image and takes over buffer (allocated with new[]), if any.
    void reset(uint8_t* buffer = nullptr);
    CMovieImage& operator=(std::unique_ptr<uint8_t[]>&& buffer) {
        reset(buffer.release());
        return *this;
    }

    // Reads the image where it lies, in memory that another image holds (a
    // movie inside a movie), which must outlive this one. Always true.
    bool Borrow(const uint8_t* bytes) {
        reset();
        bytes_ = const_cast<uint8_t*>(bytes);
        return true;
    }

    // Maps the first size bytes of the open regular file fd, when mapping is
    // allowed in this process and pays for a movie of that size. False when
    // the movie is to be read instead.
    bool Map(int fd, size_t size);
    bool IsMapped() const { return mappedSize_ != 0; }
    bool IsBorrowed() const { return bytes_ != nullptr && !buffer_ && mappedSize_ == 0; }
    // The mapped file has shrunk below the image since it was mapped: some of
    // the image may have read as zeros.
    bool Lost() const;

private:
    uint8_t* bytes_ = nullptr;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t mappedSize_ = 0;
    int fd_ = -1;    // the mapped file, kept open to tell whether it shrank
    int slot_ = -1;  // its place among the guarded mappings
};
