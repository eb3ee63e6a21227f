// Runs each of the three comparisons once, exactly as the window does, with a
// front end that only prints the reports. Run under callgrind, it shows that
// every timed call and every empty iteration really happens.
#include "Runs.h"

#include <cstdio>

namespace {

class PrintingOutput final : public RunOutput {
public:
    bool PutOnClipboard(const std::string&) override { return true; }
    void ShowResults(const std::string& report) override { std::fputs(report.c_str(), stdout); }
    void ShowClipboardFailure() override {}
};

} // namespace

int main()
{
    PrintingOutput output;
    for (const Comparison* run : {&Comparisons::PowersOfTwo, &Comparisons::SignTest1, &Comparisons::SignTest2})
        ExecuteRun(*run, output);
    return 0;
}
