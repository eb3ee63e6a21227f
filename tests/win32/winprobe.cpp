// winprobe TITLE: describes, from outside, the top-level window with the given
// title and its child windows, one "key value..." line each:
//   window <x> <y> <width> <height>       the window rectangle, screen pixels
//   client <x> <y> <width> <height>       the client area: screen origin, size
//   dpi <dpi>                             the window's DPI, 0 if unknown
//   enabled <0|1>                         whether the window takes input
//   focus <id>                            control id of the focused child, 0 if none
//   foreground <0|1>                      whether it is the foreground window, which the keys go to
//   child <id> <x> <y> <width> <height> <style> <class> <text>
//                                         position in client coordinates, style in hex
// Waits up to 10 s for the window; exits with 1 if it never appears.
#include "HelperWindow.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; *text != L'\0'; ++text) {
        if (*text == L'\r')
            narrow += "\\r";
        else if (*text == L'\n')
            narrow += "\\n";
        else if (*text < 0x80)
            narrow += static_cast<char>(*text);
        else
            narrow += '?';
    }
    return narrow;
}

BOOL CALLBACK DescribeChild(HWND child, LPARAM parentParam)
{
    const HWND parent = reinterpret_cast<HWND>(parentParam);
    if (GetParent(child) != parent)
        return TRUE;
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    wchar_t text[1024] = {};
    GetWindowTextW(child, text, 1024);
    std::printf("child %d %ld %ld %ld %ld %08lx %s %s\n", GetDlgCtrlID(child), rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top,
                static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)), Narrow(className).c_str(),
                Narrow(text).c_str());
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const HWND window = HelperWindow::Start(argc, argv, 1, "winprobe TITLE");
    RECT frame = {};
    GetWindowRect(window, &frame);
    std::printf("window %ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    RECT client = {};
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);

    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    std::printf("dpi %u\n", getDpiForWindow != nullptr ? getDpiForWindow(window) : 0u);

    std::printf("enabled %d\n", IsWindowEnabled(window) ? 1 : 0);

    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    const bool known = GetGUIThreadInfo(threadId, &thread) && thread.hwndFocus != nullptr;
    std::printf("focus %d\n", known ? GetDlgCtrlID(thread.hwndFocus) : 0);
    std::printf("foreground %d\n", GetForegroundWindow() == window ? 1 : 0);

    EnumChildWindows(window, DescribeChild, reinterpret_cast<LPARAM>(window));
    return 0;
}
