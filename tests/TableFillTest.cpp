// Runs in a process of its own: the power-of-two table must not have been
// filled by anything before the first run.
#include "FakeTimer.h"
#include "RecordingOutput.h"
#include "Runs.h"
#include "WordOps.h"

#include <gtest/gtest.h>

namespace {

// Whether the table was ready at each counter reading of one run.
std::vector<bool> ReadinessAtReadings()
{
    std::vector<bool> ready;
    for (const auto& e : FakeTimer::Log())
        if (e.What == FakeTimer::Call::GetTime)
            ready.push_back(e.Probe);
    return ready;
}

TEST(TableFill, FallsInsideTheFirstRunsLookupLoopOnly)
{
    ASSERT_FALSE(WordOps::IsPowerTableReady());
    FakeTimer::Reset();
    FakeTimer::SetProbe([] { return WordOps::IsPowerTableReady(); });
    FakeTimer::Script(FakeTimer::RunReadings(1000, 5, 40, 30));
    RecordingOutput output;
    ExecuteRun(PowersOfTwoRun, output);

    // Readings: S1's creation and Reset (6), the overhead, Reset (3), the
    // first loop's end, S2's creation and Reset (6), the second loop's end.
    const std::vector<bool> ready = ReadinessAtReadings();
    ASSERT_EQ(ready.size(), 18u);
    for (std::size_t i = 0; i + 1 < ready.size(); ++i)
        EXPECT_FALSE(ready[i]) << "table filled before the lookup loop, reading " << i;
    EXPECT_TRUE(ready.back()) << "table not filled by the lookup loop";

    // A second run finds the table filled from its first reading on.
    FakeTimer::Reset();
    FakeTimer::SetProbe([] { return WordOps::IsPowerTableReady(); });
    ExecuteRun(PowersOfTwoRun, output);
    for (const bool r : ReadinessAtReadings())
        EXPECT_TRUE(r);
}

} // namespace
