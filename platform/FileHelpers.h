#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "platform/UserDialogs.h"

class QWidget;

// Paths are native byte strings (UTF-8 here); the separator is '/'.

// Room for a folder's path, its terminating zero included: the file
// system's own limit (PATH_MAX), not the 260 bytes of the original platform,
// which would silently refuse a folder deep in a tree.
inline constexpr size_t kPathBufferSize = 4096;

// A native path as the widgets show it, and a text from the widgets as a path.
QString PathToText(const std::string& path);
std::string TextToPath(const QString& text);

// The folder the file dialogs open in: the one used last in any of them,
// kept across runs (the setting "Options/LastFolder"); before any was used,
// fallback; the home folder when neither is a folder (never the folder the
// program was started from).
std::string DialogStartFolder(const std::string& fallback = {});
// Keeps folder as the one used last.
void RememberDialogFolder(const std::string& folder);

// Runs the open dialog (open true) or the save dialog (open false) with the
// type list, the FileDialogFlag options and the default extension (empty for
// none), opened in DialogStartFolder(). True when the user chose; paths then
// holds every chosen file as a full path, in the order the dialog gave them,
// and their folder is the one used last. paths is emptied first.
bool ChooseFile(QWidget* owner, const QList<FileFilter>& filters, unsigned flags, std::vector<std::string>& paths,
                const QString& defaultExtension, bool open);

// Runs the folder browser with the title, opened at initialFolder (a trailing
// separator is dropped; empty for none). True when a folder was chosen and
// its path, ending in a separator, is shorter than folderSize bytes; folder
// then holds that path, and is the one used last.
bool BrowseForFolder(QWidget* owner, const QString& title, const std::string& initialFolder, std::string& folder,
                     size_t folderSize = kPathBufferSize);

// The folder of the running program, ending in a separator. False when the
// program's path cannot be read.
bool GetModuleFolder(std::string& folder);

// True when path exists and is a folder.
bool IsFolder(const std::string& path);

// The text behind the last separator; empty when the path has none.
std::string GetFileName(const std::string& path);

// The text from the last dot of the file name on (".swf"); empty when the path
// has no separator or its file name no dot.
std::string GetExtension(const std::string& path);

