/*
 * Asks Qt for its own X connection and copies that connection's display name out.
 */
#include "X11DisplayName.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

QByteArray X11DisplayName()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr)
        return {};
    return QByteArray(XDisplayString(x11->display()));
}
