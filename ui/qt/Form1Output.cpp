#include "Form1Output.h"

#include "Messages.h"
#include "X11DisplayName.h"

#include <QClipboard>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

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

// How long the display may take, in all, to show what the clipboard holds.
constexpr int ReadBackMilliseconds = 1000;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Runs the event loop, keys and clicks dropped as during the run's loops,
// until done() or the deadline; whether done() came true.
bool WaitWithEvents(int milliseconds, QEventLoop& loop, const std::function<bool()>& done)
{
    if (done())
        return true;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    return done();
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
                              nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The X clipboard's text, read as another client reads it: through a
// connection of its own, from whichever client holds the clipboard, this
// program included (its event loop runs meanwhile, to answer). Qt's own
// read-back answers from the program's data while Qt believes it holds the
// clipboard, and otherwise asks the holder with a 5 s wait for each of
// several formats: a holder that never answers froze the window for 15 s.
// Nothing when no text comes within the deadline.
std::optional<QByteArray> ReadX11ClipboardBack(int milliseconds)
{
    const QByteArray name = X11DisplayName();
    if (name.isEmpty())
        return std::nullopt;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(name.constData(), nullptr), &xcb_disconnect);
    xcb_connection_t* const c = connection.get();
    if (xcb_connection_has_error(c))
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = Atom(c, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t property = Atom(c, "WORDBENCH_READ_BACK");
    xcb_convert_selection(c, window, clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    QEventLoop loop;
    std::optional<xcb_atom_t> answered;
    const auto readEvents = [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY)
                answered = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
            std::free(event);
        }
        if (answered || xcb_connection_has_error(c))
            loop.quit();
    };
    QSocketNotifier notifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, readEvents);
    readEvents();
    if (!WaitWithEvents(milliseconds, loop, [&] { return answered.has_value(); }) || *answered == XCB_ATOM_NONE)
        return std::nullopt;
    // The report is a few lines: far below what one reply carries.
    const Reply<xcb_get_property_reply_t> value(
        xcb_get_property_reply(c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                               nullptr),
        &std::free);
    if (value == nullptr || value->type != utf8 || value->format != 8)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                      xcb_get_property_value_length(value.get()));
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
    clipboard->clear();
    PlaceOnClipboard(*clipboard, text);
    // Read back what the clipboard holds now: when another program has taken
    // it over, this is that program's text, not ours. Qt's read-back answers
    // from the program's own data while Qt believes it holds the clipboard,
    // so on X11 the clipboard is read as another program would, and on
    // Wayland the compositor must have said that it took the selection.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return ReadX11ClipboardBack(ReadBackMilliseconds) == text.toUtf8();
    if (platform.startsWith(QLatin1String("wayland")) && !CompositorTookSelection(*clipboard))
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
    ShowBox(Owner, QMessageBox::Warning, Messages::ClipboardFailureTitle, QString::fromLatin1(ClipboardFailureText));
}
