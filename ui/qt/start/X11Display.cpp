#include "X11Display.h"

#include "QtX11.h"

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

using QtX11::Atom;
using QtX11::QtConnection;
using QtX11::Reply;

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
