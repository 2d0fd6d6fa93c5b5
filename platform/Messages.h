#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;
class QWidget;

// A message posted to a window: an event of a custom type (from QEvent::User
// up) with two parameters, as window messages carry them.
class CPostedMessage : public QEvent {
public:
    CPostedMessage(int type, qintptr wParam, qintptr lParam)
        : QEvent(static_cast<QEvent::Type>(type)), wParam(wParam), lParam(lParam) {}
    const qintptr wParam;
    const qintptr lParam;
};

// Queues a CPostedMessage for target; it is delivered by the event loop.
void PostMessage(QObject* target, int type, qintptr wParam, qintptr lParam);

// Queues a close request (as the window's close button would) for window.
// Nothing happens if the window is gone by the time it is delivered.
void PostCloseRequest(QWidget* window);

// Queues a request to minimize window.
void PostMinimize(QWidget* window);

// Dispatches the events waiting in the queue and returns once it is empty, so
// that windows repaint and buttons react during long work.
void PumpMessages();
