#pragma once

// The note after a SWF batch, in one box: the movies that failed, each under
// its reason; the sounds that could not be saved, by what happened to them;
// then the movies holding sounds that were passed over (speech sounds,
// embedded movies and the audio files of binary data, each with the option
// that extracts them; formats no decoder knows; embedded movies that could
// not be read, each with its binary data and why, past the first few summed
// up by reason; movies whose soundtracks leave out their scripts).

#include <string>

#include <QString>

#include "app/FailureReport.h"
#include "swf/ExtractOptions.h"
#include "swf/MovieResult.h"

// What the note says of one movie: taken from its result as soon as it is
// done, so that no more of the result than this is kept to the end.
struct MovieNote {
    Reason refusal;
    Reason stopped;                   // the extraction stopped at the most files one movie may give
    std::vector<UnwrittenSound> unwritten;
    bool speechSkipped = false;       // speech sounds, which their option extracts
    bool unknownSkipped = false;      // sounds of formats no decoder knows
    bool embeddedNotSearched = false;  // movies inside it, which their option searches
    bool assetsNotWritten = false;     // audio files in its binary data, which the same option writes
    std::vector<EmbeddedMovieReport> unread;  // movies inside it that could not be read
    bool scriptsLeftOut = false;      // its soundtrack (or an embedded movie's) leaves out its scripts
    EmbeddedRefusalSum moreUnread;            // and those past them
};

MovieNote NoteOf(const MovieResult& result, const ExtractOptions& options);

class CBatchNotes {
public:
    // What one movie gave, in the order of the list.
    void Add(const std::string& movie, const MovieNote& note);
    // Empty when there is nothing to say.
    QString Text() const;
    // Something failed: a movie, or a sound that could not be saved.
    bool IsWarning() const { return !m_failed.IsEmpty() || !m_lost.IsEmpty(); }

private:
    struct Movies {
        QString lines;  // a path a line, with what concerns it indented under it
        int count = 0;
    };

    CFailureReport m_failed;
    CLostSounds m_lost;
    Movies m_speech, m_embedded, m_assets, m_unknown, m_unread, m_scripted;
};
