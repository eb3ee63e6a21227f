#include "Form1Output.h"

#include "Messages.h"

#include <QClipboard>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <xcb/xcb.h>

#include <memory>

namespace {

// Eats keyboard and pointer events while it is installed on the application.
class InputDropper final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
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
};

// Keyboard and mouse input that arrived while the run's loops kept the window
// from reading it. Left waiting it would go to the box about to open: a second
// Space typed during the run would press its OK before the report is seen. A
// round trip to the display server first brings in everything it sent before.
void DropQueuedInput()
{
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QGuiApplication::sync();
    QCoreApplication::instance()->removeEventFilter(&dropper);
}

// How long the compositor may take to tell whether it took the selection.
constexpr int CompositorAnswerMilliseconds = 1000;

// Whether this program's connection holds the X clipboard, asked of the X
// server itself. Qt answers ownsClipboard() from what it last set, and its
// read-back, when another client holds the clipboard, asks that client for
// its contents, waiting up to 5 s for each of several formats: a client that
// never answers freezes the window for 15 s. The server answers at once.
bool HoldsX11Clipboard()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    static constexpr char name[] = "CLIPBOARD";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr), &std::free);
    if (atom == nullptr)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    if (owner == nullptr || owner->owner == XCB_NONE)
        return false;
    // Every window this connection creates has an id in its own range.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return (owner->owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Whether the Wayland compositor took the selection just set. It refuses one
// set on an input older than the current selection's, as when a screen
// reader presses the button (no new key or click reaches the program) after
// another program copied, and tells the program nothing; Qt goes on serving
// its own text and reading it back from itself. A selection taken is
// announced to the client with the keyboard focus (wl_data_device.selection,
// which Qt passes on as QClipboard::changed): that announcement is awaited.
// Without the focus none comes, and Qt's read-back is all there is to go by.
bool CompositorTookSelection(QClipboard& clipboard)
{
    if (QGuiApplication::focusWindow() == nullptr)
        return true;
    QEventLoop loop;
    bool announced = false;
    const QMetaObject::Connection changed
        = QObject::connect(&clipboard, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
              if (mode == QClipboard::Clipboard) {
                  announced = true;
                  loop.quit();
              }
          });
    QTimer::singleShot(CompositorAnswerMilliseconds, &loop, &QEventLoop::quit);
    // Keys and clicks meanwhile are the run's, as during its loops.
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    QObject::disconnect(changed);
    // Another program may have taken it since: then the source is cancelled.
    return announced && clipboard.ownsClipboard();
}

// Whether the display took the selection, before anything reads it back.
bool DisplayTookClipboard(QClipboard& clipboard)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return HoldsX11Clipboard();
    if (platform.startsWith(QLatin1String("wayland")))
        return CompositorTookSelection(clipboard);
    return true;
}

// A modal box owned by the window, in plain text with a single OK button.
void ShowBox(QWidget& owner, QMessageBox::Icon icon, const char* title, const QString& text)
{
    DropQueuedInput();
    QMessageBox box(icon, QString::fromLatin1(title), text, QMessageBox::Ok, &owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

bool Form1Output::PutOnClipboard(const std::string& report)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = QString::fromStdString(report);
    // On X11 with another client holding the clipboard, clear() asks that
    // client whether it holds anything, and waits 5 s for one that never
    // answers; the text set next takes the clipboard from it all the same.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || HoldsX11Clipboard())
        clipboard->clear();
    PlaceOnClipboard(*clipboard, text);
    // Read back what the clipboard holds now: when another program has taken
    // it over, this is that program's text, not ours. The read-back answers
    // from the program itself, so the display is asked first whether it took
    // the text at all.
    return DisplayTookClipboard(*clipboard) && clipboard->text() == text;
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
    ShowBox(Owner, QMessageBox::Warning, Messages::ClipboardFailureTitle, QString::fromLatin1(ClipboardFailureText));
}
