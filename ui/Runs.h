#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The runs behind the three buttons of Form1, free of any window toolkit. A run
// times an empty loop for the overhead, then each of two routines in a loop of
// the same shape, and hands a three-line report to the front end.

// The two byte operands of the byte-assembly run. They are set after the
// overhead line is written and read on every call of the measured loops; the
// other runs pass their operands as constants and ignore these.
struct RunOperands {
    std::uint8_t Hi = 0;
    std::uint8_t Lo = 0;
};

// What distinguishes one run from another. The three loops of a run have the
// same shape, so subtracting the empty loop leaves the cost of the calls.
struct RunDescription {
    void (*EmptyLoop)();
    RunOperands Operands;
    std::string_view FirstLabel;
    void (*FirstLoop)(const RunOperands&);
    std::string_view SecondLabel;
    void (*SecondLoop)(const RunOperands&);
};

extern const RunDescription PowersOfTwoRun; // Command1
extern const RunDescription ByteAssemblyRun; // Command2
extern const RunDescription WordSwapRun; // Command3

// The front end's side of a run.
class RunOutput {
public:
    // Clears the clipboard and puts report on it as plain text; false if the
    // clipboard could not be cleared or set.
    virtual bool PutOnClipboard(const std::string& report) = 0;

    // Shows report in the modal "Results" box; returns once it is dismissed.
    virtual void ShowResults(const std::string& report) = 0;

    // Tells the user that the report could not be put on the clipboard.
    virtual void ShowClipboardFailure() = 0;

protected:
    ~RunOutput() = default;
};

// Runs one comparison to its end. When the clipboard refuses the report, no
// Results box is shown; the run's stopwatch and report are released first and
// the user is then told what went wrong.
void ExecuteRun(const RunDescription& run, RunOutput& output);

// The report line "<label><milliseconds> ms" followed by CR LF.
std::string ReportLine(std::string_view label, std::int32_t milliseconds);
