#include "Desktop.h"

#include <QMessageLogContext>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// An empty variable names no display, which is how Qt reads it too.
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// What one platform plugin needed, named as the user set it.
std::string Described(std::string_view platform)
{
    const auto variable = [](const char* kind, const char* name) {
        if (!IsSet(name))
            return "no " + std::string(kind) + " is named (" + name + " is not set)";
        return "the " + std::string(kind) + " \"" + std::getenv(name) + "\" (" + name + ") cannot be reached";
    };
    if (platform == "xcb")
        return variable("X display", "DISPLAY");
    if (platform.substr(0, 7) == "wayland")
        return variable("Wayland display", "WAYLAND_DISPLAY");
    std::string text = "Qt has no platform \"" + std::string(platform) + "\"";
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
    if (type == QtFatalMsg) {
        std::fputs(UnreachableDisplayMessage(PlatformsTried).c_str(), stderr);
        std::fflush(stderr);
        // Not abort(): this is no crash, and leaves no core dump.
        std::_Exit(1);
    }
    NotePlatform(context, text);
    Held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

const char NoDesktopMessage[] =
    "wordbench needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set.\n";

bool HasGraphicalDesktop(int argc, const char* const argv[])
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        if (IsSet(name))
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    return false;
}

std::string UnreachableDisplayMessage(const std::vector<std::string>& platformsTried)
{
    std::string line = "wordbench could not open its window: ";
    if (platformsTried.empty())
        line += "Qt could not connect to the display";
    for (std::size_t i = 0; i < platformsTried.size(); ++i) {
        if (i > 0)
            line += "; ";
        line += Described(platformsTried[i]);
    }
    return line + ".\n";
}

DisplayConnectionWatch::DisplayConnectionWatch()
{
    PreviousHandler = qInstallMessageHandler(HoldOrRefuse);
}

DisplayConnectionWatch::~DisplayConnectionWatch()
{
    qInstallMessageHandler(PreviousHandler);
    for (const HeldMessage& message : Held) {
        const QMessageLogContext context(message.File, message.Line, message.Function, message.Category);
        if (PreviousHandler != nullptr)
            PreviousHandler(message.Type, context, message.Text);
        else
            qt_message_output(message.Type, context, message.Text);
    }
    Held.clear();
}
