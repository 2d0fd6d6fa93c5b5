#include "swf/MovieLoader.h"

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
#include "swf/SwfBitReader.h"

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

Reason EndedEarly(uint32_t room, size_t left) {
    return Reason::Numbers(ReasonCode::StreamEndsEarly, kHeaderBytes + room - left, kHeaderBytes + uint64_t{room});
}

// Inflates the whole compressed body into exactly room bytes at out. Output
// the stream would give beyond the room is neither produced nor looked at.
// A stream that ends early (not a damaged one) sets endedAfter to the bytes
// it gave.
bool InflateBody(const uint8_t* in, size_t inSize, uint8_t* out, uint32_t room, Reason& why,
                 std::optional<uint32_t>& endedAfter) {
    if (inSize > UINT_MAX) {
        why = ReasonCode::CompressedDataTooLong;
        return false;
    }
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    const int started = inflateInit(&zs);
    if (started != Z_OK) {
        why = started == Z_MEM_ERROR ? ReasonCode::OutOfMemory : ReasonCode::CannotStartZlib;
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
            why = Reason::Named(ReasonCode::DamagedZlibStream, zs.msg ? zs.msg : zError(result));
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
bool DecodeLzmaBody(const uint8_t* in, size_t inSize, uint8_t* out, uint32_t room, Reason& why,
                    std::optional<uint32_t>& endedAfter) {
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (inSize < kLzmaPropertyBytes ||
        lzma_properties_decode(&filters[0], nullptr, in, kLzmaPropertyBytes) != LZMA_OK) {
        why = ReasonCode::BadLzmaProperties;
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
        why = result == LZMA_MEM_ERROR ? ReasonCode::NoMemoryToDecode : ReasonCode::CannotStartLzma;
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
            why = ReasonCode::NoMemoryToDecode;
        } else {
            why = ReasonCode::DamagedLzmaStream;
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

// What a load brings: the image, its size, and a lenient load's note.
struct LoadedImage {
    CMovieImage image;
    size_t size = 0;
    Reason note;
};

// Brings the image into out from the source; the 8 header bytes are already
// read. False with the reason in why on any failure.
bool LoadImage(MovieSource& source, const uint8_t header[kHeaderBytes], const SwfHeader& fields, bool headerOnly,
               const LoadOptions& options, LoadedImage& out, Reason& why) {
    const SwfCompression compression = fields.compression;
    uint64_t fileSize = 0;
    int sizeError = 0;
    if (!source.Size(fileSize, &sizeError)) {
        why = Reason::System(ReasonCode::CannotRead, sizeError);
        return false;
    }
    const uint64_t declaredSize = headerOnly ? kHeaderBytes + kProbeBodyBytes : fields.fileLength;
    uint64_t imageSize = declaredSize;
    // Only a full load is lenient: a probe reads the header alone.
    const bool lenient = options.lenient && !headerOnly;

    // Refuse a declared length the file cannot hold before allocating for it;
    // a lenient load takes what the file holds.
    if (compression == SwfCompression::None && fileSize < imageSize) {
        if (lenient) {
            imageSize = fileSize;
            out.note = Reason::Numbers(ReasonCode::ReadAsFarAsFileGoes, fileSize, declaredSize);
        } else {
            why = headerOnly ? Reason::Numbers(ReasonCode::TooShortForHeader, fileSize)
                             : Reason::Numbers(ReasonCode::ShorterThanHeader, fileSize, imageSize);
            return false;
        }
    }
    // The compressed data: the rest of the file (for ZWS after the
    // compressed length field); a probe of ZWS reads only its start.
    const uint64_t skip = compression == SwfCompression::Lzma ? 4 : 0;
    if (compression == SwfCompression::Lzma && fileSize < kHeaderBytes + kLzmaFieldBytes) {
        why = ReasonCode::LzmaHeaderCut;
        return false;
    }
    uint64_t streamSize = fileSize - kHeaderBytes - skip;
    if (compression == SwfCompression::Lzma && headerOnly) streamSize = std::min(streamSize, kLzmaProbeBytes);
    const uint64_t ratio = compression == SwfCompression::Lzma ? kMaxLzmaRatio : kMaxInflateRatio;
    const uint64_t mostDecodable = kHeaderBytes + streamSize * ratio + kDecompressSlack;
    if (compression != SwfCompression::None && !headerOnly && imageSize > mostDecodable) {
        if (lenient) {
            imageSize = mostDecodable;  // room for all it can give
        } else {
            why = Reason::Numbers(ReasonCode::CompressedDataTooShort, streamSize, imageSize);
            return false;
        }
    }
    if (compression != SwfCompression::None && !headerOnly && imageSize > options.decompressLimit) {
        why = Reason::Numbers(ReasonCode::OverEmbeddedBudget, imageSize, options.decompressLimit,
                              options.decompressBudget);
        return false;
    }
    const uint32_t room = static_cast<uint32_t>(imageSize - kHeaderBytes);

    // An uncompressed movie in memory is read where it lies; a large one in a
    // file is mapped where the program allows it: that saves copying it into
    // a buffer of its own.
    if (compression == SwfCompression::None && !headerOnly &&
        (source.InMemory() ? out.image.Borrow(source.Memory()) : out.image.Map(source.Fd(), imageSize))) {
        out.size = imageSize;
        return true;
    }
    out.image.reset(new (std::nothrow) uint8_t[imageSize]);
    if (!out.image) {
        why = Reason::Numbers(ReasonCode::NoMemoryForImage, imageSize);
        return false;
    }
    AdviseHugePages(out.image.get(), imageSize);
    std::memcpy(out.image.get(), header, kHeaderBytes);

    int error = 0;
    if (compression == SwfCompression::None) {
        if (source.Read(out.image.get() + kHeaderBytes, room, &error) != room) {
            why = error ? Reason::System(ReasonCode::CannotRead, error) : Reason(ReasonCode::FileShrank);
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
                why = Reason::Numbers(ReasonCode::NoMemoryForCompressed, streamSize);
                return false;
            }
            uint8_t lengthField[4];
            if ((skip && source.Read(lengthField, skip, &error) != skip) ||
                source.Read(copy.get(), streamSize, &error) != streamSize) {
                why = error ? Reason::System(ReasonCode::CannotRead, error) : Reason(ReasonCode::FileShrank);
                return false;
            }
            stream = copy.get();
        }
        uint8_t* decoded = out.image.get() + kHeaderBytes;
        std::optional<uint32_t> endedAfter;
        const bool whole = compression == SwfCompression::Zlib
                               ? InflateBody(stream, streamSize, decoded, room, why, endedAfter)
                               : DecodeLzmaBody(stream, streamSize, decoded, room, why, endedAfter);
        if (!whole && !(lenient && endedAfter)) return false;
        if (!whole) imageSize = kHeaderBytes + uint64_t{*endedAfter};
        if (imageSize < declaredSize) {
            why = Reason();
            out.note = Reason::Numbers(ReasonCode::ReadAsFarAsStreamGoes, imageSize, declaredSize);
        }
    }
    out.size = imageSize;
    return true;
}

// Reads the body's fields from offset 8 of the image; false when they do
// not fit in it.
bool ReadBodyFields(ByteSpan image, SwfHeader& header) {
    CSwfBitReader bits(image.Sub(kHeaderBytes));
    header.frameSize = bits.ReadRect();
    header.frameRate = static_cast<uint16_t>(bits.ReadU16());
    header.frameCount = static_cast<uint16_t>(bits.ReadU16());
    header.firstTagOffset = static_cast<uint32_t>(kHeaderBytes + bits.Position());
    return !bits.Overrun();
}

// Reads the file header from the source: the 8 bytes and what they say.
bool ReadFileHeader(MovieSource& source, uint8_t bytes[kHeaderBytes], SwfHeader& header, Reason& why) {
    int error = 0;
    const size_t got = source.Read(bytes, kHeaderBytes, &error);
    const bool known = got >= 3 && (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'W' &&
                       bytes[2] == 'S';
    if (error) {
        why = Reason::System(ReasonCode::CannotRead, error);
        return false;
    }
    if (!known || got < kHeaderBytes) {
        why = ReasonCode::NotAMovie;
        return false;
    }
    header.compression = bytes[0] == 'C'   ? SwfCompression::Zlib
                         : bytes[0] == 'Z' ? SwfCompression::Lzma
                                           : SwfCompression::None;
    header.version = bytes[3];
    header.fileLength = static_cast<uint32_t>(bytes[4]) | (static_cast<uint32_t>(bytes[5]) << 8) |
                        (static_cast<uint32_t>(bytes[6]) << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
    if (header.fileLength < kMinFileLength) {
        why = Reason::Numbers(ReasonCode::LengthBelowMinimum, header.fileLength);
        return false;
    }
    return true;
}

// Loads the movie, or its header alone, from the source.
bool LoadFrom(MovieSource& source, bool headerOnly, const LoadOptions& options, SwfHeader& header, LoadedImage& image,
              Reason& why) {
    uint8_t bytes[kHeaderBytes] = {};
    if (!ReadFileHeader(source, bytes, header, why) || !LoadImage(source, bytes, header, headerOnly, options, image, why))
        return false;
    if (!ReadBodyFields({image.image.get(), image.size}, header)) {
        why = headerOnly ? ReasonCode::HeaderPastProbe : ReasonCode::HeaderPastEnd;
        return false;
    }
    return true;
}

MovieLoad Load(MovieSource& source, const LoadOptions& options, std::string path, std::optional<FileState> opened) {
    MovieLoad load;
    SwfHeader header;
    LoadedImage image;
    if (!LoadFrom(source, false, options, header, image, load.refusal)) return load;
    load.movie.emplace(std::move(image.image), image.size, header, std::move(image.note), std::move(path), opened);
    return load;
}

HeaderProbe Probe(MovieSource& source) {
    HeaderProbe probe;
    SwfHeader header;
    LoadedImage image;
    if (LoadFrom(source, true, {}, header, image, probe.refusal)) probe.header = header;
    return probe;
}

}  // namespace

CSwfMovie::CSwfMovie(CMovieImage image, size_t size, const SwfHeader& header, Reason note, std::string path,
                     std::optional<FileState> opened)
    : image_(std::move(image)),
      size_(size),
      header_(header),
      note_(std::move(note)),
      path_(std::move(path)),
      opened_(opened) {}

ByteSpan CSwfMovie::Tags() const {
    const size_t end = std::min<size_t>(size_, header_.fileLength);
    return Image().Sub(0, end).Sub(header_.firstTagOffset);
}

bool CSwfMovie::ChangedSinceOpened() const {
    if (!opened_) return false;
    FileState now;
    return !FileStateAt(path_, now) || now != *opened_;
}

MovieLoad LoadMovieFile(const std::string& path, const LoadOptions& options) {
    MovieLoad load;
    const int fd = OpenRegularFile(path, &load.refusal);
    if (fd < 0) return load;
    // How the file stands before a byte of it is read: the extraction's end
    // compares, so that a movie another program writes meanwhile is not
    // taken for a whole one.
    FileState state;
    if (!FileStateOf(fd, state)) {
        load.refusal = Reason::System(ReasonCode::CannotRead, errno);
    } else {
        MovieSource source(fd);
        load = Load(source, options, path, state);
    }
    close(fd);
    return load;
}

MovieLoad LoadMovieBytes(ByteSpan bytes, const LoadOptions& options) {
    MovieSource source(bytes.data, bytes.size);
    return Load(source, options, {}, std::nullopt);
}

HeaderProbe ProbeMovieFile(const std::string& path) {
    HeaderProbe probe;
    const int fd = OpenRegularFile(path, &probe.refusal);
    if (fd < 0) return probe;
    MovieSource source(fd);
    probe = Probe(source);
    close(fd);
    return probe;
}

HeaderProbe ProbeMovieBytes(ByteSpan bytes) {
    MovieSource source(bytes.data, bytes.size);
    return Probe(source);
}
