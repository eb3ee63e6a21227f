#include "Desktop.h"
#include "Form1.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (!HasGraphicalDesktop(argc, argv)) {
        std::fputs(NoDesktopMessage, stderr);
        return 1;
    }
    QApplication app(argc, argv);
    Form1 window;
    window.show();
    return app.exec();
}
