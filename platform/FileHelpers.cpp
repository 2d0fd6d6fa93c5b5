#include "platform/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

namespace {

struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

bool CopyBytes(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = write(out, buffer + done, static_cast<size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            done += written;
        }
    }
}

}  // namespace

QString PathToText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string TextToPath(const QString& text) { return QFile::encodeName(text).toStdString(); }

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool CopyFileReplacing(const std::string& from, const std::string& to, std::string* reason) {
    const auto fail = [reason](int error) {
        if (reason != nullptr) *reason = std::strerror(error);
        return false;
    };
    FdCloser in{open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) return fail(errno);
    struct stat source {};
    if (fstat(in.fd, &source) != 0) return fail(errno);
    if (!S_ISREG(source.st_mode)) return fail(EINVAL);

    const size_t slash = to.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) + ".sonfex-copy-XXXXXX";
    FdCloser out{mkostemp(temporary.data(), O_CLOEXEC)};
    if (out.fd < 0) return fail(errno);
    // The copy gets the usual mode of a new file, not the private one of a temporary.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(out.fd, 0666 & ~mask) == 0 && CopyBytes(in.fd, out.fd);
    int error = errno;
    const int fd = out.fd;
    out.fd = -1;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), to.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return fail(error);
    }
    return true;
}

bool ChooseFile(QWidget* owner, const QList<FileFilter>& filters, unsigned flags, std::vector<std::string>& paths,
                const QString& defaultExtension, bool open) {
    paths.clear();
    FileDialogRequest request;
    request.open = open;
    request.filters = filters;
    request.flags = flags;
    request.defaultExtension = defaultExtension;
    QStringList chosen;
    if (!UserDialogs().ChooseFiles(owner, request, chosen)) return false;
    for (const QString& path : chosen) paths.push_back(TextToPath(path));
    return !paths.empty();
}

bool BrowseForFolder(QWidget* owner, const QString& title, const std::string& initialFolder, std::string& folder,
                     size_t folderSize) {
    std::string start = initialFolder;
    if (start.size() > 1 && start.back() == '/') start.pop_back();
    QString chosen;
    if (!UserDialogs().ChooseFolder(owner, title, PathToText(start), chosen)) return false;
    std::string result = TextToPath(chosen);
    if (result.empty()) return false;
    if (result.back() != '/') result += '/';
    if (result.size() >= folderSize) return false;
    folder = result;
    return true;
}

bool GetModuleFolder(std::string& folder) {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return false;
    path.resize(static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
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
    if (dot == std::string::npos || dot < slash) return {};
    return path.substr(dot);
}
