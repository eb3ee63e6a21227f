#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>

// What the helpers that look at the program from another process share.
namespace HelperWindow {

// Sizes and positions as the program sees them: a DPI-unaware reader may be
// shown scaled ones.
inline void SeePhysicalPixels()
{
    using SetProcessDpiAwarenessContextFunction = BOOL(WINAPI*)(HANDLE);
    const auto setAwareness = reinterpret_cast<SetProcessDpiAwarenessContextFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setAwareness == nullptr || !setAwareness(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))))
        SetProcessDPIAware(); // -4: DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
}

// The top-level window titled title, waited for up to 10 s; nullptr if it
// never shows.
inline HWND WaitForWindow(const wchar_t* title)
{
    HWND window = nullptr;
    for (int attempt = 0; attempt < 100 && window == nullptr; ++attempt) {
        window = FindWindowW(nullptr, title);
        if (window == nullptr)
            Sleep(100);
    }
    return window;
}

// A helper's start: its arguments counted (the title of the window first),
// then the window found. Ends the helper with 2 on wrong usage, with 1 when
// the window never shows.
inline HWND Start(int argc, wchar_t** argv, int argumentCount, const char* usage)
{
    if (argc != argumentCount + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        std::exit(2);
    }
    SeePhysicalPixels();
    const HWND window = WaitForWindow(argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "no window titled %ls\n", argv[1]);
        std::exit(1);
    }
    return window;
}

} // namespace HelperWindow
