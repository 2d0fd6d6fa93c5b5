#pragma once

// The movie loader: opens a movie file (or takes a movie's bytes in
// memory), checks its signature (FWS, CWS, ZWS), reads its header, and
// brings its whole uncompressed image into memory: read or mapped as it
// stands, inflated (zlib) or decoded (LZMA) within the sizes their ratios
// allow. What it gives is an immutable movie: the image and its header.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/PosixFiles.h"
#include "files/Reason.h"
#include "swf/ByteSpan.h"
#include "swf/MovieImage.h"
#include "swf/SwfHeader.h"

// Movies whose image would be larger than their compressed body times this
// are refused before anything is allocated. Deflate cannot expand by more
// than about 1032 to 1 (a 258-byte match per two bits).
inline constexpr uint64_t kMaxInflateRatio = 1032;
// LZMA at best spends about 0.022 bit on each of the 14 decisions of a
// 273-byte repeated match (probabilities saturate at 2017/2048), about 7090
// bytes per compressed byte; a megabyte-scale run of zeros gives 7017.
inline constexpr uint64_t kMaxLzmaRatio = 8192;
// Slack for the wrapper and block headers of tiny streams.
inline constexpr uint64_t kDecompressSlack = 4096;

// The movies inside one movie, uncompressed, may take no more than this
// all together: so a movie holding itself over and over, or compressed data
// that claims gigabytes, ends with a reason in bounded time and memory.
inline constexpr uint64_t kEmbeddedBytesBudget = 512ull << 20;

struct LoadOptions {
    // A movie shorter than its header says (an FWS file cut short, a
    // compressed stream that ends early) is read as far as it goes instead
    // of being refused; the movie's Note says so.
    bool lenient = false;
    // Most bytes a compressed movie's image may take; a movie needing more
    // is refused before anything is allocated...
    uint64_t decompressLimit = UINT64_MAX;
    // ...as what is left of this budget (the words of that refusal name it).
    uint64_t decompressBudget = kEmbeddedBytesBudget;
};

// A loaded movie: its image, never changed after the load, and its header.
class CSwfMovie {
public:
    CSwfMovie(CMovieImage image, size_t size, const SwfHeader& header, Reason note, std::string path,
              std::optional<FileState> opened);

    const SwfHeader& Header() const { return header_; }
    // The bytes of the image: FileLength of them, or those a lenient load
    // found.
    ByteSpan Image() const { return {image_.get(), size_}; }
    // The main timeline's tag list: from the first tag to the end of the
    // image.
    ByteSpan Tags() const;
    // What a lenient load let pass; none when the movie was whole.
    const Reason& Note() const { return note_; }
    // The movie file; empty for a movie in memory.
    const std::string& Path() const { return path_; }

    bool IsMapped() const { return image_.IsMapped(); }
    // Read where it lies in the memory of the movie holding it.
    bool IsBorrowed() const { return image_.IsBorrowed(); }
    // The mapped file shrank under the image: some of it read as zeros.
    bool Lost() const { return image_.Lost(); }
    // The movie file no longer stands as it did when it was opened: it was
    // written over, truncated, replaced or removed since.
    bool ChangedSinceOpened() const;

private:
    CMovieImage image_;
    size_t size_ = 0;
    SwfHeader header_;
    Reason note_;
    std::string path_;
    std::optional<FileState> opened_;
};

// A full load: the movie, or why it was refused.
struct MovieLoad {
    std::optional<CSwfMovie> movie;
    Reason refusal;
};

MovieLoad LoadMovieFile(const std::string& path, const LoadOptions& options = {});
// A movie held in memory, as if those bytes were its file; the image may
// be read where they lie, so they must outlive it.
MovieLoad LoadMovieBytes(ByteSpan bytes, const LoadOptions& options = {});

// The header alone, from the first 28 bytes of the image (a compressed
// file is still read whole).
struct HeaderProbe {
    std::optional<SwfHeader> header;
    Reason refusal;
};

HeaderProbe ProbeMovieFile(const std::string& path);
HeaderProbe ProbeMovieBytes(ByteSpan bytes);
