/*
 * Walks an MP3 byte stream from header to header, noting where each Layer III frame lies without
 * decoding or copying any audio.
 */
#include "Mp3Frames.h"

#include <algorithm>
#include <span>

#include "audio/Mp3Frames.h"

namespace bench {

std::vector<Mp3Frame> SplitMp3Frames(const std::vector<uint8_t>& bytes) {
    std::vector<Mp3Frame> frames;
    const std::span<const uint8_t> all(bytes);
    // Capped at the buffer's end, since subspan with a larger offset is undefined.
    size_t at = std::min(LeadingTagsSize(all), bytes.size());
    for (;;) {
        const std::optional<MpegFrameHeader> header = ParseMpegFrameHeader(all.subspan(at));
        // A frame cut short ends the scan unrecorded, so `at` never passes the end: with 400 bytes
        // left, a 417-byte frame is dropped.
        if (!header || header->layer != 3 || header->frameSize > bytes.size() - at) break;
        frames.push_back({at, header->frameSize, header->sampleFrames, header->sampleRate});
        at += header->frameSize;
    }
    return frames;
}

}  // namespace bench
