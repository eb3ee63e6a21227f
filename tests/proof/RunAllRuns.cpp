// Runs each comparison of the table once, exactly as the window does, with a
// front end that only prints the reports. Run under callgrind, it shows that
// every timed call and every empty iteration really happens.
//
// With --list it runs nothing and prints the table instead, a line for each
// comparison: its id, the function of its empty loop and its two routines,
// separated by tabs, so that the proof checks every comparison there is.
#include "Runs.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class PrintingOutput final : public RunOutput {
public:
    bool PutOnClipboard(const std::string&) override { return true; }
    void ShowResults(const std::string& report) override { std::fputs(report.c_str(), stdout); }
    void ShowClipboardFailure() override {}
};

void PrintTable()
{
    for (const Comparison* comparison : Comparisons::All) {
        const std::string line = std::string(comparison->Id) + '\t' + std::string(comparison->EmptyLoopName) + '\t'
                                 + std::string(comparison->First.Routine) + '\t'
                                 + std::string(comparison->Second.Routine) + '\n';
        std::fputs(line.c_str(), stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        PrintTable();
        return 0;
    }
    PrintingOutput output;
    for (const Comparison* comparison : Comparisons::All)
        ExecuteRun(*comparison, output);
    return 0;
}
