/*
 * Hands a file to ShellExecute and shows a warning box if the failure callback is run. That
 * callback can run after OpenWithDesktop has returned, so it captures its own copies of the path
 * and the window pointer.
 */
#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "platform/AppTitle.h"
#include "platform/FileHelpers.h"
#include "platform/Shell.h"
#include "platform/UserDialogs.h"

QString OpenFailureText(const std::string& file, int code, const QString& reason) {
    const QString name = PathToText(file);
    if (code == kShellFileNotFound) return QCoreApplication::translate("DesktopOpen", "无法打开 '%1'：它不存在。").arg(name);
    QString text = QCoreApplication::translate("DesktopOpen", "无法打开 '%1'：这个桌面上没有能打开它的程序。").arg(name);
    if (!reason.isEmpty()) text += QStringLiteral("\n\n") + reason;
    return text;
}

void OpenWithDesktop(QWidget* owner, const QString& verb, const std::string& file) {
    // Becomes null when the widget is destroyed, so a late warning gets no dangling owner.
    const QPointer<QWidget> window(owner);
    ShellExecute(verb, file, {}, [window, file](int code, const QString& reason) {
        ShowMessage(window, OpenFailureText(file, code, reason), AppTitle(), MessageIcon::Warning);
    });
}
