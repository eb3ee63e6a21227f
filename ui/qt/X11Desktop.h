#pragma once

#include <QByteArray>

#include <optional>

class QWidget;

// What the program asks the X server itself, over Qt's own connection to it,
// where Qt does not tell. Everything X11 of the program is here.

// On X11, a window of the program destroyed by another client (as a window
// tool's "close" does, without asking the program) leaves Qt with a widget
// whose window is gone: Form1 gone leaves a process without a window for
// ever, a box gone leaves Form1 blocked by it. From this call on, Form1's
// window destroyed ends the program as closing it does, and a box's window
// destroyed dismisses the box. Nothing on another platform.
void EndWithDestroyedWindows(QWidget& mainWindow);

// The X clipboard's text as another client reads it: asked of whichever
// client holds the clipboard, this program included (its event loop runs
// meanwhile, keys and clicks dropped, to answer). Qt's own read-back answers
// from the program's data while Qt believes it holds the clipboard, and
// otherwise asks the holder with a 5 s wait for each of several formats: a
// holder that never answers froze the window for 15 s. Nothing when no text
// comes within MILLISECONDS, or when the program is not on X11.
std::optional<QByteArray> ReadX11ClipboardBack(int milliseconds);

// The address of the accessibility bus that the X display names (the root
// window's AT_SPI_BUS), as Qt's screen-reader bridge reads it; empty when it
// names none, or when the program is not on X11.
QByteArray X11AccessibilityBusAddress();
