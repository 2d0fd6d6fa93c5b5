#pragma once

// The soundtrack of a movie as a player plays it without its scripts: the
// main timeline once at the movie's frame rate, the sprites it places
// stepping through their own timelines (looping) while they stay, every
// stream they hold and every event sound their frames start, mixed by
// CSoundtrackMixer into one 44.1 kHz stereo file, STEM_soundtrack.wav (then
// converted like the movie's other WAV files), then the tails of what still plays: each event sound to the end
// of the loop it is in, each stream to the end of its run of blocks.

#include <cstdint>
#include <vector>

#include "files/OutputFile.h"
#include "swf/ExtractOptions.h"
#include "swf/MovieLoader.h"
#include "swf/MovieResult.h"
#include "swf/OutputNames.h"

// Writes the soundtrack of the movie and lists it in result (with its facts
// in its origin), or reports it as not written. embeddedIn: as for the
// movie's sounds.
void WriteSoundtrack(const CSwfMovie& movie, COutputNames& names, const ExtractLimits& limits, WriteBuffer& buffer,
                     MovieResult& result, const std::vector<uint16_t>& embeddedIn);
