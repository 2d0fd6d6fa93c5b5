#pragma once

// Real Ogg Vorbis files for tests: the samples encoded by libvorbis through
// libavcodec, its packets laid into Ogg pages by the tests' own page writer.

#include <cstdint>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

// The three Vorbis headers, each on a page of its own (the first beginning
// the stream), then one audio packet a page, each page's granule position
// the sample frame its packet ends at; the last page ends the stream at the
// number of frames given. Throws std::runtime_error when the encoder fails.
Bytes EncodeOggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t sampleRate);

}  // namespace testsupport
