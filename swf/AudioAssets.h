#pragma once

// The audio files a movie keeps whole in its binary data (MP3, WAV, Ogg,
// FLAC; see audio/AudioFiles.h), written as they stand: numbered on with the
// movie's sounds, all or nothing, never replacing anything.

#include <cstdint>
#include <vector>

#include "swf/ExtractOptions.h"
#include "swf/MovieLoader.h"
#include "swf/MovieResult.h"
#include "swf/OutputNames.h"
#include "swf/SoundExtractor.h"

// Writes the audio file of binary data asset of holder into result (its
// record is of kind asset, with the id of its binary data, inside
// embeddedIn). Not written once the movie has given as many files as one
// movie may.
void WriteAudioAsset(const CSwfMovie& holder, const BinaryData& asset, COutputNames& names,
                     const ExtractOptions& options, const ExtractLimits& limits, MovieResult& result,
                     const std::vector<uint16_t>& embeddedIn);
