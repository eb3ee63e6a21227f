#pragma once

// Whether Qt can be given a display to open the window on: an X display, a
// Wayland compositor, or a platform plugin chosen by QT_QPA_PLATFORM or by
// -platform on the command line. Without any of them Qt's platform plugin
// would abort the program.
bool HasGraphicalDesktop(int argc, const char* const argv[]);

// The one line printed instead of starting without a desktop.
extern const char NoDesktopMessage[];
