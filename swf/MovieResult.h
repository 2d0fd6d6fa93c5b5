#pragma once

// What the extraction of one movie hands back, in one value.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioFiles.h"
#include "files/Reason.h"
#include "swf/SoundFileInfo.h"

// A movie held in the data of a DefineBinaryData tag.
struct BinaryMovie {
    uint16_t id = 0;      // the tag's CharacterId
    uint32_t offset = 0;  // where its data starts in the image of the movie holding it
    uint32_t size = 0;    // the data's length, to the end of the tag
};

// An audio file (MP3, WAV, Ogg, FLAC) held whole in the data of a
// DefineBinaryData tag.
struct AudioAsset {
    uint16_t id = 0;      // the tag's CharacterId
    uint32_t offset = 0;  // where its data starts in the image of the movie holding it
    uint32_t size = 0;    // the data's length, to the end of the tag
    AudioFileFacts facts;
};

// A movie inside the movie that was not read (refused as a movie file would
// be, or past a bound), or that a lenient load read as far as it went.
struct EmbeddedMovieReport {
    std::vector<uint16_t> embeddedIn;  // the DefineBinaryData ids that hold it, outermost first
    Reason reason;                     // why it was not read, or the lenient load's note
    bool refused = true;
};

// The movies inside the movie refused past the first kShownEmbeddedRefusals,
// counted by reason: a movie that holds millions of movies gives a few lines
// and a sum, never millions of lines.
struct EmbeddedRefusalSum {
    size_t shown = 0;    // the refusals kept in full
    uint64_t count = 0;  // those past them
    // Each code's first reason, and how many refusals had that code.
    std::vector<std::pair<Reason, uint64_t>> byReason;
};

inline constexpr size_t kShownEmbeddedRefusals = 10;

struct MovieResult {
    // Why the movie was refused (it could not be read, it changed while it
    // was read, memory ran out); none when it was extracted.
    Reason refusal;
    // What a lenient load let pass (a movie shorter than its header says);
    // none when the movie was whole.
    Reason note;
    // Why the extraction stopped before the movie's end (it gave as many
    // files as one movie may); none when it did not. The files written stay.
    Reason stopped;
    // The files written, in the order they were finished.
    std::vector<SoundFileInfo> produced;
    // The sounds not written, or cut, or not converted to MP3 or FLAC.
    std::vector<UnwrittenSound> unwritten;
    // The sounds passed over, in tag order.
    std::vector<SkippedSound> skipped;
    // The sounds written without the damaged data the movie holds in them.
    std::vector<DamagedSound> damaged;
    // The movies in the DefineBinaryData tags of the movie's main timeline,
    // in tag order, searched or not.
    std::vector<BinaryMovie> embeddedMovies;
    // The audio files in the DefineBinaryData tags of the movie's main
    // timeline, in tag order, written or not.
    std::vector<AudioAsset> audioAssets;
    // The movies inside the movie that were refused or read leniently: the
    // refusals up to kShownEmbeddedRefusals, every lenient read.
    std::vector<EmbeddedMovieReport> embeddedReports;
    // The refusals past those.
    EmbeddedRefusalSum moreRefused;

    bool Refused() const { return static_cast<bool>(refusal); }
    // Keeps a report of a movie inside the movie: a refusal past the first
    // few is only counted.
    void AddEmbeddedReport(EmbeddedMovieReport report);
};

inline void MovieResult::AddEmbeddedReport(EmbeddedMovieReport report) {
    if (report.refused) {
        if (moreRefused.shown >= kShownEmbeddedRefusals) {
            ++moreRefused.count;
            for (auto& [reason, count] : moreRefused.byReason) {
                if (reason.code == report.reason.code) {
                    ++count;
                    return;
                }
            }
            moreRefused.byReason.emplace_back(std::move(report.reason), 1);
            return;
        }
        ++moreRefused.shown;
    }
    embeddedReports.push_back(std::move(report));
}
