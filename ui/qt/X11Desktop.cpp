#include "X11Desktop.h"

#include "InputDropper.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Qt's connection to the X server; none on another platform.
xcb_connection_t* QtConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Told of the X events before Qt: the destruction of a window it does not
// look for.
class DestroyedWindowFilter final : public QAbstractNativeEventFilter {
public:
    explicit DestroyedWindowFilter(QWidget& mainWindow) : MainWindow(mainWindow) { }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        if (MainWindow.internalWinId() == gone) {
            // As closing it does: every event loop ends, a box's too, and the
            // program with status 0.
            QCoreApplication::exit(0);
            return false;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->internalWinId() == gone) {
                dialog->reject();
                break;
            }
        }
        return false;
    }

private:
    QWidget& MainWindow;
};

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

} // namespace

void EndWithDestroyedWindows(QWidget& mainWindow)
{
    if (QtConnection() == nullptr)
        return;
    static DestroyedWindowFilter filter(mainWindow);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

std::optional<QByteArray> ReadX11ClipboardBack(int milliseconds)
{
    // Qt's connection, not one of its own: a server at its limit of clients,
    // or a cookie file gone since the start, would refuse a new one, and a
    // copy that worked would be told as failed.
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

QByteArray X11AccessibilityBusAddress()
{
    xcb_connection_t* const c = QtConnection();
    if (c == nullptr || xcb_connection_has_error(c))
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t name = Atom(c, "AT_SPI_BUS");
    if (name == XCB_ATOM_NONE)
        return {};
    const Reply<xcb_get_property_reply_t> value(
        xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, name, XCB_ATOM_STRING, 0, 1 << 16), nullptr),
        &std::free);
    if (value == nullptr || value->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                      xcb_get_property_value_length(value.get()));
}
