#pragma once

// One sound file being written, all or nothing, through the gathered writes
// of COutputFile: a PCM WAV file (its 44-byte header, then sample frames up
// to what the header can describe), or the bytes of an MP3 file as they
// come.
// The file is made under a hidden temporary name beside the name it is to
// take and takes that name only once it is whole.

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/OutputFile.h"

// Most sample bytes a WAV file can hold: its RIFF size field (36 + the data)
// must fit 32 bits.
inline constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

class CSoundFileWriter {
public:
    // What the file is to hold.
    enum class Container : uint8_t {
        Bytes,  // the bytes as given (an MP3 file)
        Wav,    // a WAV file of the samples below
    };
    struct Layout {
        Container container = Container::Bytes;
        uint16_t channels = 1;
        uint16_t bitsPerSample = 8;
        uint32_t sampleRate = 0;
        // Sample bytes a WAV file takes; lowered only by tests.
        uint64_t dataLimit = kMaxWavDataBytes;
    };

    CSoundFileWriter();
    explicit CSoundFileWriter(const Layout& layout);
    ~CSoundFileWriter();
    CSoundFileWriter(CSoundFileWriter&&) noexcept;
    CSoundFileWriter& operator=(CSoundFileWriter&&) noexcept;

    // Creates the hidden file for target and, for a WAV file, writes its
    // header. Writes gather in buffer; writeBehind lets full buffers go to
    // the buffer's writer thread. False with Error() when that failed.
    bool Create(const std::string& target, WriteBuffer* buffer, bool writeBehind);
    bool IsCreated() const { return file_.IsCreated(); }

    // Appends bytes, up to the room a WAV file has left (then it is cut, at
    // a whole frame). False once the file takes nothing more: a write
    // failed, or it is cut.
    bool Append(const uint8_t* bytes, size_t count);
    // Room for count bytes made in place, straight in the buffer; none when
    // there is no such room (the caller then makes them elsewhere and
    // Appends them).
    uint8_t* Reserve(size_t count);
    // Keeps count bytes made in the room Reserve gave, up to the room the
    // file has left; false once it takes nothing more.
    bool Commit(size_t count);
    bool TakesMore() const { return error_ == 0 && !cut_; }

    // Completes the file: a WAV header gets the sizes of its real length.
    // False with Error() when that, a write or the close failed.
    bool Close();
    // Gives the closed file the name target, replacing nothing; false with
    // errno in error (EEXIST: something took the name meanwhile).
    bool Publish(const std::string& target, int* error);
    // Whether the closed file holds exactly the bytes of the file at path
    // (one a run before wrote); state then receives how that file stood.
    bool SameBytesAs(const std::string& path, FileState* state) const { return file_.SameBytesAs(path, state); }
    // The hidden file the bytes went into, until Publish or Discard.
    const std::string& TemporaryPath() const { return file_.TemporaryPath(); }
    // Removes the file, written or not.
    void Discard() { file_.Discard(); }

    // Sample bytes (or MP3 bytes) written after the header.
    uint64_t DataBytes() const { return dataBytes_; }
    // Bytes of one sample frame (1 for an MP3 file).
    uint32_t FrameBytes() const { return frameBytes_; }
    // Stopped at the size limit of a WAV file.
    bool Cut() const { return cut_; }
    // The errno of the first failure; 0 while all went well.
    int Error() const { return error_; }
    // The file as it was closed.
    const FileState& Stamp() const { return file_.Stamp(); }

private:
    // How many of count more bytes the file takes; it is cut when fewer.
    size_t TakeRoom(size_t count);
    bool Fail();
    bool HoldsSamples() const { return layout_.container != Container::Bytes; }

    Layout layout_;
    uint32_t frameBytes_ = 1;
    COutputFile file_;
    uint64_t dataBytes_ = 0;
    bool cut_ = false;
    int error_ = 0;
};
