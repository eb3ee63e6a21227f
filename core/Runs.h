#pragma once

#include "Comparisons.h"

#include <cstdint>
#include <string>
#include <string_view>

// The runs behind the three buttons of Form1, free of any window toolkit. A run
// times one comparison with the stopwatch: its empty loop for the overhead,
// then each of its two routines in a loop of the same shape, and hands a
// three-line report to the front end.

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
// the user is then told what went wrong. A request made while a run is in
// progress, up to the dismissal of its box, is ignored: runs never nest.
void ExecuteRun(const Comparison& comparison, RunOutput& output);

// Whether a run is in progress, up to the dismissal of its box: a front end
// whose press acts only some time after it arrived (an animated click) asks
// this when the press arrives.
bool RunIsInProgress();

// The report line "<label><milliseconds> ms" followed by CR LF.
std::string ReportLine(std::string_view label, std::int32_t milliseconds);
