#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace MmTimer {

// Windows only: whether the multimedia timer of the system's winmm.dll could
// be loaded at start-up. Without it the four MmTimer functions do nothing and
// the counter stands still, so the program must not offer any run.
bool SystemTimerLoaded();

// LoadLibraryExW, or a stand-in for it.
using LoadLibraryFunction = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);

// Loads the DLL Name from the system directory and from nowhere else, through
// Load. Where the loader knows no LOAD_LIBRARY_SEARCH_SYSTEM32 (Windows 7
// without its loader update refuses it with ERROR_INVALID_PARAMETER), by the
// full path in the system directory. nullptr if the DLL is not there.
HMODULE LoadSystemLibrary(const wchar_t* Name, LoadLibraryFunction Load);

} // namespace MmTimer
