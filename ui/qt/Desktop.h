#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

// Whether Qt can be given a display to open the window on: an X display, a
// Wayland compositor, or a platform plugin chosen by QT_QPA_PLATFORM or by
// -platform on the command line. Without any of them Qt's platform plugin
// would abort the program.
bool HasGraphicalDesktop(int argc, const char* const argv[]);

// The one line printed instead of starting without a desktop.
extern const char NoDesktopMessage[];

// Watches Qt connect to the display while the application object is built.
// A display that is named but cannot be reached (a stale DISPLAY, a Wayland
// socket that is gone, an unknown QT_QPA_PLATFORM) makes Qt print several
// lines and abort; while this exists the program instead prints one line that
// names what could not be reached and exits with status 1. Qt's other messages
// of that time are held back and passed on once the connection stands.
class DisplayConnectionWatch {
public:
    DisplayConnectionWatch();
    ~DisplayConnectionWatch();
    DisplayConnectionWatch(const DisplayConnectionWatch&) = delete;
    DisplayConnectionWatch& operator=(const DisplayConnectionWatch&) = delete;
};

// The line told when Qt could load none of the platforms it tried, each named
// as Qt names its plugin ("xcb", "wayland", ...), in the order tried.
std::string UnreachableDisplayMessage(const std::vector<std::string>& platformsTried);
