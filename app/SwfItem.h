#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/Reason.h"
#include "swf/SoundFileInfo.h"

// The record behind a row of the SWF list: one added movie and the sound
// files its last successful conversion produced.
struct SwfItem {
    int32_t row = 0;                  // its SWF-list row, written just before a conversion batch
    std::string path;                 // full path of the movie as it was added
    std::vector<SoundFileInfo> sounds;  // in the order of production
    // Why its last conversion failed: the movie's refusal, or why sounds of
    // it could not be saved; none when it did not.
    std::vector<Reason> failures;
};
