// winpost TITLE CONTROL_ID MESSAGE [WPARAM [LPARAM]]: posts the window message
// MESSAGE (a number) to the child with CONTROL_ID of the top-level window
// TITLE, or to that window itself when CONTROL_ID is 0, and returns without
// waiting for it to be handled, as another program's message arrives. Waits up
// to 10 s for the window; exits with 1 if it or the child is not found or the
// message cannot be posted.
#include "HelperWindow.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4 || argc > 6) {
        std::fputs("usage: winpost TITLE CONTROL_ID MESSAGE [WPARAM [LPARAM]]\n", stderr);
        return 2;
    }
    const HWND window = HelperWindow::WaitForWindow(argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "no window titled %ls\n", argv[1]);
        return 1;
    }
    const int controlId = static_cast<int>(std::wcstol(argv[2], nullptr, 0));
    const auto message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
    const auto wParam = static_cast<WPARAM>(argc > 4 ? std::wcstoull(argv[4], nullptr, 0) : 0);
    const auto lParam = static_cast<LPARAM>(argc > 5 ? std::wcstoll(argv[5], nullptr, 0) : 0);
    const HWND target = controlId == 0 ? window : GetDlgItem(window, controlId);
    if (target == nullptr) {
        std::fprintf(stderr, "no control %d in the window titled %ls\n", controlId, argv[1]);
        return 1;
    }
    if (!PostMessageW(target, message, wParam, lParam)) {
        std::fprintf(stderr, "PostMessage failed: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
