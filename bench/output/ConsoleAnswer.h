#pragma once

#include "Renderer.h"

#include <cstdio>
#include <functional>

// The answer as a person reads it: first one line per comparison saying
// which routine is faster; then a table per comparison in nanoseconds per
// call, the machine code in a line per comparison, and the verdicts in full.
class ConsoleAnswer : public Renderer {
public:
    // loopTable, when given, writes the library's table of the loops after
    // the answer.
    ConsoleAnswer(std::FILE* out, std::function<void()> loopTable);

    bool Render(const RunModel& run) override;

private:
    std::FILE* Out;
    std::function<void()> LoopTable;
};
