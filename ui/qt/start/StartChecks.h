#pragma once

#include "DisplayOptions.h"

#include <string>

// What the program checks before Qt opens the window, where Qt would abort
// or never show it.

// Whether Qt can be given a display to open the window on: an X display, a
// Wayland compositor, or a platform plugin chosen by QT_QPA_PLATFORM or by
// -platform on the command line. Without any of them Qt's platform plugin
// would abort the program.
bool HasGraphicalDesktop(const DisplayOptions& options);

// The one line printed instead of starting without a desktop.
extern const char NoDesktopMessage[];

// The one line printed instead of starting with a QT_SCALE_FACTOR or a
// QT_SCREEN_SCALE_FACTORS that Qt cannot draw at; empty when the scales are
// usable or not set. Zero, negative or not a number, Qt crashes in its
// backing store; a scale that makes the window far smaller than a pixel or
// larger than a window system's coordinates reach, Qt opens no window and
// never ends; one whose window needs a Wayland buffer of 2 GiB or more, Qt
// crashes.
std::string UnusableScaleFactorMessage();
