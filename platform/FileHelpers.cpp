/*
 * Wraps the file and folder dialogs and offers small path helpers. Paths are byte strings in the
 * file system's encoding and become QString only for dialogs and options, through PathToText and
 * TextToPath. Both dialogs store the folder of a successful choice under one options value, which
 * DialogStartFolder reads back for the next file dialog.
 */
#include "platform/FileHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/OptionsStore.h"

namespace {

const QString kOptionsGroup = QStringLiteral("Options");
const QString kLastFolderValue = QStringLiteral("LastFolder");

// A path without its trailing separator ("/" stays).
std::string WithoutTrailingSeparator(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// Tries the remembered folder, then the fallback, then the home folder. The first two must still
// exist as folders, since either may have been removed since it was stored.
std::string DialogStartFolder(const std::string& fallback) {
    const COptionsKey key(kOptionsGroup);
    if (const std::optional<QString> last = key.QueryString(kLastFolderValue)) {
        const std::string folder = TextToPath(*last);
        if (!folder.empty() && IsFolder(folder)) return folder;
    }
    if (!fallback.empty() && IsFolder(fallback)) return WithoutTrailingSeparator(fallback);
    return TextToPath(QDir::homePath());
}

void RememberDialogFolder(const std::string& folder) {
    if (folder.empty()) return;
    COptionsKey key(kOptionsGroup);
    key.SetString(kLastFolderValue, PathToText(WithoutTrailingSeparator(folder)));
    key.Flush();
}

QString PathToText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string TextToPath(const QString& text) { return QFile::encodeName(text).toStdString(); }

bool ChooseFile(QWidget* owner, const QList<FileFilter>& filters, unsigned flags, std::vector<std::string>& paths,
                const QString& defaultExtension, bool open) {
    paths.clear();
    FileDialogRequest request;
    request.open = open;
    request.filters = filters;
    request.flags = flags;
    request.defaultExtension = defaultExtension;
    request.initialFolder = PathToText(DialogStartFolder());
    QStringList chosen;
    if (!UserDialogs().ChooseFiles(owner, request, chosen)) return false;
    for (const QString& path : chosen) paths.push_back(TextToPath(path));
    if (paths.empty()) return false;
    const size_t slash = paths.front().rfind('/');
    // For a file directly under the root the slash is at 0, and cutting there would leave an empty
    // path, which RememberDialogFolder ignores.
    if (slash != std::string::npos) RememberDialogFolder(slash == 0 ? "/" : paths.front().substr(0, slash));
    return true;
}

bool BrowseForFolder(QWidget* owner, const QString& title, const std::string& initialFolder, std::string& folder,
                     size_t folderSize) {
    QString chosen;
    if (!UserDialogs().ChooseFolder(owner, title, PathToText(WithoutTrailingSeparator(initialFolder)), chosen))
        return false;
    std::string result = TextToPath(chosen);
    if (result.empty()) return false;
    if (result.back() != '/') result += '/';
    // The size counts a terminator as well: "/music/" has 7 characters and needs a folderSize of
    // at least 8. A longer path fails and leaves folder untouched.
    if (result.size() >= folderSize) return false;
    folder = result;
    RememberDialogFolder(folder);
    return true;
}

bool GetModuleFolder(std::string& folder) {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path short without an error, so a result that fills the buffer is
    // treated as truncated.
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return false;
    path.resize(static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    // Keeps the trailing slash, so a file name can be appended directly.
    folder = path.substr(0, slash + 1);
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string GetFileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(slash + 1);
}

std::string GetExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension.
    if (dot == std::string::npos || dot < slash) return {};
    return path.substr(dot);
}
