#include "Runs.h"

#include "CStopWatch.h"

#include <memory>

namespace {

// Set from a run's first step until the user has seen its Results box or been
// told of its clipboard failure. The boxes are modal, which stops the pointer
// and the keyboard, but a button can still be pressed another way while one is
// open: by a screen reader, or by a message from another program. Such a press
// must not start a run inside the one whose box is open.
bool RunInProgress = false;

class RunInProgressScope {
public:
    RunInProgressScope() { RunInProgress = true; }
    ~RunInProgressScope() { RunInProgress = false; }
    RunInProgressScope(const RunInProgressScope&) = delete;
    RunInProgressScope& operator=(const RunInProgressScope&) = delete;
};

// A reading less the overhead, in the 32-bit arithmetic of the millisecond
// counter: the difference is taken modulo 2^32, through unsigned values, since
// a signed subtraction that overflows would be undefined.
std::int32_t NetOfOverhead(std::int32_t reading, std::int32_t overhead)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reading) - static_cast<std::uint32_t>(overhead));
}

// Steps of a run up to its output: the clipboard and the Results box. Returns
// false if the clipboard refused the report; the stopwatch and the report end
// here either way.
bool RunComparison(const Comparison& comparison, RunOutput& output)
{
    auto Current = std::make_unique<CStopWatch>();
    Current->Reset();
    comparison.EmptyLoop();
    const std::int32_t Overhead = Current->Elapsed();
    std::string Report = ReportLine("Loop overhead: ", Overhead);

    const ByteOperands Operands = comparison.Operands;
    Current->Reset();
    comparison.First.Loop(Operands);
    std::int32_t Reading = Current->Elapsed();
    Report += ReportLine(comparison.First.Label, NetOfOverhead(Reading, Overhead));

    // The new stopwatch is complete, with its own 1 ms request, before the old
    // one is released: the request never lapses between measurements.
    Current = std::make_unique<CStopWatch>();
    Current->Reset();
    comparison.Second.Loop(Operands);
    Reading = Current->Elapsed();
    Report += ReportLine(comparison.Second.Label, NetOfOverhead(Reading, Overhead));

    if (!output.PutOnClipboard(Report))
        return false;
    output.ShowResults(Report);
    return true;
}

} // namespace

std::string ReportLine(std::string_view label, std::int32_t milliseconds)
{
    std::string line(label);
    line += std::to_string(milliseconds);
    line += " ms\r\n";
    return line;
}

bool RunIsInProgress()
{
    return RunInProgress;
}

void ExecuteRun(const Comparison& comparison, RunOutput& output)
{
    if (RunInProgress)
        return;
    const RunInProgressScope scope;
    if (!RunComparison(comparison, output))
        output.ShowClipboardFailure();
}
