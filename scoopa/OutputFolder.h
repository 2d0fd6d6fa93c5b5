#pragma once

#include <QString>

// Where the tool writes the sounds when it starts: the folder chosen last,
// kept across runs, while it is still a folder; else the program's own
// folder when this user may write into it (an installed program's folder
// usually is not); else the user's music folder when there is one; else the
// home folder. Always ending in the separator.
QString StartOutputFolder(const QString& kept, const QString& programFolder, const QString& musicFolder,
                          const QString& home);

// The same for this user and this program: the kept setting, the program's
// folder, the desktop's music folder and the home folder.
QString StartOutputFolder();

// Keeps folder as the one chosen last, for the next start (the tool's own
// settings, organisation "Quillmark", application "scoopa").
void KeepOutputFolder(const QString& folder);

// The folder path with the separator appended unless it already ends in one.
QString WithTrailingSeparator(const QString& folder);
