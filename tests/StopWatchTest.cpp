/*
 * Checks CStopWatch against a fake timer whose readings are scripted and whose calls are logged.
 * Construction queries the caps, requests a 1 ms period and resets the watch, so it consumes
 * readings too: a script set before construction must begin with those for that reset. A reset
 * reads a first value, reads on until the counter changes, and takes one more reading as the
 * start. Elapsed then costs one reading.
 */
#include "CStopWatch.h"
#include "FakeTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using FakeTimer::Call;

class StopWatch : public ::testing::Test {
protected:
    void SetUp() override { FakeTimer::Reset(); }

    static std::vector<Call> Calls()
    {
        std::vector<Call> calls;
        for (const auto& e : FakeTimer::Log())
            calls.push_back(e.What);
        return calls;
    }
};

TEST_F(StopWatch, CreationQueriesCapsRequests1msThenResets)
{
    CStopWatch watch;
    // The caps, the request, then the counter readings of Reset, however
    // many it takes.
    const auto& log = FakeTimer::Log();
    // At least one counter reading must follow the caps and the request, and the check is fatal
    // because the log is indexed below.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].What, Call::GetDevCaps);
    EXPECT_EQ(log[0].Value, 8u);
    EXPECT_EQ(log[1].What, Call::BeginPeriod);
    EXPECT_EQ(log[1].Value, 1u);
    for (std::size_t i = 2; i < log.size(); ++i)
        EXPECT_EQ(log[i].What, Call::GetTime);
    EXPECT_EQ(watch.MinimumResolution(), 1);
    EXPECT_EQ(watch.MaximumResolution(), 1000000);
}

TEST_F(StopWatch, ResetStartsAtTheThirdReadingAfterTheTickEdge)
{
    // Created before the script is set, so that the reset during construction uses none of the
    // readings meant for the explicit one.
    CStopWatch watch;
    // t0 = 100, the wait sees 100 twice and then 101, the fresh reading is 102.
    FakeTimer::Script({100, 100, 100, 101, 102, 102, 103});
    watch.Reset();
    EXPECT_EQ(watch.Elapsed(), 0) << "start must be the reading after the edge";
    EXPECT_EQ(watch.Elapsed(), 1);
}

TEST_F(StopWatch, ElapsedIsZeroUntilTheCounterAdvances)
{
    // Construction takes 7, the edge at 8 and the start at 9; the four calls then read 9, 9, 9 and
    // 10.
    FakeTimer::Script({7, 8, 9, 9, 9, 9, 10});
    CStopWatch watch;
    EXPECT_EQ(watch.Elapsed(), 0);
    EXPECT_EQ(watch.Elapsed(), 0);
    EXPECT_EQ(watch.Elapsed(), 0);
    EXPECT_EQ(watch.Elapsed(), 1);
}

TEST_F(StopWatch, ElapsedIsOneCounterReadAndChangesNothing)
{
    // The start is the second 1, after the edge from 0 to 1, so both readings of 5 give 5 - 1 = 4.
    FakeTimer::Script({0, 1, 1, 5, 5});
    CStopWatch watch;
    const std::size_t before = FakeTimer::Log().size();
    EXPECT_EQ(watch.Elapsed(), 4);
    EXPECT_EQ(FakeTimer::Log().size(), before + 1);
    EXPECT_EQ(watch.Elapsed(), 4);
}

TEST_F(StopWatch, ElapsedSurvivesTheCounterWrapping)
{
    // Start 6 ms before the wrap, read 5 after it: 11 ms.
    FakeTimer::Script({0xFFFFFFF9u, 0xFFFFFFFAu, 0xFFFFFFFAu, 5});
    CStopWatch watch;
    // Modulo 2^32, 5 - 0xFFFFFFFA is 11.
    EXPECT_EQ(watch.Elapsed(), 11);
}

TEST_F(StopWatch, UntouchedCapsGiveZeroResolutions)
{
    // Has to precede construction, which is when the caps are read.
    FakeTimer::SetCaps(false);
    CStopWatch watch;
    EXPECT_EQ(watch.MinimumResolution(), 0);
    EXPECT_EQ(watch.MaximumResolution(), 0);
}

TEST_F(StopWatch, KeepsTheReportedResolutions)
{
    FakeTimer::SetCaps(true, 2, 4000);
    CStopWatch watch;
    EXPECT_EQ(watch.MinimumResolution(), 2);
    EXPECT_EQ(watch.MaximumResolution(), 4000);
    // The request is 1 ms whatever the minimum.
    EXPECT_EQ(FakeTimer::Log()[1].Value, 1u);
}

TEST_F(StopWatch, EachInstanceMakesOneRequestAndTwoNest)
{
    {
        CStopWatch first;
        EXPECT_EQ(FakeTimer::OpenRequests(), 1);
        {
            CStopWatch second;
            EXPECT_EQ(FakeTimer::OpenRequests(), 2);
            second.Reset();
        }
        // Leaving the inner scope withdraws only the request of the second watch.
        EXPECT_EQ(FakeTimer::OpenRequests(), 1) << "the first request must stay in force";
        first.Reset();
    }
    EXPECT_EQ(FakeTimer::OpenRequests(), 0);
    int begins = 0;
    int ends = 0;
    for (const auto& e : FakeTimer::Log()) {
        if (e.What == Call::BeginPeriod) {
            ++begins;
            EXPECT_EQ(e.Value, 1u);
        }
        if (e.What == Call::EndPeriod) {
            ++ends;
            EXPECT_EQ(e.Value, 1u);
        }
    }
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
}

} // namespace
