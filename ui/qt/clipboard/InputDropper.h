#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QEventLoop;

// Eats keyboard and pointer events while it is installed on the application.
// Input that arrives while a run's loops keep the window from reading it, or
// while the program waits on the display, would otherwise go to the box about
// to open: a second Space typed during the run would press its OK before the
// report is seen.
class InputDropper final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override;
};

// Keyboard and mouse input that arrived while the run's loops kept the window
// from reading it, dropped; a round trip to the display server first brings
// in everything it sent before.
void DropQueuedInput();

// Runs LOOP, keys and clicks dropped, until done() or MILLISECONDS have
// passed; whether done() came true.
bool WaitWithEvents(int milliseconds, QEventLoop& loop, const std::function<bool()>& done);
