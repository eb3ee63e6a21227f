#include "Desktop.h"
#include "Form1.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    if (!HasGraphicalDesktop(argc, argv)) {
        std::fputs(NoDesktopMessage, stderr);
        return 1;
    }
    // The desktop entry's name: a Wayland desktop matches the window to the
    // entry, and so to its name and icon, by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(WORDBENCH_APP_ID));
    std::optional<DisplayConnectionWatch> watch(std::in_place);
    QApplication app(argc, argv);
    watch.reset();
    Form1 window;
    window.show();
    return app.exec();
}
