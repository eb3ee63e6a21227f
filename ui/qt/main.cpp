#include "CommandLine.h"
#include "DisplayConnectionWatch.h"
#include "DisplayOptions.h"
#include "Form1.h"
#include "SessionBuses.h"
#include "StartChecks.h"
#include "X11Desktop.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("wordbench"));
    QCoreApplication::setApplicationVersion(QStringLiteral(WORDBENCH_VERSION));
    if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv))
        return *status;
    const DisplayOptions options = ReadDisplayOptions(argc, argv);
    if (!HasGraphicalDesktop(options)) {
        std::fputs(NoDesktopMessage, stderr);
        return 1;
    }
    if (const std::string refusal = UnusableScaleFactorMessage(); !refusal.empty()) {
        std::fputs(refusal.c_str(), stderr);
        return 1;
    }
    if (const std::string warning = KeepSilentBusesFromTheWindow(); !warning.empty())
        std::fputs(warning.c_str(), stderr);
    // The desktop entry's name: a Wayland desktop matches the window to the
    // entry, and so to its name and icon, by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(WORDBENCH_APP_ID));
    std::optional<DisplayConnectionWatch> watch(std::in_place, options);
    QApplication app(argc, argv);
    watch.reset();
    RefuseUnknownArguments(app);
    // Before the buttons are made, which starts Qt's screen-reader bridge.
    if (const std::string warning = KeepASilentDisplayAccessibilityBusFromTheWindow(
            X11AccessibilityBusAddress().toStdString());
        !warning.empty())
        std::fputs(warning.c_str(), stderr);
    Form1 window;
    EndWithDestroyedWindows(window);
    window.show();
    return app.exec();
}
