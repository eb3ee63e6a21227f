#include "Runs.h"

#include "CStopWatch.h"

#include <memory>

namespace {

// Steps of a run up to its output: the clipboard and the Results box. Returns
// false if the clipboard refused the report; the stopwatch and the report end
// here either way.
bool RunComparison(const RunDescription& run, RunOutput& output)
{
    auto Current = std::make_unique<CStopWatch>();
    Current->Reset();
    run.EmptyLoop();
    const std::int32_t Overhead = Current->Elapsed();
    std::string Report = ReportLine("Loop overhead: ", Overhead);

    const RunOperands Operands = run.Operands;
    Current->Reset();
    run.First.Loop(Operands);
    std::int32_t Reading = Current->Elapsed();
    Report += ReportLine(run.First.Label, static_cast<std::int32_t>(
        static_cast<std::uint32_t>(Reading) - static_cast<std::uint32_t>(Overhead)));

    // The new stopwatch is complete, with its own 1 ms request, before the old
    // one is released: the request never lapses between measurements.
    Current = std::make_unique<CStopWatch>();
    Current->Reset();
    run.Second.Loop(Operands);
    Reading = Current->Elapsed();
    Report += ReportLine(run.Second.Label, static_cast<std::int32_t>(
        static_cast<std::uint32_t>(Reading) - static_cast<std::uint32_t>(Overhead)));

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

void ExecuteRun(const RunDescription& run, RunOutput& output)
{
    if (!RunComparison(run, output))
        output.ShowClipboardFailure();
}
