#pragma once

// How sonfex-cli writes its results: tab-separated lines (tab, newline and
// backslash in a field escaped) or JSON Lines, and error lines on stderr.

#include <cstdio>
#include <string>

#include "files/FindSwfFiles.h"
#include "swf/SwfFile.h"

namespace cli {

// A field of a TSV line or an error line: tab, newline and backslash written
// as \t, \n and \\, so that every record stays on one line and splits at
// tabs only.
std::string Escape(const std::string& field);

// "sonfex-cli: PATH: REASON" on stderr, both escaped.
void ReportError(const std::string& path, const std::string& reason);

// The lines of an extraction, on stdout: the folder search's and each movie's.
class ExtractReport {
public:
    explicit ExtractReport(bool json) : json_(json) {}

    // A sound written, or the movie's soundtrack (a "soundtrack" object
    // with --json).
    void Sound(const std::string& movie, const SoundFileInfo& record) const;
    // A soundtrack made without the movie's scripts: a note on stderr. Not
    // a failure.
    void ScriptsLeftOut(const std::string& movie, const SoundFileInfo& soundtrack) const;
    void Unwritten(const std::string& movie, const UnwrittenSound& sound) const;
    void Refused(const std::string& movie, const Reason& reason) const;
    // A movie inside the movie that was refused (a "refused" object with
    // --json, and a failure), or read leniently (a note on stderr).
    void Embedded(const std::string& movie, const EmbeddedMovieReport& report) const;
    // The movies and audio files inside a movie when they are not searched:
    // one note on stderr that says how to search them, and a "skipped"
    // object with --json. Not a failure.
    void NotSearched(const std::string& movie, const std::vector<BinaryMovie>& movies,
                     const std::vector<AudioAsset>& assets) const;
    // The movies inside the movie refused past the first few: one line, and
    // a "refused" object with the count and the reasons with --json.
    void MoreRefused(const std::string& movie, const EmbeddedRefusalSum& sum) const;
    // An extraction that stopped before the movie's end: a line, and a
    // "stopped" object with --json.
    void Stopped(const std::string& movie, const Reason& reason) const;
    // A sound passed over: a note on stderr that says how to extract it, and
    // a "skipped" object with --json. Not a failure.
    void Skipped(const std::string& movie, const SkippedSound& sound) const;
    // A sound written without the damaged data the movie holds in it: a
    // note on stderr, and a "damaged" object with --json. Not a failure.
    void Damaged(const std::string& movie, const DamagedSound& sound) const;
    // Something a lenient load let pass: a note on stderr.
    void Note(const std::string& movie, const Reason& note) const;
    // A folder the search could not list: the movies in it are missing.
    void Unlisted(const UnlistedFolder& folder) const;

private:
    bool json_;
};

}  // namespace cli
