/*
 * Answers each DPI question with the per-DPI user32 function where the system has it, and
 * otherwise with an older call. The function pointers are looked up on first use and kept in one
 * shared table, where a null pointer means that the function was not found. ForWindow falls back
 * to ForSystem, which falls back to the screen's device context and last to DefaultDpi.
 */
#include "Dpi.h"

#include "Win32Lookup.h"

#include <cstdlib>

namespace Dpi {

namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

template <class Function>
Function Lookup(const char* name)
{
    // GetModuleHandleW adds no reference to the module, so there is nothing to free.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return nullptr;
    return LookUpFunction<Function>(user32, name);
}

// Looked up once; user32 is loaded for as long as the program runs.
struct User32Dpi {
    GetDpiForWindowFunction GetDpiForWindow = Lookup<GetDpiForWindowFunction>("GetDpiForWindow");
    GetDpiForSystemFunction GetDpiForSystem = Lookup<GetDpiForSystemFunction>("GetDpiForSystem");
    AdjustWindowRectExForDpiFunction AdjustWindowRectExForDpi =
        Lookup<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    SystemParametersInfoForDpiFunction SystemParametersInfoForDpi =
        Lookup<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
};

const User32Dpi& Functions()
{
    static const User32Dpi functions;
    return functions;
}

UINT ScreenDpi()
{
    const HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return DefaultDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DefaultDpi;
}

} // namespace

UINT ForWindow(HWND window)
{
    if (Functions().GetDpiForWindow != nullptr) {
        const UINT dpi = Functions().GetDpiForWindow(window);
        // GetDpiForWindow returns 0 for an invalid window handle; the system DPI then stands in.
        if (dpi != 0)
            return dpi;
    }
    return ForSystem();
}

UINT ForSystem()
{
    if (Functions().GetDpiForSystem != nullptr)
        return Functions().GetDpiForSystem();
    return ScreenDpi();
}

void AdjustWindowRect(RECT& clientRect, DWORD style, DWORD exStyle, UINT dpi)
{
    // A failed call falls through to the older function as well. FALSE says that the window has no
    // menu bar, so no height is added for one.
    if (Functions().AdjustWindowRectExForDpi != nullptr
        && Functions().AdjustWindowRectExForDpi(&clientRect, style, FALSE, exStyle, dpi))
        return;
    // Without per-monitor DPI the frame has the system DPI's size, which is
    // then the only DPI there is.
    AdjustWindowRectEx(&clientRect, style, FALSE, exStyle);
}

HFONT CreateMessageFont(UINT dpi)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (Functions().SystemParametersInfoForDpi != nullptr
        && Functions().SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }
    // Older systems report the font at the system DPI; scale it to ours.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    const UINT systemDpi = ForSystem();
    // MulDiv rounds to the nearest integer and keeps the sign, which lfHeight needs as a negative
    // value means character height: -12 at 96 DPI becomes -18 at 144. A zero divisor would make
    // MulDiv return -1.
    if (systemDpi != dpi && systemDpi != 0)
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                                static_cast<int>(systemDpi));
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

} // namespace Dpi
