// The Linux timer layer against what the stopwatch relies on from winmm.
#include "CStopWatch.h"
#include "MmTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace MmTimer;

TEST(MmTimerLinux, ReportsDeviceCapsLikeWindows)
{
    TIMECAPS caps{0, 0};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(caps.wPeriodMax, 1000000u);
    EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOCANDO);
    EXPECT_EQ(timeGetDevCaps(&caps, 4), TIMERR_NOCANDO);
}

TEST(MmTimerLinux, PeriodRequestsNestAndMustBeMatched)
{
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO) << "no request to withdraw";
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(2), TIMERR_NOCANDO) << "a 2 ms request was never made";
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}

TEST(MmTimerLinux, CounterAdvancesInMillisecondSteps)
{
    // A busy reader sees the counter step by exactly one millisecond, over
    // and over. It reads until it has seen eleven such steps: on a loaded
    // machine, preempted, it sees fewer in a given time, hence the generous
    // deadline.
    std::uint32_t last = timeGetTime();
    int steps = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (steps <= 10 && std::chrono::steady_clock::now() < until) {
        const std::uint32_t now = timeGetTime();
        if (now != last) {
            // A loaded machine may preempt the reader for longer; then the
            // step is larger but never negative.
            EXPECT_LT(now - last, 1000u);
            if (now - last == 1)
                ++steps;
            last = now;
        }
    }
    EXPECT_GT(steps, 10);
}

TEST(MmTimerLinux, StopWatchMeasuresRealTime)
{
    CStopWatch watch;
    EXPECT_EQ(watch.MinimumResolution(), 1);
    EXPECT_EQ(watch.MaximumResolution(), 1000000);
    watch.Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int32_t elapsed = watch.Elapsed();
    EXPECT_GE(elapsed, 30);
    EXPECT_LT(elapsed, 1000);
}
