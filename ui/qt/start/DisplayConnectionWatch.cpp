#include "DisplayConnectionWatch.h"

#include "StartMessages.h"

#include <QMessageLogContext>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A message of Qt's held back while the watch is on.
struct HeldMessage {
    QtMsgType Type;
    const char* File;
    int Line;
    const char* Function;
    const char* Category;
    QString Text;
};

} // namespace

struct DisplayConnectionWatch::State {
    DisplayOptions Watched;
    QtMessageHandler PreviousHandler = nullptr;
    std::vector<HeldMessage> Held;
    std::vector<std::string> PlatformsTried;

    // The standard error as it was, and the file that stands in for it while
    // the watch is on: libxcb writes the X server's reason for refusing a
    // connection straight to the standard error, and it is told in the one
    // line instead.
    int SavedStandardError = -1;
    std::FILE* StandInError = nullptr;

    // Ends the program when the display has not answered in time.
    std::mutex WatchdogMutex;
    std::condition_variable WatchdogWake;
    bool ConnectionDone = false;
    std::thread Watchdog;
};

namespace {

// The watch Qt's message handler reports to; Qt's handler is a plain function.
DisplayConnectionWatch::State* Active = nullptr;

void TellAndExit(const std::string& line)
{
    const int out = Active != nullptr && Active->SavedStandardError >= 0 ? Active->SavedStandardError : STDERR_FILENO;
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
std::string StandInText(std::FILE* standIn)
{
    std::string text;
    if (standIn == nullptr)
        return text;
    std::fflush(stderr);
    std::rewind(standIn);
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, standIn)) > 0)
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
void NotePlatform(std::vector<std::string>& tried, const QMessageLogContext& context, const QString& text)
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
    if (std::find(tried.begin(), tried.end(), name) == tried.end())
        tried.push_back(name);
}

void HoldOrRefuse(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    DisplayConnectionWatch::State& state = *Active;
    if (type == QtFatalMsg)
        TellAndExit(UnreachableDisplayMessage(state.PlatformsTried, state.Watched,
                                              XcbRefusal(StandInText(state.StandInError))));
    NotePlatform(state.PlatformsTried, context, text);
    state.Held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

DisplayConnectionWatch::DisplayConnectionWatch(const DisplayOptions& options) : Watching(std::make_unique<State>())
{
    State& state = *Watching;
    state.Watched = options;
    Active = &state;
    state.PreviousHandler = qInstallMessageHandler(HoldOrRefuse);
    std::fflush(stderr);
    state.SavedStandardError = ::dup(STDERR_FILENO);
    state.StandInError = std::tmpfile();
    if (state.SavedStandardError < 0 || state.StandInError == nullptr
        || ::dup2(::fileno(state.StandInError), STDERR_FILENO) < 0) {
        // Nothing is held back then; the line is still told.
        if (state.StandInError != nullptr)
            std::fclose(state.StandInError);
        state.StandInError = nullptr;
    }
    state.Watchdog = std::thread([&state] {
        std::unique_lock lock(state.WatchdogMutex);
        if (!state.WatchdogWake.wait_for(lock, std::chrono::seconds(DisplayAnswerSeconds),
                                         [&state] { return state.ConnectionDone; }))
            TellAndExit(SilentDisplayMessage(state.Watched));
    });
}

DisplayConnectionWatch::~DisplayConnectionWatch()
{
    State& state = *Watching;
    {
        const std::lock_guard lock(state.WatchdogMutex);
        state.ConnectionDone = true;
    }
    state.WatchdogWake.notify_all();
    state.Watchdog.join();
    qInstallMessageHandler(state.PreviousHandler);
    if (state.StandInError != nullptr) {
        const std::string written = StandInText(state.StandInError);
        ::dup2(state.SavedStandardError, STDERR_FILENO);
        std::fclose(state.StandInError);
        state.StandInError = nullptr;
        std::fwrite(written.data(), 1, written.size(), stderr);
        std::fflush(stderr);
    }
    if (state.SavedStandardError >= 0)
        ::close(state.SavedStandardError);
    state.SavedStandardError = -1;
    Active = nullptr;
    for (const HeldMessage& message : state.Held) {
        const QMessageLogContext context(message.File, message.Line, message.Function, message.Category);
        if (state.PreviousHandler != nullptr)
            state.PreviousHandler(message.Type, context, message.Text);
        else
            qt_message_output(message.Type, context, message.Text);
    }
}
