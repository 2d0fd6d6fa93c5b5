#include "res/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>

// The resources are compiled into this static library; the linker keeps them
// because every loader calls this first.
static void InitResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(sonfex);
        return true;
    }();
    (void)done;
}

namespace {

constexpr int kToolbarImageSize = 16;

QString ResourcePath(const char* kind, int id) { return QStringLiteral(":/res/%1/%2").arg(kind).arg(id); }

}  // namespace

QImage LoadBitmapResource(int id) {
    InitResources();
    const QString path = ResourcePath("bitmap", id);
    if (!QFile::exists(path)) return QImage();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

QIcon LoadIconResource(int id) {
    InitResources();
    const QString path = ResourcePath("icon", id);
    const QFileInfo info(path);
    if (!info.exists()) return QIcon();
    QIcon icon;
    if (info.isDir()) {
        // An icon group: one image a size.
        for (const QString& size : QDir(path).entryList(QDir::Files)) icon.addFile(path + '/' + size);
    } else {
        icon.addFile(path);
    }
    return icon;
}

std::optional<QCursor> LoadCursorResource(int id) {
    InitResources();
    const QString path = ResourcePath("cursor", id);
    if (!QFile::exists(path)) return std::nullopt;
    const QImage image(path);
    if (image.isNull()) return std::nullopt;
    // The hot spot is kept in the image's text fields "HotSpotX" and "HotSpotY".
    return QCursor(QPixmap::fromImage(image), image.text(QStringLiteral("HotSpotX")).toInt(),
                   image.text(QStringLiteral("HotSpotY")).toInt());
}

QImage LoadToolbarResource(int id) {
    InitResources();
    const QString path = ResourcePath("toolbar", id);
    if (!QFile::exists(path)) return QImage();
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

const std::vector<int>& ToolbarCommands() {
    // Remove, add files, convert | delete, save as, merge, convert all WAV files.
    static const std::vector<int> commands = {1004, 1000, 1010, 0, 1017, 1014, 32781, 32780};
    return commands;
}

QIcon ToolbarIcon(int commandId) {
    if (commandId == 0) return QIcon();
    int image = 0;
    for (const int command : ToolbarCommands()) {
        if (command == commandId) {
            const QImage strip = LoadToolbarResource(IDR_TOOLBAR);
            if (strip.width() < (image + 1) * kToolbarImageSize) return QIcon();
            return QIcon(QPixmap::fromImage(
                strip.copy(image * kToolbarImageSize, 0, kToolbarImageSize, kToolbarImageSize)));
        }
        if (command != 0) ++image;
    }
    return QIcon();
}
