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
    std::optional<DisplayConnectionWatch> watch(std::in_place);
    QApplication app(argc, argv);
    watch.reset();
    Form1 window;
    window.show();
    return app.exec();
}
