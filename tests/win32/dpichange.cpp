// dpichange TITLE DPI LEFT TOP RIGHT BOTTOM: does to the window titled TITLE
// what Windows does when the window is moved to a monitor of DPI: sends it
// WM_DPICHANGED with DPI and the suggested window rectangle, in screen
// pixels. Wine has a single DPI for all monitors and never sends it. Prints,
// for each button, "font <id> <before> <after>": its font's height (LOGFONT
// lfHeight) before and after the message, and "frame <width> <height>": what
// the window frame adds to the client area at DPI, for the window's styles.
// Exits with 1 when the window is not
// found or the message was not handled within 10 s.
#include "DpiChange.h"
#include "HelperWindow.h"

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    const HWND window = HelperWindow::Start(argc, argv, 6, "dpichange TITLE DPI LEFT TOP RIGHT BOTTOM");

    const HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              sizeof(DpiChange::Exchange), DpiChange::SectionName);
    auto* exchange = section != nullptr ? static_cast<DpiChange::Exchange*>(MapViewOfFile(
                                              section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(DpiChange::Exchange)))
                                        : nullptr;
    if (exchange == nullptr) {
        std::fputs("no shared memory\n", stderr);
        return 1;
    }
    *exchange = {};
    exchange->Window = window;
    exchange->Dpi = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
    exchange->Suggested = {std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10),
                           std::wcstol(argv[5], nullptr, 10), std::wcstol(argv[6], nullptr, 10)};

    // The hook DLL lies next to this program.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring hookPath(path);
    hookPath.erase(hookPath.find_last_of(L"\\/") + 1);
    hookPath += L"dpihook.dll";
    const HMODULE hookModule = LoadLibraryW(hookPath.c_str());
    const auto hook = hookModule != nullptr
        ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(hookModule, "DpiChangeHook")))
        : nullptr;
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    const HHOOK installed = hook != nullptr ? SetWindowsHookExW(WH_GETMESSAGE, hook, hookModule, thread) : nullptr;
    if (installed == nullptr) {
        std::fputs("cannot hook the window's thread\n", stderr);
        return 1;
    }
    PostMessageW(window, RegisterWindowMessageW(DpiChange::MessageName), 0, 0);
    for (int wait = 0; wait < 200 && InterlockedCompareExchange(&exchange->Done, 0, 0) == 0; ++wait)
        Sleep(50);
    UnhookWindowsHookEx(installed);
    if (exchange->Done == 0) {
        std::fputs("the window did not take the message\n", stderr);
        return 1;
    }
    // On Windows the window's frame has taken the new DPI by now; Wine keeps
    // the old one, so a test compares the window's size, not its client area.
    using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    const auto adjustForDpi = reinterpret_cast<AdjustForDpiFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame = {0, 0, 0, 0};
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, style, FALSE, exStyle, exchange->Dpi))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    std::printf("frame %ld %ld\n", frame.right - frame.left, frame.bottom - frame.top);
    for (int i = 0; i < exchange->ButtonCount; ++i)
        std::printf("font %d %ld %ld\n", exchange->ButtonId[i], exchange->FontBefore[i], exchange->FontAfter[i]);
    return 0;
}
