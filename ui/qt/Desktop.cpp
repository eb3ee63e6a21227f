#include "Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QMessageLogContext>
#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

// An empty variable names no display, which is how Qt reads it too.
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// The X display Qt opens: -display wins over DISPLAY, as in Qt's X11 plugin.
std::string XDisplayNamed(const DisplayOptions& options, const char* state)
{
    if (!options.XDisplay.empty())
        return "the X display " + Quoted(options.XDisplay) + " (-display) " + state;
    if (!IsSet("DISPLAY"))
        return "no X display is named (DISPLAY is not set)";
    return "the X display " + Quoted(std::getenv("DISPLAY")) + " (DISPLAY) " + state;
}

std::string WaylandDisplayNamed(const char* state)
{
    if (!IsSet("WAYLAND_DISPLAY"))
        return "no Wayland display is named (WAYLAND_DISPLAY is not set)";
    return "the Wayland display " + Quoted(std::getenv("WAYLAND_DISPLAY")) + " (WAYLAND_DISPLAY) " + state;
}

// What one platform plugin needed, named as the user set it.
std::string Described(std::string_view platform, const DisplayOptions& options, std::string_view xcbRefusal)
{
    if (platform == "xcb") {
        if (xcbRefusal.empty())
            return XDisplayNamed(options, "cannot be reached");
        return XDisplayNamed(options, "refused the connection") + " (not authorised: " + std::string(xcbRefusal) + ")";
    }
    if (platform.substr(0, 7) == "wayland")
        return WaylandDisplayNamed("cannot be reached");
    std::string text = "Qt has no platform " + Quoted(platform);
    if (IsSet("QT_QPA_PLATFORM"))
        text += " (QT_QPA_PLATFORM)";
    return text;
}

// A message of Qt's held back while the watch is on.
struct HeldMessage {
    QtMsgType Type;
    const char* File;
    int Line;
    const char* Function;
    const char* Category;
    QString Text;
};

QtMessageHandler PreviousHandler = nullptr;
std::vector<HeldMessage> Held;
std::vector<std::string> PlatformsTried;
DisplayOptions Watched;

// The standard error as it was, and the file that stands in for it while the
// watch is on: libxcb writes the X server's reason for refusing a connection
// straight to the standard error, and it is told in the one line instead.
int SavedStandardError = -1;
std::FILE* StandInError = nullptr;

// Ends the program when the display has not answered in time.
std::mutex WatchdogMutex;
std::condition_variable WatchdogWake;
bool ConnectionDone = false;
std::thread Watchdog;

void TellAndExit(const std::string& line)
{
    const int out = SavedStandardError >= 0 ? SavedStandardError : STDERR_FILENO;
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(out, line.data() + written, line.size() - written);
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
    // Not abort(): this is no crash, and leaves no core dump.
    std::_Exit(1);
}

// What was written to the standard error while the watch was on.
std::string StandInText()
{
    std::string text;
    if (StandInError == nullptr)
        return text;
    std::fflush(stderr);
    std::rewind(StandInError);
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, StandInError)) > 0)
        text.append(buffer, count);
    return text;
}

// The X server's words when it refused the connection for want of
// authorisation, on one line; empty when it said none.
std::string XcbRefusal(const std::string& written)
{
    std::string line;
    for (const char c : written) {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space) {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // The reasons X servers give: "Authorization required, but no
    // authorization protocol specified", "Invalid MIT-MAGIC-COOKIE-1 key".
    const bool aboutAuthorisation = line.find("uthoriz") != std::string::npos
        || line.find("MAGIC-COOKIE") != std::string::npos;
    return aboutAuthorisation ? line : std::string();
}

// Qt tells of each platform plugin it could not start in the category
// qt.qpa.plugin, with the plugin's name in quotes.
void NotePlatform(const QMessageLogContext& context, const QString& text)
{
    if (context.category == nullptr || std::string_view(context.category) != "qt.qpa.plugin")
        return;
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    if (close <= open + 1)
        return;
    std::string name = text.mid(open + 1, close - open - 1).toStdString();
    // wayland-egl and wayland need the same display.
    if (name.rfind("wayland", 0) == 0)
        name = "wayland";
    if (std::find(PlatformsTried.begin(), PlatformsTried.end(), name) == PlatformsTried.end())
        PlatformsTried.push_back(name);
}

void HoldOrRefuse(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        TellAndExit(UnreachableDisplayMessage(PlatformsTried, Watched, XcbRefusal(StandInText())));
    NotePlatform(context, text);
    Held.push_back({type, context.file, context.line, context.function, context.category, text});
}

// Told of the X events before Qt: the destruction of a window it does not
// look for.
class DestroyedWindowFilter final : public QAbstractNativeEventFilter {
public:
    explicit DestroyedWindowFilter(QWidget& mainWindow) : MainWindow(mainWindow) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        if (MainWindow.internalWinId() == gone) {
            // As closing it does: every event loop ends, a box's too, and the
            // program with status 0.
            QCoreApplication::exit(0);
            return false;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->internalWinId() == gone) {
                dialog->reject();
                break;
            }
        }
        return false;
    }

