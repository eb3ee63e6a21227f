/*
 * Drives ExecuteRun with a fake timer and an output that records each step, then checks the report
 * text, the order of the timer period requests and what a request made during an open box does.
 * The fake timer keeps its script and its call log outside the tests, so the fixtures reset it
 * before each one. Tests that care about figures script the counter readings first and then start
 * the run that consumes them. The recorder also notes how many period requests are open at each
 * step, which ties what the user sees to the lifetime of the stopwatches.
 */
#include "FakeTimer.h"
#include "RecordingOutput.h"
#include "Runs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Step = RecordingOutput::Step;

// One scripted run and the full text it must produce. Start is the counter value the readings
// begin from, and it must leave no trace in the report.
struct ReportCase {
    const char* Name;
    const Comparison* Run;
    std::uint32_t Start;
    // Loop times in milliseconds as measured, with the overhead still included in First and
    // Second. The report takes it off both: 3, 25 and 10 give 25 - 3 = 22 and 10 - 3 = 7.
    std::int32_t Overhead, First, Second;
    const char* Expected;
};

class RunReport : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override { FakeTimer::Reset(); }
};

TEST_P(RunReport, IsTheExactThreeLineText)
{
    const ReportCase c = GetParam();
    FakeTimer::Script(FakeTimer::RunReadings(c.Start, c.Overhead, c.First, c.Second));
    RecordingOutput output;
    ExecuteRun(*c.Run, output);

    // This check is fatal because the lines below index both entries.
    ASSERT_EQ(output.Entries.size(), 2u);
    EXPECT_EQ(output.Entries[0].What, Step::PutOnClipboard);
    EXPECT_EQ(output.Entries[0].Text, c.Expected);
    EXPECT_EQ(output.Entries[1].What, Step::ShowResults);
    EXPECT_EQ(output.Entries[1].Text, c.Expected) << "the box shows what the clipboard got";
}

// Name becomes part of the test's name, so it must be unique here and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllRuns, RunReport, ::testing::Values(
    ReportCase{"PowersOfTwo", &Comparisons::PowersOfTwo, 5000, 3, 25, 10,
               "Loop overhead: 3 ms\r\nUsing 2^Bit: 22 ms\r\nUsing Lookup: 7 ms\r\n"},
    ReportCase{"SignTest1", &Comparisons::SignTest1, 5000, 2, 4, 3,
               "Loop overhead: 2 ms\r\nSign test: 2 ms\r\nRaw math: 1 ms\r\n"},
    ReportCase{"SignTest2", &Comparisons::SignTest2, 5000, 1, 1, 12,
               "Loop overhead: 1 ms\r\nSign test: 0 ms\r\nRaw math: 11 ms\r\n"},
    // A routine faster than the empty loop gives a negative figure.
    ReportCase{"Negative", &Comparisons::SignTest1, 5000, 4, 1, 4,
               "Loop overhead: 4 ms\r\nSign test: -3 ms\r\nRaw math: 0 ms\r\n"},
    ReportCase{"ZeroOverhead", &Comparisons::SignTest2, 5000, 0, 7, 0,
               "Loop overhead: 0 ms\r\nSign test: 7 ms\r\nRaw math: 0 ms\r\n"},
    ReportCase{"LargeFigures", &Comparisons::PowersOfTwo, 5000, 12, 123456, 1000012,
               "Loop overhead: 12 ms\r\nUsing 2^Bit: 123444 ms\r\nUsing Lookup: 1000000 ms\r\n"},
    // The counter wraps in the middle of the run.
    ReportCase{"CounterWraps", &Comparisons::PowersOfTwo, 0xFFFFFFF0u, 2, 9, 30,
               "Loop overhead: 2 ms\r\nUsing 2^Bit: 7 ms\r\nUsing Lookup: 28 ms\r\n"}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

class RunProtocol : public ::testing::Test {
protected:
    void SetUp() override { FakeTimer::Reset(); }
};

TEST_F(RunProtocol, OneMillisecondRequestNeverLapsesAndEndsWithTheRun)
{
    RecordingOutput output;
    ExecuteRun(Comparisons::PowersOfTwo, output);

    // From S1's request to S2's release, at least one request is always open.
    int open = 0;
    int begins = 0;
    bool lapsed = false;
    std::vector<FakeTimer::Call> periodCalls;
    for (const auto& e : FakeTimer::Log()) {
        if (e.What == FakeTimer::Call::BeginPeriod) {
            ++open;
            ++begins;
            periodCalls.push_back(e.What);
        } else if (e.What == FakeTimer::Call::EndPeriod) {
            --open;
            periodCalls.push_back(e.What);
            // Reaching zero is a lapse only while the second request is still to come. The order
            // begin, begin, end, end reaches zero with begins at 2 and passes; begin, end, begin,
            // end reaches it with begins at 1 and fails.
            if (open == 0 && begins < 2)
                lapsed = true;
        }
    }
    EXPECT_FALSE(lapsed) << "S1 was released before S2 existed";
    using C = FakeTimer::Call;
    // The exact sequence also rules out a further begin and end after the first two pairs, which
    // the lapse flag would let through.
    EXPECT_EQ(periodCalls, (std::vector<C>{C::BeginPeriod, C::BeginPeriod, C::EndPeriod, C::EndPeriod}));

    // The second stopwatch is alive while the report is output and shown.
    ASSERT_EQ(output.Entries.size(), 2u);
    // One request and not two: the first stopwatch is already gone when the report goes out.
    EXPECT_EQ(output.Entries[0].OpenRequests, 1);
    EXPECT_EQ(output.Entries[1].OpenRequests, 1);
    EXPECT_EQ(FakeTimer::OpenRequests(), 0) << "the run must release its stopwatch";
}

