// Container layer of CSwfFile: opening a movie, bringing its uncompressed
// image into memory and reading the movie header.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <new>
#include <optional>

#include "files/PosixFiles.h"
#include "swf/SwfFile.h"

namespace {

constexpr uint32_t kHeaderBytes = 8;        // signature, version, FileLength
constexpr uint32_t kProbeBodyBytes = 20;    // body bytes a header-only load takes
constexpr uint32_t kMinFileLength = 21;
// ZWS: after the 8-byte header come the compressed length (32 bits, not
// needed: the data runs to the end of the file) and the 5 bytes of LZMA
// properties, then raw LZMA data.
constexpr uint32_t kLzmaFieldBytes = 4 + 5;
constexpr uint32_t kLzmaPropertyBytes = 5;
// A probe decodes 20 bytes, which never need more than a few hundred bytes
// of LZMA data; it reads no more than this of the file.
constexpr uint64_t kLzmaProbeBytes = 64 * 1024;

enum class Compression { None, Zlib, Lzma };

// Reads up to count bytes, riding over short reads and interruptions.
// Returns the number of bytes read; fewer than count means end of file or
// an error (error then receives errno, else 0).
size_t ReadFully(int fd, uint8_t* buffer, size_t count, int* error) {
    size_t done = 0;
    *error = 0;
    while (done < count) {
        size_t chunk = count - done;
        if (chunk > (1u << 30)) chunk = 1u << 30;
        ssize_t got = read(fd, buffer + done, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) *error = errno;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// The bytes of a movie, read from the start on: its open file, or memory
// (the data of a DefineBinaryData tag of the movie that holds it).
class MovieSource {
public:
    explicit MovieSource(int fd) : fd_(fd) {}
    MovieSource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size), inMemory_(true) {}

    bool InMemory() const { return inMemory_; }
    int Fd() const { return fd_; }
    // The whole movie, for a source in memory.
    const uint8_t* Memory() const { return bytes_; }
    // The next byte a Read takes, for a source in memory.
    const uint8_t* Next() const { return bytes_ + offset_; }

    // The whole size; false with errno in error.
    bool Size(uint64_t& size, int* error) const {
        if (inMemory_) {
            size = size_;
            return true;
        }
        struct stat info;
        if (fstat(fd_, &info) != 0) {
            *error = errno;
            return false;
        }
        size = static_cast<uint64_t>(info.st_size);
        return true;
    }

    // Reads up to count bytes on from the last read, as ReadFully does.
    size_t Read(uint8_t* buffer, size_t count, int* error) {
        if (!inMemory_) return ReadFully(fd_, buffer, count, error);
        *error = 0;
        const size_t taken = std::min(count, size_ - offset_);
        if (taken != 0) std::memcpy(buffer, bytes_ + offset_, taken);
        offset_ += taken;
        return taken;
    }

    // Steps over count bytes of a source in memory.
    void Skip(size_t count) { offset_ += std::min(count, size_ - offset_); }

private:
    int fd_ = -1;
    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    size_t offset_ = 0;
    bool inMemory_ = false;
};

std::string Bytes(uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string EndedEarly(uint32_t room, size_t left) {
    return "damaged compressed stream: it ends after " + Bytes(kHeaderBytes + room - left) + " of the " +
           Bytes(kHeaderBytes + uint64_t{room}) + " its header says";
}

// Inflates the whole compressed body into exactly room bytes at out. Output
// the stream would give beyond the room is neither produced nor looked at.
// A stream that ends early (not a damaged one) sets endedAfter to the bytes
// it gave.
bool InflateBody(const uint8_t* in, size_t inSize, uint8_t* out, uint32_t room, std::string& why,
                 std::optional<uint32_t>& endedAfter) {
    if (inSize > UINT_MAX) {
        why = "damaged compressed stream: longer than 4 GiB";
        return false;
    }
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    const int started = inflateInit(&zs);
    if (started != Z_OK) {
        why = started == Z_MEM_ERROR ? kOutOfMemory : "cannot start zlib";
        return false;
    }
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(inSize);
    zs.next_out = out;
    zs.avail_out = room;
    const int result = inflate(&zs, Z_SYNC_FLUSH);
    const bool filled = (result == Z_OK || result == Z_STREAM_END) && zs.avail_out == 0;
    if (!filled) {
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            why = std::string("damaged compressed stream: ") + (zs.msg ? zs.msg : zError(result));
        } else {
            why = EndedEarly(room, zs.avail_out);
            endedAfter = room - zs.avail_out;
        }
    }
    inflateEnd(&zs);
    return filled;
}

// Decodes raw LZMA data, led by its 5 property bytes, into exactly room
// bytes at out. Output beyond the room is neither produced nor looked at.
// A stream that ends early sets endedAfter as InflateBody does.
bool DecodeLzmaBody(const uint8_t* in, size_t inSize, uint8_t* out, uint32_t room, std::string& why,
                    std::optional<uint32_t>& endedAfter) {
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (inSize < kLzmaPropertyBytes ||
        lzma_properties_decode(&filters[0], nullptr, in, kLzmaPropertyBytes) != LZMA_OK) {
        why = "damaged compressed stream: its LZMA properties are not valid";
        return false;
    }
    // The dictionary never needs to hold more than the whole output, so a
    // damaged or hostile dictionary size cannot make it larger.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    options->dict_size = std::clamp<uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN,
                                              std::max<uint32_t>(room, LZMA_DICT_SIZE_MIN));
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_ret result = lzma_raw_decoder(&stream, filters);
    std::free(filters[0].options);
    if (result != LZMA_OK) {
        why = result == LZMA_MEM_ERROR ? "not enough memory to decode the movie" : "cannot start the LZMA decoder";
        return false;
    }
    stream.next_in = in + kLzmaPropertyBytes;
    stream.avail_in = inSize - kLzmaPropertyBytes;
    stream.next_out = out;
    stream.avail_out = room;
    result = lzma_code(&stream, LZMA_RUN);
    const bool filled = (result == LZMA_OK || result == LZMA_STREAM_END) && stream.avail_out == 0;
    if (!filled) {
        if (result == LZMA_OK || result == LZMA_STREAM_END || result == LZMA_BUF_ERROR) {
            why = EndedEarly(room, stream.avail_out);
            endedAfter = room - stream.avail_out;
        } else if (result == LZMA_MEM_ERROR) {
            why = "not enough memory to decode the movie";
        } else {
            why = "damaged compressed stream: the LZMA data is corrupt";
        }
    }
    lzma_end(&stream);
    return filled;
}

// A large image is filled once and then read in one pass; faulting it in by
// huge pages rather than 4 KiB ones takes a quarter off a long movie's
// extraction. Only whole pages inside the buffer are advised, and the advice
// is a hint: its failure changes nothing.
void AdviseHugePages(uint8_t* buffer, uint64_t size) {
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Brings the image into swf.data from the source; the 8 header bytes are
// already read. False with the reason in why on any failure (the caller
// releases the buffer).
bool LoadImage(CSwfFile& swf, MovieSource& source, const uint8_t header[kHeaderBytes], Compression compression,
               bool headerOnly, std::string& why) {
    uint64_t fileSize = 0;
    int sizeError = 0;
    if (!source.Size(fileSize, &sizeError)) {
        why = "cannot read: " + SystemText(sizeError);
        return false;
    }
    const uint64_t declaredSize = headerOnly ? kHeaderBytes + kProbeBodyBytes : swf.fileLength;
    uint64_t imageSize = declaredSize;
    // Only a full load is lenient: a probe reads the header alone.
    const bool lenient = swf.lenient && !headerOnly;

    // Refuse a declared length the file cannot hold before allocating for it;
    // a lenient load takes what the file holds.
    if (compression == Compression::None && fileSize < imageSize) {
        if (lenient) {
            imageSize = fileSize;
            swf.loadNote = "shorter than its header says: read the " + Bytes(fileSize) + " the file holds of the " +
                           Bytes(declaredSize) + " its header says";
        } else {
            why = headerOnly ? "too short for a movie header: " + Bytes(fileSize)
                             : "shorter than its header says: the file holds " + Bytes(fileSize) +
                                   ", its header says " + Bytes(imageSize);
            return false;
        }
    }
    // The compressed data: the rest of the file (for ZWS after the
    // compressed length field); a probe of ZWS reads only its start.
    const uint64_t skip = compression == Compression::Lzma ? 4 : 0;
    if (compression == Compression::Lzma && fileSize < kHeaderBytes + kLzmaFieldBytes) {
        why = "damaged compressed stream: the file ends inside its LZMA header";
        return false;
    }
    uint64_t streamSize = fileSize - kHeaderBytes - skip;
    if (compression == Compression::Lzma && headerOnly) streamSize = std::min(streamSize, kLzmaProbeBytes);
    const uint64_t ratio = compression == Compression::Lzma ? kMaxLzmaRatio : kMaxInflateRatio;
    const uint64_t mostDecodable = kHeaderBytes + streamSize * ratio + kDecompressSlack;
    if (compression != Compression::None && !headerOnly && imageSize > mostDecodable) {
        if (lenient) {
            imageSize = mostDecodable;  // room for all it can give
        } else {
            why = "shorter than its header says: " + Bytes(streamSize) + " of compressed data cannot give the " +
                  Bytes(imageSize) + " its header says";
            return false;
        }
    }
    if (compression != Compression::None && !headerOnly && imageSize > swf.decompressLimit) {
        why = "not read: its " + Bytes(imageSize) + " uncompressed are more than the " + Bytes(swf.decompressLimit) +
              " left of the " + Bytes(swf.embeddedBytesBudget) + " the movies inside one movie may take";
        return false;
    }
    const uint32_t room = static_cast<uint32_t>(imageSize - kHeaderBytes);

    // An uncompressed movie in memory is read where it lies; a large one in a
    // file is mapped where the program allows it: that saves copying it into
    // a buffer of its own.
    if (compression == Compression::None && !headerOnly &&
        (source.InMemory() ? swf.data.Borrow(source.Memory()) : swf.data.Map(source.Fd(), imageSize))) {
        swf.dataSize = imageSize;
        swf.readEnd = static_cast<uint32_t>(imageSize);
        return true;
    }
    swf.data.reset(new (std::nothrow) uint8_t[imageSize]);
    if (!swf.data) {
        why = "not enough memory for its " + Bytes(imageSize);
        return false;
    }
    AdviseHugePages(swf.data.get(), imageSize);
    std::memcpy(swf.data.get(), header, kHeaderBytes);

    int error = 0;
    if (compression == Compression::None) {
        if (source.Read(swf.data.get() + kHeaderBytes, room, &error) != room) {
            why = error ? "cannot read: " + SystemText(error) : "the file shrank while it was read";
            return false;
        }
    } else {
        if (streamSize > SIZE_MAX) return false;
        // A movie in memory is decompressed from where it lies; a file's
        // compressed data is read into memory first.
        std::unique_ptr<uint8_t[]> copy;
        const uint8_t* stream = nullptr;
        if (source.InMemory()) {
            source.Skip(skip);
            stream = source.Next();
        } else {
            copy.reset(new (std::nothrow) uint8_t[streamSize]);
            if (!copy) {
                why = "not enough memory for its " + Bytes(streamSize) + " of compressed data";
                return false;
            }
            uint8_t lengthField[4];
            if ((skip && source.Read(lengthField, skip, &error) != skip) ||
                source.Read(copy.get(), streamSize, &error) != streamSize) {
                why = error ? "cannot read: " + SystemText(error) : "the file shrank while it was read";
                return false;
            }
            stream = copy.get();
        }
        uint8_t* out = swf.data.get() + kHeaderBytes;
        std::optional<uint32_t> endedAfter;
        const bool decoded = compression == Compression::Zlib
                                 ? InflateBody(stream, streamSize, out, room, why, endedAfter)
                                 : DecodeLzmaBody(stream, streamSize, out, room, why, endedAfter);
        if (!decoded && !(lenient && endedAfter)) return false;
        if (!decoded) imageSize = kHeaderBytes + uint64_t{*endedAfter};
        if (imageSize < declaredSize) {
            why.clear();
            swf.loadNote = "its compressed stream ends early: read the " + Bytes(imageSize) + " it gave of the " +
                           Bytes(declaredSize) + " its header says";
        }
    }
    swf.dataSize = imageSize;
    swf.readEnd = static_cast<uint32_t>(imageSize);
    return true;
}

// Reads the movie header from offset 8; false when it does not fit the image.
bool ParseHeader(CSwfFile& swf) {
    swf.overrun = false;
    swf.pos = kHeaderBytes;
    SwfRect rect;
    swf.ReadRect(rect);
    // Differences of two Nbits-wide fields fit 32 bits for every Nbits up to 31.
    swf.width = (rect.xMax - rect.xMin) / 20;
    swf.height = (rect.yMax - rect.yMin) / 20;
    swf.frameRate = static_cast<int32_t>(swf.ReadU16() >> 8);  // the fraction byte is dropped
    swf.frameCount = static_cast<int32_t>(swf.ReadU16());
    swf.firstTagPos = swf.pos;
    return !swf.overrun;
}

// Loads the movie from the source (opened false: why says why it could not
// be opened).
bool LoadMovie(CSwfFile& swf, MovieSource& source, bool opened, bool headerOnly, std::string& why) {
    swf.data.reset();
    swf.dataSize = 0;
    swf.readEnd = 0;
    swf.fileLength = 0;
    swf.pos = 0;
    swf.ResetBits();
    swf.loadError.clear();
    swf.loadNote.clear();

    bool ok = opened;
    uint8_t header[kHeaderBytes] = {};
    if (ok) {
        int error = 0;
        const size_t got = source.Read(header, kHeaderBytes, &error);
        const bool known = got >= 3 && (header[0] == 'F' || header[0] == 'C' || header[0] == 'Z') &&
                           header[1] == 'W' && header[2] == 'S';
        if (error) {
            why = "cannot read: " + SystemText(error);
        } else if (!known || got < kHeaderBytes) {
            why = "not a SWF movie";
        }
        ok = why.empty();
    }
    if (ok) {
        swf.version = header[3];
        swf.fileLength = static_cast<uint32_t>(header[4]) | (static_cast<uint32_t>(header[5]) << 8) |
                         (static_cast<uint32_t>(header[6]) << 16) | (static_cast<uint32_t>(header[7]) << 24);
        if (swf.fileLength < kMinFileLength) {
            why = "not a SWF movie: its header gives a length of " + Bytes(swf.fileLength);
            ok = false;
        }
    }
    const Compression compression = header[0] == 'C'   ? Compression::Zlib
                                    : header[0] == 'Z' ? Compression::Lzma
                                                       : Compression::None;
    ok = ok && LoadImage(swf, source, header, compression, headerOnly, why);

    if (ok && !ParseHeader(swf)) {
        why = headerOnly ? "damaged header: it does not fit in the 28 bytes a probe reads"
                         : "damaged header: it runs past the end of the movie";
        ok = false;
    }
    if (!ok || headerOnly) {
        swf.data.reset();
        swf.dataSize = 0;
        swf.readEnd = 0;
        swf.pos = 0;
        swf.ResetBits();
        swf.loadError = why;
        if (!ok) swf.loadNote.clear();
    }
    return ok;
}

}  // namespace

std::string SoundStemOf(const std::string& movie) {
    const size_t dot = movie.find_last_of('.');
    const size_t slash = movie.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return movie;
    return movie.substr(0, dot);
}

CSwfFile::CSwfFile() { Reset(); }

CSwfFile::~CSwfFile() {
    if (stream.IsOpen()) CloseStream();
}

void CSwfFile::Reset() {
    data.reset();
    dataSize = 0;
    readEnd = 0;
    overrun = false;
    pos = 0;
    fileLength = 0;
    firstTagPos = 0;
    version = 0;
    bitsLeft = 0;
    bitBuffer = 0;
    width = 0;
    height = 0;
    frameRate = 0;
    frameCount = 0;
    stem.clear();
    moviePath.clear();
    openedState.reset();
    loadError.clear();
    loadNote.clear();

    if (stream.IsOpen()) CloseStream();
    nextOutputNumber = 1;
    produced.clear();
    unwritten.clear();
    skipped.clear();
    damaged.clear();
    eventOrigin = SoundOrigin{};
    exportNames.clear();
    soundsAndSprites.reset();
    binaryMovies.clear();
    embeddedReports.clear();
    timeline = 0;
    convertToMp3 = false;
    stream = StreamState{};
    streamStack.clear();
    spriteDepth = 0;
    nextTagPos = 0;
}

bool CSwfFile::Load(const std::string& path, bool headerOnly) {
    moviePath.clear();
    openedState.reset();
    std::string why;
    const int fd = OpenRegularFile(path, &why);
    bool opened = fd >= 0;
    // How the file stands before a byte of it is read: the walk's end
    // compares, so that a movie another program writes meanwhile is not taken
    // for a whole one.
    FileState state;
    if (opened && !headerOnly && !FileStateOf(fd, state)) {
        why = "cannot read: " + SystemText(errno);
        opened = false;
    }
    MovieSource source(fd);
    const bool ok = LoadMovie(*this, source, opened, headerOnly, why);
    if (fd >= 0) close(fd);
    if (ok && !headerOnly) {
        stem = SoundStemOf(path);
        moviePath = path;
        openedState = state;
    }
    return ok;
}

bool CSwfFile::LoadBytes(const uint8_t* bytes, size_t size, bool headerOnly) {
    moviePath.clear();
    openedState.reset();
    std::string why;
    MovieSource source(bytes, size);
    return LoadMovie(*this, source, true, headerOnly, why);
}

bool CSwfFile::MovieChangedSinceOpened() const {
    if (!openedState) return false;
    FileState now;
    return !FileStateAt(moviePath, now) || now != *openedState;
}

bool CSwfFile::GetHeaderInfo(const char* path, SwfHeaderInfo* info) {
    if (!path || !info) {
        loadError = "no movie or no record given";
        return false;
    }
    try {
        if (!Load(path, true)) return false;
    } catch (const std::bad_alloc&) {
        data.reset();
        loadError = kOutOfMemory;
        return false;
    }
    info->width = width;
    info->height = height;
    info->frameRate = frameRate;
    info->frameCount = frameCount;
    info->version = version;
    return true;
}
