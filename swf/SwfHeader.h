#pragma once

// The header of a movie: the 8 bytes of its file header (signature,
// version, FileLength) and the start of its uncompressed body (FrameSize,
// FrameRate, FrameCount), up to where its first tag begins.

#include <cstdint>

#include "swf/SwfBitReader.h"

// How the file stores the body: as is (FWS), deflated (CWS) or LZMA (ZWS).
enum class SwfCompression : uint8_t { None, Zlib, Lzma };

struct SwfHeader {
    SwfCompression compression = SwfCompression::None;
    uint8_t version = 0;
    uint32_t fileLength = 0;    // bytes of the whole uncompressed image, these 8 included
    SwfRect frameSize;          // in twips
    uint16_t frameRate = 0;     // frames per second, 8.8 fixed point
    uint16_t frameCount = 0;    // frames of the main timeline
    uint32_t firstTagOffset = 0;  // where the first tag begins in the image

    bool operator==(const SwfHeader&) const = default;
};

// What the window's list shows of a movie.
struct SwfHeaderInfo {
    int32_t width = 0;      // pixels, (Xmax - Xmin) / 20 truncated toward zero
    int32_t height = 0;
    int32_t frameRate = 0;  // the integer part of the frame rate only
    int32_t frameCount = 0;
    uint16_t version = 0;
};

// Differences of two Nbits-wide fields fit 32 bits for every Nbits up to 31.
inline SwfHeaderInfo InfoOf(const SwfHeader& header) {
    return {(header.frameSize.xMax - header.frameSize.xMin) / 20, (header.frameSize.yMax - header.frameSize.yMin) / 20,
            header.frameRate >> 8, header.frameCount, header.version};
}
