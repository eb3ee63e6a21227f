// A winmm.dll of the wrong kind: dropped next to a program, it must never be
// the one that program loads. Its counter stands still, so a stopwatch over it
// would measure nothing.
// Without the multimedia declarations, which would clash with these.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>


extern "C" {

__declspec(dllexport) UINT WINAPI timeGetDevCaps(void*, UINT)
{
    return 97;
}

__declspec(dllexport) UINT WINAPI timeBeginPeriod(UINT)
{
    return 97;
}

__declspec(dllexport) UINT WINAPI timeEndPeriod(UINT)
{
    return 97;
}

__declspec(dllexport) DWORD WINAPI timeGetTime()
{
    return 42;
}

} // extern "C"