private:
    QWidget& MainWindow;
};

} // namespace

const char NoDesktopMessage[] =
    "wordbench needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set.\n";

DisplayOptions ReadDisplayOptions(int argc, const char* const argv[])
{
    DisplayOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Qt's plugin takes the option only with a value after it.
        if ((argument == "-display" || argument == "--display") && i + 1 < argc)
            options.XDisplay = argv[++i];
        else if (argument == "-platform" || argument == "--platform")
            options.Platform = true;
    }
    return options;
}

bool HasGraphicalDesktop(const DisplayOptions& options)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        if (IsSet(name))
            return true;
    }
    return options.Platform || !options.XDisplay.empty();
}

std::string UnusableScaleFactorMessage()
{
    if (!IsSet("QT_SCALE_FACTOR"))
        return {};
    // Read as Qt reads it.
    bool isNumber = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&isNumber);
    if (isNumber && std::isfinite(factor) && factor > 0)
        return {};
    return "wordbench cannot draw its window at QT_SCALE_FACTOR=" + Quoted(std::getenv("QT_SCALE_FACTOR"))
        + ": the scale must be a number above 0.\n";
}

std::string UnreachableDisplayMessage(const std::vector<std::string>& platformsTried,
                                      const DisplayOptions& options, std::string_view xcbRefusal)
{
    std::string line = "wordbench could not open its window: ";
    if (platformsTried.empty())
        line += "Qt could not connect to the display";
    for (std::size_t i = 0; i < platformsTried.size(); ++i) {
        if (i > 0)
            line += "; ";
        line += Described(platformsTried[i], options, xcbRefusal);
    }
    return line + ".\n";
}

std::string SilentDisplayMessage(const DisplayOptions& options)
{
    const std::string state = "did not answer within " + std::to_string(DisplayAnswerSeconds) + " s";
    std::vector<std::string> named;
    // In the order Qt tries them when it is not told which.
    if (IsSet("WAYLAND_DISPLAY"))
        named.push_back(WaylandDisplayNamed(state.c_str()));
    if (!options.XDisplay.empty() || IsSet("DISPLAY"))
        named.push_back(XDisplayNamed(options, state.c_str()));
    std::string line = "wordbench could not open its window: ";
    if (named.empty())
        line += "the display " + state;
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (i > 0)
            line += "; ";
        line += named[i];
    }
    return line + ".\n";
}

DisplayConnectionWatch::DisplayConnectionWatch(const DisplayOptions& options)
{
    Watched = options;
    PreviousHandler = qInstallMessageHandler(HoldOrRefuse);
    std::fflush(stderr);
    SavedStandardError = ::dup(STDERR_FILENO);
    StandInError = std::tmpfile();
    if (SavedStandardError < 0 || StandInError == nullptr || ::dup2(::fileno(StandInError), STDERR_FILENO) < 0) {
        // Nothing is held back then; the line is still told.
        if (StandInError != nullptr)
            std::fclose(StandInError);
        StandInError = nullptr;
    }
    ConnectionDone = false;
    Watchdog = std::thread([] {
        std::unique_lock lock(WatchdogMutex);
        if (!WatchdogWake.wait_for(lock, std::chrono::seconds(DisplayAnswerSeconds), [] { return ConnectionDone; }))
            TellAndExit(SilentDisplayMessage(Watched));
    });
}

DisplayConnectionWatch::~DisplayConnectionWatch()
{
    {
        const std::lock_guard lock(WatchdogMutex);
        ConnectionDone = true;
    }
    WatchdogWake.notify_all();
    Watchdog.join();
    qInstallMessageHandler(PreviousHandler);
    if (StandInError != nullptr) {
        const std::string written = StandInText();
        ::dup2(SavedStandardError, STDERR_FILENO);
        std::fclose(StandInError);
        StandInError = nullptr;
        std::fwrite(written.data(), 1, written.size(), stderr);
        std::fflush(stderr);
    }
    if (SavedStandardError >= 0)
        ::close(SavedStandardError);
    SavedStandardError = -1;
    for (const HeldMessage& message : Held) {
        const QMessageLogContext context(message.File, message.Line, message.Function, message.Category);
        if (PreviousHandler != nullptr)
            PreviousHandler(message.Type, context, message.Text);
        else
            qt_message_output(message.Type, context, message.Text);
    }
    Held.clear();
}

void EndWithDestroyedWindows(QWidget& mainWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static DestroyedWindowFilter filter(mainWindow);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}
