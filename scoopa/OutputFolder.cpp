/*
 * Picks the folder the tool starts with and stores the user's choice in QSettings. The overload
 * without arguments gathers the four candidates and passes them to the one that decides, which
 * takes plain strings and reads no settings itself.
 */
#include "scoopa/OutputFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Reading and storing must use the same organisation, application and key, or the kept folder is
// not found again.
const char kOrganisation[] = "Quillmark";
const char kApplication[] = "scoopa";
const char kOutputFolderKey[] = "Options/OutputFolder";

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Judged as the file system judges this process (its effective user).
bool IsWritableFolder(const QString& path) {
    // Creating a file in a folder takes search permission (X_OK) as well as write permission.
    return IsFolder(path) && faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

QString StartOutputFolder(const QString& kept, const QString& programFolder, const QString& musicFolder,
                          const QString& home) {
    // A missing setting arrives as an empty string, which IsFolder rejects. A kept folder is not
    // tested for write access; only the program's folder is.
    if (IsFolder(kept)) return WithTrailingSeparator(kept);
    if (IsWritableFolder(programFolder)) return WithTrailingSeparator(programFolder);
    if (IsFolder(musicFolder)) return WithTrailingSeparator(musicFolder);
    return WithTrailingSeparator(home);
}

QString StartOutputFolder() {
    const QSettings settings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
    const QStringList music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation);
    return StartOutputFolder(settings.value(QString::fromLatin1(kOutputFolderKey)).toString(),
                             QCoreApplication::applicationDirPath(), music.isEmpty() ? QString() : music.front(),
                             QDir::homePath());
}

// "/music" becomes "/music/", while "/" stays as it is.
QString WithTrailingSeparator(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

void KeepOutputFolder(const QString& folder) {
    QSettings settings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
    settings.setValue(QString::fromLatin1(kOutputFolderKey), folder);
}
