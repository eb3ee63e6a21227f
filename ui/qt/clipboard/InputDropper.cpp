/*
 * Discards keyboard and pointer events by filtering the whole application for one synchronous
 * call, either a display sync or a nested, time-limited event loop.
 */
#include "InputDropper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

bool InputDropper::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

void DropQueuedInput()
{
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    // Delivers the queued events too, so the filter must already be installed.
    QGuiApplication::sync();
    QCoreApplication::instance()->removeEventFilter(&dropper);
}

bool WaitWithEvents(int milliseconds, QEventLoop& loop, const std::function<bool()>& done)
{
    // With the condition already met, nothing might quit the loop before the timeout.
    if (done())
        return true;
    // The loop as context cancels a timer outliving it.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    // The timer may have ended the loop, so ask again.
    return done();
}
