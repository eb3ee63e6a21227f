#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class QWidget;

// What the command line says of the display, in the options Qt itself reads
// to find one: -display NAME (an X display; also --display) and
// -platform NAME.
struct DisplayOptions {
    std::string XDisplay; // empty when not given
    bool Platform = false;
};

DisplayOptions ReadDisplayOptions(int argc, const char* const argv[]);

// Whether Qt can be given a display to open the window on: an X display, a
// Wayland compositor, or a platform plugin chosen by QT_QPA_PLATFORM or by
// -platform on the command line. Without any of them Qt's platform plugin
// would abort the program.
bool HasGraphicalDesktop(const DisplayOptions& options);

// The one line printed instead of starting without a desktop.
extern const char NoDesktopMessage[];

// The one line printed instead of starting with a QT_SCALE_FACTOR that Qt
// cannot draw at (zero, negative, not a number: Qt crashes in its backing
// store, or opens no window and never ends); empty when the value is usable
// or not set.
std::string UnusableScaleFactorMessage();

// Watches Qt connect to the display while the application object is built.
// A display that is named but cannot be reached (a stale DISPLAY, a Wayland
// socket that is gone, an unknown QT_QPA_PLATFORM), that refuses the
// connection (an X server that wants authorisation it is not given) or that
// does not answer at all (a stopped server) makes Qt print several lines and
// abort, or wait for ever; while this exists the program instead prints one
// line that names the display and what went wrong, and exits with status 1.
// Qt's other messages of that time, and what libraries write to the standard
// error meanwhile, are held back and passed on once the connection stands.
class DisplayConnectionWatch {
public:
    explicit DisplayConnectionWatch(const DisplayOptions& options);
    ~DisplayConnectionWatch();
    DisplayConnectionWatch(const DisplayConnectionWatch&) = delete;
    DisplayConnectionWatch& operator=(const DisplayConnectionWatch&) = delete;
};

// How long the display may take to answer the connection.
inline constexpr int DisplayAnswerSeconds = 5;

// The line told when Qt could load none of the platforms it tried, each named
// as Qt names its plugin ("xcb", "wayland", ...), in the order tried.
// xcbRefusal is what the X server said when it refused the connection, empty
// when it did not.
std::string UnreachableDisplayMessage(const std::vector<std::string>& platformsTried,
                                      const DisplayOptions& options, std::string_view xcbRefusal = {});

// The line told when the display named does not answer the connection.
std::string SilentDisplayMessage(const DisplayOptions& options);

// On X11, a window of the program destroyed by another client (as a window
// tool's "close" does, without asking the program) leaves Qt with a widget
// whose window is gone: Form1 gone leaves a process without a window for
// ever, a box gone leaves Form1 blocked by it. From this call on, Form1's
// window destroyed ends the program as closing it does, and a box's window
// destroyed dismisses the box.
void EndWithDestroyedWindows(QWidget& mainWindow);
