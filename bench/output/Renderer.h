#pragma once

#include "Defaults.h"
#include "Model.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class OutputFile;

// One output of a run, as Google Benchmark has one reporter per format: it
// reads the model of the run and nothing else. Main builds the model once
// and hands it to each renderer the command line asks for.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Writes the output of run; false, having said why on stderr, when it
    // could not.
    virtual bool Render(const RunModel& run) = 0;

    // The exit status that says what went wrong when Render could not.
    virtual int Failure() const { return ExitStatus::UnreadableInput; }
};

// --benchmark_format's.
enum class OutputFormat { Console, Json, Csv };

// The renderers of the run's output in format. loopTable, when given,
// writes the library's own table of the loops, for the console's answer to
// call after it (--wordbench_loop_table); a page is written into report
// when it is given.
std::vector<std::unique_ptr<Renderer>> RenderersFor(OutputFormat format, std::function<void()> loopTable,
                                                    OutputFile* report);
