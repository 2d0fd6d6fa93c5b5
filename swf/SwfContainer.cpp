// Container layer of CSwfFile: opening a movie, bringing its uncompressed
// image into memory and reading the movie header.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "swf/SwfFile.h"

namespace {

constexpr uint32_t kHeaderBytes = 8;        // signature, version, FileLength
constexpr uint32_t kProbeBodyBytes = 20;    // body bytes a header-only load takes
constexpr uint32_t kMinFileLength = 21;

// Deflate cannot expand by more than about 1032 to 1 (a 258-byte match per
// two bits); the slack covers the zlib wrapper and block headers of tiny streams.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 4096;

// Reads up to count bytes, riding over short reads and interruptions.
// Returns the number of bytes read; fewer than count means end of file or error.
size_t ReadFully(int fd, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        size_t chunk = count - done;
        if (chunk > (1u << 30)) chunk = 1u << 30;
        ssize_t got = read(fd, buffer + done, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Inflates the whole compressed body into exactly room bytes at out. Output
// the stream would give beyond the room is neither produced nor looked at.
bool InflateBody(const uint8_t* in, size_t inSize, uint8_t* out, uint32_t room) {
    if (inSize > UINT_MAX) return false;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(inSize);
    zs.next_out = out;
    zs.avail_out = room;
    int result = inflate(&zs, Z_SYNC_FLUSH);
    bool filled = (result == Z_OK || result == Z_STREAM_END) && zs.avail_out == 0;
    inflateEnd(&zs);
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

// Brings the image into swf.data from the open file; the 8 header bytes are
// already read. False on any failure (the caller releases the buffer).
bool LoadImage(CSwfFile& swf, int fd, const uint8_t header[kHeaderBytes], bool compressed, bool headerOnly) {
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kHeaderBytes)) return false;
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    const uint64_t imageSize = headerOnly ? kHeaderBytes + kProbeBodyBytes : swf.fileLength;
    const uint32_t room = static_cast<uint32_t>(imageSize - kHeaderBytes);

    // Refuse a declared length the file cannot hold before allocating for it.
    if (!headerOnly) {
        if (!compressed && fileSize < imageSize) return false;
        if (compressed && room > (fileSize - kHeaderBytes) * kMaxInflateRatio + kInflateSlack) return false;
    }

    swf.data.reset(new (std::nothrow) uint8_t[imageSize]);
    if (!swf.data) return false;
    AdviseHugePages(swf.data.get(), imageSize);
    std::memcpy(swf.data.get(), header, kHeaderBytes);

    if (!compressed) {
        if (ReadFully(fd, swf.data.get() + kHeaderBytes, room) != room) return false;
    } else {
        const uint64_t streamSize = fileSize - kHeaderBytes;
        if (streamSize > SIZE_MAX) return false;
        std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[streamSize]);
        if (!stream) return false;
        if (ReadFully(fd, stream.get(), streamSize) != streamSize) return false;
        if (!InflateBody(stream.get(), streamSize, swf.data.get() + kHeaderBytes, room)) return false;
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

// The path without the extension of its file name (a dot in a folder name is
// not an extension); the whole path when the name has no dot.
std::string StemOf(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

}  // namespace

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

    if (stream.IsOpen()) CloseStream();
    nextOutputNumber = 1;
    produced.clear();
    convertToMp3 = false;
    stream = StreamState{};
    streamStack.clear();
    spriteDepth = 0;
    nextTagPos = 0;
}

bool CSwfFile::Load(const std::string& path, bool headerOnly) {
    data.reset();
    dataSize = 0;
    readEnd = 0;
    fileLength = 0;
    pos = 0;
    ResetBits();

    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;

    uint8_t header[kHeaderBytes];
    bool ok = ReadFully(fd, header, kHeaderBytes) == kHeaderBytes;
    ok = ok && (header[0] == 'F' || header[0] == 'C') && header[1] == 'W' && header[2] == 'S';
    if (ok) {
        version = header[3];
        fileLength = static_cast<uint32_t>(header[4]) | (static_cast<uint32_t>(header[5]) << 8) |
                     (static_cast<uint32_t>(header[6]) << 16) | (static_cast<uint32_t>(header[7]) << 24);
        ok = fileLength >= kMinFileLength;
    }
    ok = ok && LoadImage(*this, fd, header, header[0] == 'C', headerOnly);
    close(fd);

    ok = ok && ParseHeader(*this);
    if (!ok || headerOnly) {
        data.reset();
        dataSize = 0;
        readEnd = 0;
        pos = 0;
        ResetBits();
        return ok;
    }
    stem = StemOf(path);
    return true;
}

bool CSwfFile::GetHeaderInfo(const char* path, SwfHeaderInfo* info) {
    if (!path || !info) return false;
    if (!Load(path, true)) return false;
    info->width = width;
    info->height = height;
    info->frameRate = frameRate;
    info->frameCount = frameCount;
    info->version = version;
    return true;
}
