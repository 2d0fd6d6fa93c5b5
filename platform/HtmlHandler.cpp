/*
 * Finds the desktop's open command for web pages and starts programs without a shell.
 * QueryOpenCommand asks xdg-mime for an entry id, LocateEntry turns the id into a file, and that
 * entry's Exec line becomes the command. Callers go through HtmlHandler(), which looks at the
 * installed handler anew on each call.
 */
#include "platform/HtmlHandler.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/DesktopEntry.h"
#include "platform/Shell.h"

namespace {

IHtmlHandler* installedHandler = nullptr;

constexpr int kQueryFailed = 2;
constexpr int kQueryTimeoutMs = 5000;

// The file of a desktop entry id; "vendor-app.desktop" may also live in a
// subfolder "vendor/app.desktop".
QString LocateEntry(const QString& id) {
    QString relative = id;
    for (;;) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, relative);
        if (!path.isEmpty()) return path;
        // One dash changes per pass, from the left: "a-b-c.desktop" is tried as it is, then as
        // "a/b-c.desktop", then as "a/b/c.desktop".
        const int dash = relative.indexOf('-');
        if (dash < 0) return QString();
        relative[dash] = '/';
    }
}

}  // namespace

int DesktopHtmlHandler::QueryOpenCommand(std::string& command) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return kQueryFailed;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // Also false when xdg-mime could not be started. After the kill, the second wait lets the
    // process end before query is destroyed.
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished();
        return kQueryFailed;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return kQueryFailed;
    const QString id = QString::fromUtf8(query.readAllStandardOutput()).split('\n').value(0).trimmed();
    // The id has to be a bare file name; LocateEntry makes the subfolders itself.
    if (id.isEmpty() || id.contains('/')) return kQueryFailed;
    const QString path = LocateEntry(id);
    if (path.isEmpty()) return kQueryFailed;
    const std::optional<std::string> exec = ReadDesktopEntryExec(QFile::encodeName(path).toStdString());
    if (!exec) return kQueryFailed;
    command = *exec;
    return 0;
}

int DesktopHtmlHandler::StartDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return kShellFileNotFound;
    return StartProgram(arguments[0], std::vector<std::string>(arguments.begin() + 1, arguments.end()));
}

IHtmlHandler& HtmlHandler() {
    static DesktopHtmlHandler desktop;
    return installedHandler ? *installedHandler : desktop;
}

void SetHtmlHandler(IHtmlHandler* handler) { installedHandler = handler; }
