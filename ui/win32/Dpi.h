#pragma once

#include <windows.h>

// Per-monitor DPI support with fallbacks: the newer user32 functions are looked
// up at run time, so the program still starts on systems that lack them.
namespace Dpi {

constexpr UINT DefaultDpi = 96;

// The DPI of the monitor the window is on (or the system DPI on systems
// without per-monitor DPI).
UINT ForWindow(HWND window);

// The DPI that new windows get on the primary monitor.
UINT ForSystem();

// Grows clientRect to the window rectangle for the given styles at dpi.
void AdjustWindowRect(RECT& clientRect, DWORD style, DWORD exStyle, UINT dpi);

// The system's message font at dpi; the caller owns the font. nullptr when the
// system cannot say which font that is: controls given nullptr use the
// system font, and there is nothing to delete.
HFONT CreateMessageFont(UINT dpi);

} // namespace Dpi
