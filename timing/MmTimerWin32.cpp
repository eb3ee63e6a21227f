// The multimedia timer on Windows: the four functions of the system's winmm.
//
// winmm.dll is not one of the KnownDLLs, so a static import would let a copy
// planted next to the program be loaded in its place. It is therefore loaded
// from the system directory only, and its functions are looked up once, before
// the program starts.
#include "MmTimer.h"
#include "MmTimerWin32.h"
#include "Win32Lookup.h"

#include <string>

namespace MmTimer {

namespace {

// winmm's signatures; our TIMECAPS has the system's layout.
using GetDevCapsFunction = MMRESULT(WINAPI*)(TIMECAPS*, UINT);
using PeriodFunction = MMRESULT(WINAPI*)(UINT);
using GetTimeFunction = DWORD(WINAPI*)();

static_assert(sizeof(UINT) == sizeof(std::uint32_t) && sizeof(DWORD) == sizeof(std::uint32_t));

// Stand-ins while winmm is missing, so that no call goes through a null
// pointer; the program refuses to run when they are in place.
MMRESULT WINAPI NoGetDevCaps(TIMECAPS*, UINT)
{
    return TIMERR_NOCANDO;
}

MMRESULT WINAPI NoPeriod(UINT)
{
    return TIMERR_NOCANDO;
}

DWORD WINAPI NoGetTime()
{
    return 0;
}

// Windows 11 may ignore the timer-resolution request of a process whose
// windows are hidden or minimised. The stopwatch needs its 1 ms steps
// whatever the window's state, so the process opts out of that throttling.
// Older systems have no such setting and no such throttling.
void KeepTimerResolutionHonoured()
{
    // From the Windows SDK, which older MinGW headers lack.
    struct PowerThrottlingState {
        ULONG Version;
        ULONG ControlMask;
        ULONG StateMask;
    };
    constexpr ULONG PowerThrottlingCurrentVersion = 1;
    constexpr ULONG PowerThrottlingIgnoreTimerResolution = 0x4;
    constexpr int ProcessPowerThrottlingClass = 4;
    using SetProcessInformationFunction = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr)
        return;
    const auto setProcessInformation =
        LookUpFunction<SetProcessInformationFunction>(kernel, "SetProcessInformation");
    if (setProcessInformation == nullptr)
        return;
    // Controlling the flag with its state bit clear means: never ignore.
    PowerThrottlingState state = {PowerThrottlingCurrentVersion, PowerThrottlingIgnoreTimerResolution, 0};
    setProcessInformation(GetCurrentProcess(), ProcessPowerThrottlingClass, &state, sizeof state);
}

struct SystemTimer {
    GetDevCapsFunction GetDevCaps = NoGetDevCaps;
    PeriodFunction BeginPeriod = NoPeriod;
    PeriodFunction EndPeriod = NoPeriod;
    GetTimeFunction GetTime = NoGetTime;
    bool Loaded = false;
};

SystemTimer LoadSystemTimer()
{
    SystemTimer timer;
    const HMODULE winmm = LoadSystemLibrary(L"winmm.dll", LoadLibraryExW);
    if (winmm == nullptr)
        return timer;
    const auto getDevCaps = LookUpFunction<GetDevCapsFunction>(winmm, "timeGetDevCaps");
    const auto beginPeriod = LookUpFunction<PeriodFunction>(winmm, "timeBeginPeriod");
    const auto endPeriod = LookUpFunction<PeriodFunction>(winmm, "timeEndPeriod");
    const auto getTime = LookUpFunction<GetTimeFunction>(winmm, "timeGetTime");
    if (getDevCaps == nullptr || beginPeriod == nullptr || endPeriod == nullptr || getTime == nullptr) {
        FreeLibrary(winmm);
        return timer;
    }
    // The library stays loaded for the life of the process.
    timer = {getDevCaps, beginPeriod, endPeriod, getTime, true};
    KeepTimerResolutionHonoured();
    return timer;
}

// Set up once, before wWinMain; read-only afterwards.
const SystemTimer Timer = LoadSystemTimer();

} // namespace

HMODULE LoadSystemLibrary(const wchar_t* Name, LoadLibraryFunction Load)
{
    const HMODULE module = Load(Name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // A loader without the search flags. A full path is loaded from there and
    // nowhere else; with the altered search path the DLL's own dependencies are
    // looked for in its directory first, the system directory, and not next
    // to the program.
    wchar_t directory[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::wstring path(directory, length);
    path += L'\\';
    path += Name;
    return Load(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool SystemTimerLoaded()
{
    return Timer.Loaded;
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, std::uint32_t size)
{
    return Timer.GetDevCaps(caps, size);
}

MMRESULT timeBeginPeriod(std::uint32_t periodMs)
{
    return Timer.BeginPeriod(periodMs);
}

MMRESULT timeEndPeriod(std::uint32_t periodMs)
{
    return Timer.EndPeriod(periodMs);
}

// One indirect call and nothing else: Elapsed is a single counter read.
std::uint32_t timeGetTime()
{
    return Timer.GetTime();
}

} // namespace MmTimer
