#include "Start.h"

#include "CommandLine.h"
#include "DisplayConnectionWatch.h"
#include "DisplayOptions.h"
#include "SessionBuses.h"
#include "StartChecks.h"
#include "X11Display.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace {

void Tell(const std::string& line)
{
    if (!line.empty())
        std::fputs(line.c_str(), stderr);
}

} // namespace

Start StartOrRefuse(int& argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("wordbench"));
    QCoreApplication::setApplicationVersion(QStringLiteral(WORDBENCH_VERSION));
    if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv))
        return {nullptr, *status};
    const DisplayOptions options = ReadDisplayOptions(argc, argv);
    if (!HasGraphicalDesktop(options)) {
        Tell(NoDesktopMessage);
        return {nullptr, 1};
    }
    if (const std::string refusal = UnusableScaleFactorMessage(); !refusal.empty()) {
        Tell(refusal);
        return {nullptr, 1};
    }
    Tell(KeepSilentBusesFromTheWindow());
    // The desktop entry's name: a Wayland desktop matches the window to the
    // entry, and so to its name and icon, by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(WORDBENCH_APP_ID));
    std::optional<DisplayConnectionWatch> watch(std::in_place, options);
    auto application = std::make_unique<QApplication>(argc, argv);
    watch.reset();
    RefuseUnknownArguments(*application);
    // Before the window's buttons are made, which starts Qt's screen-reader
    // bridge.
    Tell(KeepASilentDisplayAccessibilityBusFromTheWindow(X11AccessibilityBusAddress().toStdString()));
    EndWithDestroyedWindows();
    return {std::move(application), 0};
}
