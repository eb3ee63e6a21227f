#pragma once

#include <QByteArray>

// The name of the X display the application opened (as ":0"), empty when it
// runs on another platform. Apart, as Xlib's header defines names that clash
// with Qt's (KeyPress...).
QByteArray X11DisplayName();
