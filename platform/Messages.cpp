/*
 * Hands work on windows to the event loop, so that the posting calls return before it happens.
 */
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

void PostMessage(QObject* target, int type, qintptr wParam, qintptr lParam) {
    // The event queue owns the event and deletes it after delivery, so it must come from new.
    QCoreApplication::postEvent(target, new CPostedMessage(type, wParam, lParam));
}

void PostCloseRequest(QWidget* window) {
    QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
}

void PostMinimize(QWidget* window) {
    QMetaObject::invokeMethod(window, [window] { window->showMinimized(); }, Qt::QueuedConnection);
}

void PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
