// The stopwatch on the real multimedia timer of the system's winmm.
#include "CStopWatch.h"
#include "MmTimer.h"
#include "MmTimerWin32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace MmTimer;

namespace {

std::wstring SystemDirectory()
{
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system, length);
}

// Whether module was loaded from the system directory.
bool IsFromSystemDirectory(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    if (GetModuleFileNameW(module, path, MAX_PATH) == 0)
        return false;
    const std::wstring system = SystemDirectory();
    return !system.empty() && _wcsnicmp(path, system.c_str(), system.size()) == 0 && path[system.size()] == L'\\';
}

// A loader standing in for LoadLibraryExW: it refuses the search flags with
// a chosen error, as an older loader does, records every call and passes the
// others on to the real loader.
struct LoaderCall {
    std::wstring Name;
    DWORD Flags;
};
std::vector<LoaderCall> LoaderCalls;
DWORD SearchFlagError = ERROR_SUCCESS;

HMODULE WINAPI LoaderWithoutSearchFlags(LPCWSTR name, HANDLE file, DWORD flags)
{
    LoaderCalls.push_back({name, flags});
    if ((flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
        SetLastError(SearchFlagError);
        return nullptr;
    }
    return LoadLibraryExW(name, file, flags);
}

class OlderLoader : public ::testing::Test {
protected:
    void SetUp() override { LoaderCalls.clear(); }
    void TearDown() override
    {
        if (Module != nullptr)
            FreeLibrary(Module);
    }
    HMODULE Module = nullptr;
};

} // namespace

TEST(MmTimerWin32, LoadsTheSystemTimer)
{
    ASSERT_TRUE(SystemTimerLoaded());
    // Loaded from the system directory, and by LoadLibraryEx only.
    const HMODULE winmm = GetModuleHandleW(L"winmm.dll");
    ASSERT_NE(winmm, nullptr);
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(winmm, path, MAX_PATH), 0u);
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(_wcsnicmp(path, system, length), 0);
}

// Windows 7 without its loader update: the flag is refused as an invalid
// parameter, and winmm is loaded by its full path in the system directory,
// never by its bare name, which the ordinary search would find next to the
// program first. Run next to a planted winmm.dll too (planted-dll.sh).
TEST_F(OlderLoader, FallsBackToTheFullPathInTheSystemDirectory)
{
    SearchFlagError = ERROR_INVALID_PARAMETER;
    Module = LoadSystemLibrary(L"winmm.dll", LoaderWithoutSearchFlags);
    ASSERT_NE(Module, nullptr);
    EXPECT_TRUE(IsFromSystemDirectory(Module));
    ASSERT_EQ(LoaderCalls.size(), 2u);
    EXPECT_EQ(LoaderCalls[0].Name, L"winmm.dll");
    EXPECT_EQ(LoaderCalls[0].Flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
    EXPECT_EQ(LoaderCalls[1].Name, SystemDirectory() + L"\\winmm.dll");
    EXPECT_EQ(LoaderCalls[1].Flags, static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH));
}

// Any other failure means the DLL is not in the system directory: nothing
// else is tried.
TEST_F(OlderLoader, TriesNothingElseWhenTheDllIsMissing)
{
    SearchFlagError = ERROR_MOD_NOT_FOUND;
    Module = LoadSystemLibrary(L"winmm.dll", LoaderWithoutSearchFlags);
    EXPECT_EQ(Module, nullptr);
    EXPECT_EQ(LoaderCalls.size(), 1u);
}

TEST(MmTimerWin32, ReportsDeviceCaps)
{
    TIMECAPS caps = {0, 0};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_GT(caps.wPeriodMin, 0u);
    EXPECT_GE(caps.wPeriodMax, caps.wPeriodMin);
}

TEST(MmTimerWin32, PeriodRequestsNest)
{
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

TEST(MmTimerWin32, StopWatchMeasuresASleep)
{
    CStopWatch watch;
    EXPECT_GT(watch.MinimumResolution(), 0);
    EXPECT_GE(watch.MaximumResolution(), watch.MinimumResolution());
    watch.Reset();
    Sleep(30);
    const std::int32_t elapsed = watch.Elapsed();
    EXPECT_GE(elapsed, 30);
    EXPECT_LT(elapsed, 1000); // a loaded machine may wake the thread late
}

TEST(MmTimerWin32, CounterStepsByOneMillisecondWhileRequested)
{
    CStopWatch watch; // holds the 1 ms request
    std::uint32_t last = timeGetTime();
    int singleSteps = 0;
    int steps = 0;
    const DWORD until = GetTickCount() + 100;
    while (GetTickCount() < until) {
        const std::uint32_t now = timeGetTime();
        if (now != last) {
            ++steps;
            if (now - last == 1)
                ++singleSteps;
            last = now;
        }
    }
    // A loaded machine may preempt the reader now and then.
    ASSERT_GT(steps, 10);
    EXPECT_GT(singleSteps * 2, steps);
}
