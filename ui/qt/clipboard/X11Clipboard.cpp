#include "X11Clipboard.h"

#include "InputDropper.h"
#include "QtX11.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace {

using QtX11::Atom;
using QtX11::QtConnection;
using QtX11::Reply;

// The X server's answer to a request for a selection, sent to a window of
// the program's own: taken out before Qt sees it, and the wait ended.
class SelectionAnswerFilter final : public QAbstractNativeEventFilter {
public:
    SelectionAnswerFilter(xcb_window_t requestor, QEventLoop& loop) : Requestor(requestor), Loop(loop) { }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notify->requestor != Requestor)
            return false;
        Property = notify->property;
        Answered = true;
        Loop.quit();
        return true;
    }

    bool Answered = false;
    // XCB_ATOM_NONE when the holder could not give the text.
    xcb_atom_t Property = XCB_ATOM_NONE;

private:
    xcb_window_t Requestor;
    QEventLoop& Loop;
};

// A window created for one request, destroyed after it.
class WindowOfOwn {
public:
    WindowOfOwn(xcb_connection_t* connection, xcb_window_t window) : Connection(connection), Window(window) { }
    ~WindowOfOwn()
    {
        xcb_destroy_window(Connection, Window);
        xcb_flush(Connection);
    }
    WindowOfOwn(const WindowOfOwn&) = delete;
    WindowOfOwn& operator=(const WindowOfOwn&) = delete;

private:
    xcb_connection_t* Connection;
    xcb_window_t Window;
};

// The X clipboard's text as another client reads it: asked of whichever
// client holds the clipboard, this program included (its event loop runs
// meanwhile, keys and clicks dropped, to answer). Nothing when no text comes
// within MILLISECONDS.
std::optional<QByteArray> ReadBack(int milliseconds)
{
    xcb_connection_t* const c = QtConnection();
    if (c == nullptr || xcb_connection_has_error(c))
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // A window of its own to receive the text, apart from Qt's, whose answers
    // Qt's clipboard waits for.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const WindowOfOwn requestor(c, window);
    const xcb_atom_t clipboard = Atom(c, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t property = Atom(c, "WORDBENCH_READ_BACK");

    QEventLoop loop;
    SelectionAnswerFilter answer(window, loop);
    QCoreApplication::instance()->installNativeEventFilter(&answer);
    xcb_convert_selection(c, window, clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    const bool answered = WaitWithEvents(milliseconds, loop, [&] { return answer.Answered; });
    QCoreApplication::instance()->removeNativeEventFilter(&answer);
    if (!answered || answer.Property == XCB_ATOM_NONE)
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

} // namespace

CopyOutcome X11Clipboard::Copy(const QString& text, const ClipboardPlacing& place)
{
    PlaceThroughQt(text, place);
    // What the clipboard holds now: when another program has taken it over,
    // that program's text, not ours.
    return ReadBack(ReadBackMilliseconds) == text.toUtf8() ? CopyOutcome::Copied : CopyOutcome::Refused;
}
