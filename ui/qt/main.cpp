/*
 * Shows the window and runs Qt's event loop, unless start-up yields only an exit status.
 */
#include "Form1.h"
#include "Start.h"

int main(int argc, char* argv[])
{
    const Start start = StartOrRefuse(argc, argv);
    if (start.Application == nullptr)
        return start.Status;
    Form1 window;
    window.show();
    return start.Application->exec();
}
