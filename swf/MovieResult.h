#pragma once

// What the extraction of one movie hands back, in one value.

#include <cstdint>
#include <string>
#include <vector>

#include "files/Reason.h"
#include "swf/SoundFileInfo.h"

// A movie held in the data of a DefineBinaryData tag.
struct BinaryMovie {
    uint16_t id = 0;      // the tag's CharacterId
    uint32_t offset = 0;  // where its data starts in the image of the movie holding it
    uint32_t size = 0;    // the data's length, to the end of the tag
};

// A movie inside the movie that was not read (refused as a movie file would
// be, or past a bound), or that a lenient load read as far as it went.
struct EmbeddedMovieReport {
    std::vector<uint16_t> embeddedIn;  // the DefineBinaryData ids that hold it, outermost first
    Reason reason;                     // why it was not read, or the lenient load's note
    bool refused = true;
};

struct MovieResult {
    // Why the movie was refused (it could not be read, it changed while it
    // was read, memory ran out); none when it was extracted.
    Reason refusal;
    // What a lenient load let pass (a movie shorter than its header says);
    // none when the movie was whole.
    Reason note;
    // The files written, in the order they were finished.
    std::vector<SoundFileInfo> produced;
    // The sounds not written, or cut, or not converted to MP3.
    std::vector<UnwrittenSound> unwritten;
    // The sounds passed over, in tag order.
    std::vector<SkippedSound> skipped;
    // The sounds written without the damaged data the movie holds in them.
    std::vector<DamagedSound> damaged;
    // The movies in the DefineBinaryData tags of the movie's main timeline,
    // in tag order, searched or not.
    std::vector<BinaryMovie> embeddedMovies;
    // The movies inside the movie that were refused or read leniently.
    std::vector<EmbeddedMovieReport> embeddedReports;

    bool Refused() const { return static_cast<bool>(refusal); }
};
