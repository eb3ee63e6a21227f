#include "X11Display.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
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
// look for. The program's windows are the main window and the boxes it
// opens, which are dialogs.
class DestroyedWindowFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->internalWinId() != gone)
                continue;
            if (auto* dialog = qobject_cast<QDialog*>(widget)) {
                dialog->reject();
            } else {
                // As closing it does: every event loop ends, a box's too, and
                // the program with status 0.
                QCoreApplication::exit(0);
            }
            break;
        }
        return false;
    }
};

} // namespace

void EndWithDestroyedWindows()
{
    if (QtConnection() == nullptr)
        return;
    static DestroyedWindowFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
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
