#pragma once

#include <windows.h>

// What dpichange.exe hands its hook inside the program, and what the hook
// hands back, in a named shared memory section.
namespace DpiChange {

constexpr wchar_t SectionName[] = L"Local\\wordbench-dpichange";
constexpr wchar_t MessageName[] = L"wordbench-dpichange";
constexpr int MaxButtons = 8;

struct Exchange {
    // In: the window, the new DPI and the rectangle Windows would suggest.
    HWND Window;
    UINT Dpi;
    RECT Suggested;
    // Out: each button's control id and its font height (LOGFONT lfHeight)
    // before and after the message; Done once all of it is written.
    int ButtonCount;
    int ButtonId[MaxButtons];
    LONG FontBefore[MaxButtons];
    LONG FontAfter[MaxButtons];
    LONG Done;
};

} // namespace DpiChange
