#pragma once

#include <QByteArray>

// What the program asks the X server itself at start, over Qt's own
// connection to it, where Qt does not tell. Nothing on another platform.

// On X11, a window of the program destroyed by another client (as a window
// tool's "close" does, without asking the program) leaves Qt with a widget
// whose window is gone: Form1 gone leaves a process without a window for
// ever, a box gone leaves Form1 blocked by it. From this call on, the main
// window destroyed ends the program as closing it does, and a box's window
// destroyed dismisses the box.
void EndWithDestroyedWindows();

// The address of the accessibility bus that the X display names (the root
// window's AT_SPI_BUS), as Qt's screen-reader bridge reads it; empty when it
// names none, or when the program is not on X11.
QByteArray X11AccessibilityBusAddress();
