// Runs in a process of its own: the power-of-two table must not have been
// filled by anything before the first run.
#include "FakeTimer.h"
#include "RecordingOutput.h"
#include "Runs.h"
#include "PowerTableState.h"
#include "WordOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using FakeTimer::Call;

// One run with the table's state taken at every timer call.
const std::vector<FakeTimer::Event>& RunWatchingTheTable()
{
    FakeTimer::Reset();
    FakeTimer::SetProbe([] { return WordOps::IsPowerTableReady(); });
    RecordingOutput output;
    ExecuteRun(Comparisons::PowersOfTwo, output);
    return FakeTimer::Log();
}

TEST(TableFill, FallsInsideTheFirstRunsLookupLoopOnly)
{
    ASSERT_FALSE(WordOps::IsPowerTableReady());
    const auto& log = RunWatchingTheTable();

    // The lookup loop is the run's last: it lies between the last counter
    // reading of the run and the one before. The table is filled there, and
    // not before: not by the power loop nor by the second stopwatch, which is
    // created and reset after that loop.
    const auto isReading = [](const FakeTimer::Event& e) { return e.What == Call::GetTime; };
    const auto lastReading = std::find_if(log.rbegin(), log.rend(), isReading);
    ASSERT_NE(lastReading, log.rend());
    EXPECT_TRUE(lastReading->Probe) << "table not filled by the lookup loop";
    const auto beforeLookupLoop = std::find_if(std::next(lastReading), log.rend(), isReading);
    ASSERT_NE(beforeLookupLoop, log.rend());
    for (auto e = beforeLookupLoop; e != log.rend(); ++e)
        EXPECT_FALSE(e->Probe) << "table filled before the lookup loop, at call "
                               << std::distance(e, log.rend()) - 1;
    // The second stopwatch's request comes after the power loop: seen unfilled
    // from there on, the table was not filled by that loop either.
    const auto secondRequest = std::find_if(log.rbegin(), log.rend(),
                                            [](const FakeTimer::Event& e) { return e.What == Call::BeginPeriod; });
    ASSERT_NE(secondRequest, log.rend());
    EXPECT_GT(std::distance(log.rbegin(), secondRequest), std::distance(log.rbegin(), beforeLookupLoop))
        << "no counter reading between the second stopwatch's creation and the lookup loop";

    // A second run finds the table filled from its first timer call on.
    for (const auto& e : RunWatchingTheTable())
        EXPECT_TRUE(e.Probe);
}

} // namespace
