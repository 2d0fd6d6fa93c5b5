#pragma once

#include <unordered_map>
#include <vector>

#include <QString>
#include <QStringList>

#include "swf/SoundFileInfo.h"

// The files a warning names, each with the reason it failed, told one reason
// at a time: the reason once, then every file it holds for on a line of its
// own, indented; the reasons in the order they first came, a blank line
// between them. A hundred files that failed for one reason read as one
// reason and a list of names.
class CFailureReport {
public:
    void Add(const QString& reason, const QString& file);
    bool IsEmpty() const { return m_groups.empty(); }
    // The number of files added.
    int Count() const { return m_count; }
    QString Text() const;

private:
    struct Group {
        QString reason;
        QStringList files;
    };
    std::vector<Group> m_groups;
    std::unordered_map<QString, size_t> m_groupOf;  // reason -> its group
    int m_count = 0;
};

// The sounds of a batch that did not reach the disk as they should, by what
// happened to them: not written at all ("not saved"), cut short ("not saved
// in full"), left WAV files (not converted to MP3, or to FLAC).
class CLostSounds {
public:
    void Add(const UnwrittenSound& sound);
    bool IsEmpty() const {
        return m_notWritten.IsEmpty() && m_cut.IsEmpty() && m_notMp3.IsEmpty() && m_notFlac.IsEmpty();
    }
    // The warning: the sounds under the headline that says what happened
    // to them, or, when more than one thing happened, each part under its
    // own headline after one that says so.
    QString Text() const;

private:
    CFailureReport m_notWritten, m_cut, m_notMp3, m_notFlac;
};
