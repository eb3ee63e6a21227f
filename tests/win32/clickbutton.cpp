// clickbutton TITLE ID: posts BM_CLICK to the button with control id ID of the
// top-level window titled TITLE, as an automation tool or a macro recorder in
// another program does. It is posted, not sent, and reaches the button whether
// or not the window is enabled. Exits with 0 once posted, 1 if there is no such
// window or button.
#include "HelperWindow.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    const HWND window = HelperWindow::Start(argc, argv, 2, "clickbutton TITLE ID");
    const int id = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    const HWND button = GetDlgItem(window, id);
    if (button == nullptr) {
        std::fprintf(stderr, "no control %d in %ls\n", id, argv[1]);
        return 1;
    }
    if (!PostMessageW(button, BM_CLICK, 0, 0)) {
        std::fprintf(stderr, "BM_CLICK could not be posted: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