// The results box opens with one request still in force, but the failure box must find none, so
// the failed run has to give up its stopwatch before it tells the user.
TEST_F(RunProtocol, ClipboardFailureShowsNoResultsAndTellsTheUserAfterRelease)
{
    RecordingOutput output;
    output.ClipboardWorks = false;
    ExecuteRun(Comparisons::SignTest2, output);

    ASSERT_EQ(output.Entries.size(), 2u);
    EXPECT_EQ(output.Entries[0].What, Step::PutOnClipboard);
    EXPECT_EQ(output.Entries[1].What, Step::ShowClipboardFailure);
    EXPECT_EQ(output.Entries[1].OpenRequests, 0) << "the stopwatch ends with the failed run";

    // The program goes on: the next run works as usual.
    output.Entries.clear();
    // The timer is not reset here, so the second run starts from whatever state the failed one
    // left behind.
    output.ClipboardWorks = true;
    ExecuteRun(Comparisons::SignTest2, output);
    ASSERT_EQ(output.Entries.size(), 2u);
    EXPECT_EQ(output.Entries[1].What, Step::ShowResults);
}

// Each run adds two entries, so the box texts are at 1 and 3. The first run gives 5 - 1 = 4 and 9
// - 1 = 8, the second 2 - 2 = 0 and 3 - 2 = 1; an overhead carried over from the first would
// change the second.
TEST_F(RunProtocol, TwoRunsGiveIndependentReports)
{
    RecordingOutput output;
    FakeTimer::Script(FakeTimer::RunReadings(100, 1, 5, 9));
    ExecuteRun(Comparisons::SignTest1, output);
    FakeTimer::Script(FakeTimer::RunReadings(900, 2, 2, 3));
    ExecuteRun(Comparisons::SignTest2, output);
    ASSERT_EQ(output.Entries.size(), 4u);
    EXPECT_EQ(output.Entries[1].Text, "Loop overhead: 1 ms\r\nSign test: 4 ms\r\nRaw math: 8 ms\r\n");
    EXPECT_EQ(output.Entries[3].Text, "Loop overhead: 2 ms\r\nSign test: 0 ms\r\nRaw math: 1 ms\r\n");
}

// A press that reaches a button while a run's box is open (from a screen
// reader, or another program's message) starts no run inside it, whichever box
// it is; once the box is dismissed the next press runs as usual.
class NoNestedRun : public RunProtocol, public ::testing::WithParamInterface<bool> {};

TEST_P(NoNestedRun, WhileTheBoxIsOpen)
{
    const bool clipboardWorks = GetParam();
    RecordingOutput output;
    output.ClipboardWorks = clipboardWorks;
    // A separate recorder keeps output of the inner request apart from the two entries of the
    // outer run.
    RecordingOutput nested;
    std::size_t timerCallsOfTheIgnoredRequest = 0;
    output.WhileBoxOpen = [&] {
        // The log already holds the outer run's calls, so only its growth across the inner request
        // counts.
        const std::size_t before = FakeTimer::Log().size();
        ExecuteRun(Comparisons::SignTest1, nested);
        timerCallsOfTheIgnoredRequest = FakeTimer::Log().size() - before;
    };
    ExecuteRun(Comparisons::PowersOfTwo, output);

    EXPECT_TRUE(nested.Entries.empty()) << "a second run started inside the first";
    ASSERT_EQ(output.Entries.size(), 2u);
    EXPECT_EQ(output.Entries[1].What, clipboardWorks ? Step::ShowResults : Step::ShowClipboardFailure);
    EXPECT_EQ(timerCallsOfTheIgnoredRequest, 0u) << "the ignored request touched the timer";

    output.WhileBoxOpen = nullptr;
    // The recorder was still empty after the ignored request, so two entries now can only come
    // from this run.
    ExecuteRun(Comparisons::SignTest1, nested);
    ASSERT_EQ(nested.Entries.size(), 2u) << "the press after the box was dismissed did not run";
}

// The two boxes are reached on different paths, one with the stopwatch alive and one after its
// release, and the guard must hold on both.
INSTANTIATE_TEST_SUITE_P(EitherBox, NoNestedRun, ::testing::Values(true, false),
    [](const auto& testCase) { return testCase.param ? "ResultsBox" : "ClipboardFailureBox"; });

TEST(ReportLine, WritesPlainSignedDecimals)
{
    EXPECT_EQ(ReportLine("Sign test: ", 0), "Sign test: 0 ms\r\n");
    EXPECT_EQ(ReportLine("Sign test: ", -7), "Sign test: -7 ms\r\n");
    EXPECT_EQ(ReportLine("Raw math: ", 1234567), "Raw math: 1234567 ms\r\n");
    // The lowest value has no positive counterpart in 32 bits, so a conversion that negates first
    // would fail here.
    EXPECT_EQ(ReportLine("Raw math: ", INT32_MIN), "Raw math: -2147483648 ms\r\n");
}

} // namespace
