// The stopwatch on the real multimedia timer of the system's winmm.
#include "CStopWatch.h"
#include "MmTimer.h"
#include "MmTimerWin32.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace MmTimer;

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
