#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Header only, so that scoopa, which links nothing of sonfex, starts the
// same way.

// True when a graphical session is there to show windows on: DISPLAY or
// WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform (such as
// offscreen) explicitly.
inline bool DisplayAvailable() {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

// Held while the application object is being made. A display that is named
// but does not answer (an X server that is not there, a Wayland session
// without Qt's Wayland plugin) makes Qt print several lines and abort with a
// core file; under this guard the program says so in one line instead,
// "<program>: cannot show the window: <Qt's first complaint>", and exits
// with status 1. Qt's messages are held back meanwhile; once the application
// object exists, End() passes them on as they came.
class DisplayStartGuard {
public:
    explicit DisplayStartGuard(const char* program) {
        std::lock_guard lock(Mutex());
        Program() = program;
        Held().clear();
        Previous() = qInstallMessageHandler(&DisplayStartGuard::Handle);
    }
    ~DisplayStartGuard() { End(); }
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;

    void End() {
        std::vector<HeldMessage> held;
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock(Mutex());
            if (Previous() == nullptr) return;
            previous = Previous();
            Previous() = nullptr;
            held.swap(Held());
            qInstallMessageHandler(previous);
        }
        for (const HeldMessage& message : held) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
            previous(message.type, context, message.text);
        }
    }

private:
    struct HeldMessage {
        QtMsgType type;
        std::string category;
        QString text;
    };

    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        std::lock_guard lock(Mutex());
        if (type != QtFatalMsg) {
            Held().push_back({type, context.category ? context.category : "", text});
            return;
        }
        // The first thing Qt complained of says most; its fatal text is long.
        QString reason = text.section('\n', 0, 0).trimmed();
        for (const HeldMessage& message : Held()) {
            if (!message.text.trimmed().isEmpty()) {
                reason = message.text.trimmed();
                break;
            }
        }
        const QByteArray line = QString::fromStdString(Program() + ": cannot show the window: ").toLocal8Bit() +
                                reason.simplified().toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
        _exit(1);  // nothing half-made is taken down: no destructors, no core
    }

    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Program() {
        static std::string program;
        return program;
    }
    static std::vector<HeldMessage>& Held() {
        static std::vector<HeldMessage> held;
        return held;
    }
    static QtMessageHandler& Previous() {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
};
