#include "Form1Output.h"

#include "InputDropper.h"
#include "Messages.h"
#include "WaylandDataControl.h"
#include "X11Desktop.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>

#include <map>
#include <QMessageBox>

namespace {

// How long the display may take, in all, to show what the clipboard holds.
constexpr int ReadBackMilliseconds = 1000;

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Whether the Wayland compositor took the selection just set. It refuses one
// set on an input older than the current selection's, as when a screen
// reader presses the button (no new key or click reaches the program) after
// another program copied, or on no input at all, and tells the program
// nothing; Qt goes on serving its own text and reading it back from itself.
// A selection taken is announced to the client with the keyboard focus
// (wl_data_device.selection, which Qt passes on as QClipboard::changed):
// that announcement is awaited. Without the focus none comes, and nothing
// else the compositor offers a client of Qt's tells what the clipboard
// holds: a copy that cannot be confirmed counts as not taken.
bool CompositorTookSelection(QClipboard& clipboard)
{
    if (QGuiApplication::focusWindow() == nullptr)
        return false;
    QEventLoop loop;
    bool announced = false;
    QObject::connect(&clipboard, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) {
            announced = true;
            loop.quit();
        }
    });
    WaitWithEvents(ReadBackMilliseconds, loop, [&] { return announced; });
    // Another program may have taken it since: then the source is cancelled.
    return announced && clipboard.ownsClipboard();
}

// Keeps the box from the repeats of a key held down since before it opened,
// which would otherwise dismiss it as soon as it shows. A key left down at the
// X server repeats for as long as it stays down: a press sent by an
// automation tool to a box that closes on it has its release refused, the
// box being gone, and Return then repeats over every later box. X repeats a
// key as a release and a press at the same time; Qt marks them only when it
// finds the press already queued behind the release, which a loaded machine
// can delay. A key pressed while the box is open acts at its first press.
class RepeatedKeyDropper final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const auto released = LastRelease.find(key->nativeScanCode());
        const bool repeat = key->isAutoRepeat()
                            || (type != QEvent::KeyRelease && released != LastRelease.end()
                                && released->second == key->timestamp());
        if (type == QEvent::KeyRelease)
            LastRelease[key->nativeScanCode()] = key->timestamp();
        return repeat;
    }

private:
    // When each key was last released, by its scan code.
    std::map<quint32, quint64> LastRelease;
};

// A modal box owned by the window, in plain text with a single OK button.
void ShowBox(QWidget& owner, QMessageBox::Icon icon, const char* title, const QString& text)
{
    DropQueuedInput();
    QMessageBox box(icon, QString::fromLatin1(title), text, QMessageBox::Ok, &owner);
    RepeatedKeyDropper repeats;
    QCoreApplication::instance()->installEventFilter(&repeats);
    const auto removeFilter = qScopeGuard([&] { QCoreApplication::instance()->removeEventFilter(&repeats); });
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

bool Form1Output::PutOnClipboard(const std::string& report)
{
    const QString text = QString::fromStdString(report);
    // Where the compositor offers data control, the copy needs neither a key
    // nor a click, nor the focus to be confirmed; Qt's clipboard is left out
    // of it, so that its own selection cannot replace the report afterwards.
    const std::optional<bool> copied = CopyThroughDataControl(text.toUtf8(), ReadBackMilliseconds);
    ThroughDataControl = copied.has_value();
    if (copied)
        return *copied;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    PlaceOnClipboard(*clipboard, text);
    // Read back what the clipboard holds now: when another program has taken
    // it over, this is that program's text, not ours. Qt's read-back answers
    // from the program's own data while Qt believes it holds the clipboard,
    // so on X11 the clipboard is read as another program would, and on
    // Wayland the compositor must have said that it took the selection.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return ReadX11ClipboardBack(ReadBackMilliseconds) == text.toUtf8();
    if (OnWayland() && !CompositorTookSelection(*clipboard))
        return false;
    return clipboard->text() == text;
}

void Form1Output::PlaceOnClipboard(QClipboard& clipboard, const QString& text)
{
    clipboard.setText(text);
}

void Form1Output::ShowResults(const std::string& report)
{
    ShowBox(Owner, QMessageBox::Information, Messages::ResultsTitle, QString::fromStdString(report));
}

void Form1Output::ShowClipboardFailure()
{
    // Through data control neither a key nor the focus is needed: what is
    // left is another program's copy, or a holder that does not answer.
    const char* text = OnWayland() && !ThroughDataControl ? WaylandClipboardFailureText : ClipboardFailureText;
    ShowBox(Owner, QMessageBox::Warning, Messages::ClipboardFailureTitle, QString::fromLatin1(text));
}
