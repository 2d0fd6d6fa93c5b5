#include "platform/Shell.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/FileHelpers.h"

namespace {

IShell* installedShell = nullptr;

// Of what the opener writes on its error output only the end is kept: the
// reason is its last line, and a program it waits for may write much more.
constexpr qsizetype kKeptErrorBytes = 4096;

// xdg-open's exit status when the file or folder is not there.
constexpr int kOpenerFileMissing = 2;

// Something is there, looked at by the path's own bytes.
bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool IsAddress(const QString& file) {
    return file.contains("://") || file.startsWith("mailto:", Qt::CaseInsensitive);
}

// The texts are marked where they are written (QT_TRANSLATE_NOOP) and translated here.
QString Tr(const char* text) { return QCoreApplication::translate("DesktopShell", text); }

void Fail(const ShellFailureHandler& onFailure, int code, const QString& reason) {
    if (onFailure) onFailure(code, reason);
}

// A path goes to the opener as it is; one whose bytes are no text (a name
// from another system's code page) as a file URL that keeps its bytes.
QString OpenerArgument(const std::string& path) {
    if (TextToPath(PathToText(path)) == path) return PathToText(path);
    return QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Why the opener gave up: its last line, or how it ended.
QString OpenerReason(const QString& opener, const QByteArray& errors, QProcess::ExitStatus status, int exitCode) {
    const QStringList lines = QString::fromLocal8Bit(errors).split('\n', Qt::SkipEmptyParts);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (!line->trimmed().isEmpty()) return line->simplified();
    if (status != QProcess::NormalExit) return Tr(QT_TRANSLATE_NOOP("DesktopShell", "%1 意外终止。")).arg(opener);
    return Tr(QT_TRANSLATE_NOOP("DesktopShell", "%1 以退出状态 %2 结束。")).arg(opener).arg(exitCode);
}

}  // namespace

DesktopShell::DesktopShell(std::string opener) : opener_(std::move(opener)), running_(std::make_shared<int>(0)) {}

int DesktopShell::Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters,
                          const ShellFailureHandler& onFailure) {
    if (verb != "open" && verb != "explore") {
        Fail(onFailure, kShellNoAssociation, {});
        return kShellNoAssociation;
    }
    if (file.empty()) {
        Fail(onFailure, kShellFileNotFound, {});
        return kShellFileNotFound;
    }
    const QString name = PathToText(file);

    if (IsAddress(name)) return Open(name, onFailure);

    const bool exists = Exists(file);
    if (file.find('/') == std::string::npos && !exists) {
        const int result = StartProgram(file, parameters);
        if (result == kShellFileNotFound)
            Fail(onFailure, result, Tr(QT_TRANSLATE_NOOP("DesktopShell", "在 PATH 中找不到 %1。")).arg(name));
        else if (result <= 32)
            Fail(onFailure, result, Tr(QT_TRANSLATE_NOOP("DesktopShell", "无法启动 %1。")).arg(name));
        return result;
    }

    // Documents and folders are never run as programs, whatever their mode.
    if (!exists) {
        Fail(onFailure, kShellFileNotFound, QString::fromLocal8Bit(std::strerror(ENOENT)));
        return kShellFileNotFound;
    }
    const std::string absolute = file.front() == '/' ? file : TextToPath(QFileInfo(name).absoluteFilePath());
    return Open(OpenerArgument(absolute), onFailure);
}

// The opener runs as a child of this program, so that its end is seen; it
// reads nothing and its output goes nowhere.
int DesktopShell::Open(const QString& target, const ShellFailureHandler& onFailure) {
    const QString opener = PathToText(opener_);
    const QString program = opener.contains('/') ? opener : QStandardPaths::findExecutable(opener);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        Fail(onFailure, kShellNoAssociation, Tr(QT_TRANSLATE_NOOP("DesktopShell", "没有安装 %1。")).arg(opener));
        return kShellNoAssociation;
    }
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({target});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    auto errors = std::make_shared<QByteArray>();
    const auto keepErrors = [process, errors] {
        errors->append(process->readAllStandardError());
        if (errors->size() > kKeptErrorBytes) errors->remove(0, errors->size() - kKeptErrorBytes);
    };
    QObject::connect(process, &QProcess::readyReadStandardError, process, keepErrors);
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        Fail(onFailure, kShellNoAssociation, Tr(QT_TRANSLATE_NOOP("DesktopShell", "无法启动 %1。")).arg(opener));
        return kShellNoAssociation;
    }
    ++*running_;
    const std::shared_ptr<int> running = running_;
    const QString openerName = QFileInfo(program).fileName();
    QObject::connect(process, &QProcess::finished, process,
                     [process, errors, keepErrors, running, openerName, onFailure](int exitCode,
                                                                                  QProcess::ExitStatus status) {
                         keepErrors();
                         --*running;
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) return;
                         const int code = status == QProcess::NormalExit && exitCode == kOpenerFileMissing
                                              ? kShellFileNotFound
                                              : kShellNoAssociation;
                         Fail(onFailure, code, OpenerReason(openerName, *errors, status, exitCode));
                     });
    return kShellSuccess;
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

int ShellExecute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters,
                 const ShellFailureHandler& onFailure) {
    return Shell().Execute(verb, file, parameters, onFailure);
}
