#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

IShell* installedShell = nullptr;

bool IsAddress(const QString& file) {
    return file.contains("://") || file.startsWith("mailto:", Qt::CaseInsensitive);
}

}  // namespace

int DesktopShell::Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters) {
    if (verb != "open" && verb != "explore") return kShellNoAssociation;
    if (file.empty()) return kShellFileNotFound;
    const QString name = QFile::decodeName(QByteArray::fromStdString(file));

    if (IsAddress(name))
        return QDesktopServices::openUrl(QUrl(name)) ? kShellSuccess : kShellNoAssociation;

    if (!name.contains('/') && !QFileInfo::exists(name)) return StartProgram(file, parameters);

    // Documents and folders are never run as programs, whatever their mode.
    if (!QFileInfo::exists(name)) return kShellFileNotFound;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
    return QDesktopServices::openUrl(url) ? kShellSuccess : kShellNoAssociation;
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(program));
    QString found;
    if (name.contains('/')) {
        const QFileInfo info(name);
        if (!info.exists()) return kShellFileNotFound;
        if (!info.isFile() || !info.isExecutable()) return kShellAccessDenied;
        found = info.absoluteFilePath();
    } else {
        found = QStandardPaths::findExecutable(name);
        if (found.isEmpty()) return kShellFileNotFound;
    }
    QStringList list;
    for (const std::string& argument : arguments) list << QFile::decodeName(QByteArray::fromStdString(argument));
    return QProcess::startDetached(found, list) ? kShellSuccess : kShellAccessDenied;
}

IShell& Shell() {
    static DesktopShell desktop;
    return installedShell ? *installedShell : desktop;
}

void SetShell(IShell* shell) { installedShell = shell; }

int ShellExecute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters) {
    return Shell().Execute(verb, file, parameters);
}
