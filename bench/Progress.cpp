#include "Progress.h"

#include "Model.h"

#include <algorithm>
#include <cmath>
#include <regex>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Whether the library runs the benchmark of this name, by its own reading of
// --benchmark_filter: an extended regular expression searched for in the
// name, "all" or nothing for every benchmark, a leading "-" for those that do
// not match. The name it matches carries the suffix of wall-clock timing.
bool Selected(const std::string& filter, const std::string& name)
{
    std::string pattern = filter;
    if (pattern.empty() || pattern == "all")
        return true;
    bool negative = false;
    if (pattern[0] == '-') {
        pattern.erase(0, 1);
        negative = true;
    }
    try {
        return std::regex_search(name + "/real_time", std::regex(pattern, std::regex::extended)) != negative;
    } catch (const std::regex_error&) {
        // The library refuses it and runs nothing.
        return false;
    }
}

std::string Left(double seconds)
{
    char text[48];
    if (seconds < 90)
        std::snprintf(text, sizeof text, "about %.0f s left", std::max(1.0, std::round(seconds)));
    else
        std::snprintf(text, sizeof text, "about %.0f min left", std::round(seconds / 60));
    return text;
}

} // namespace

Progress::Progress(std::FILE* out, int repetitions, double minTime, const std::string& filter)
    : Out(out), Repetitions(repetitions), MinTime(minTime), Filter(filter),
      Started(std::chrono::steady_clock::now())
{
}

Progress::Loop Progress::Add(const ComparisonLoops& comparison, const LoopNames& loop)
{
    LoopProgress tracked;
    tracked.Said = std::string(comparison.Compared->Name) + ", "
        + (&loop == &comparison.Empty ? std::string("empty loop") : loop.Routine);
    tracked.Runs = Selected(Filter, loop.Name);
    Loops.push_back(std::move(tracked));
    return Loops.size() - 1;
}

void Progress::Ended(Loop loop, double seconds)
{
    LoopProgress& tracked = Loops.at(loop);
    if (seconds < MinTime || tracked.Repetitions >= Repetitions)
        return;
    ++tracked.Repetitions;
    ++Done;
    const auto now = std::chrono::steady_clock::now();
    // A few times a second is enough to read, and costs nothing measured.
    if (AnyShown && now - Shown < std::chrono::milliseconds(200))
        return;
    Shown = now;
    AnyShown = true;
    Show(tracked);
}

void Progress::Show(const LoopProgress& last)
{
    const auto runs = std::count_if(Loops.begin(), Loops.end(), [](const LoopProgress& t) { return t.Runs; });
    const int total = std::max(Done, static_cast<int>(runs) * Repetitions);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    std::string line = last.Said + ": " + std::to_string(Done) + " of " + std::to_string(total)
        + " repetitions done, " + (Done < total ? Left(elapsed * (total - Done) / Done) : "judging");
    // Written over the line before, whose end a shorter line blanks out.
    const std::size_t width = line.size();
    if (width < Width)
        line.append(Width - width, ' ');
    Width = width;
    std::fprintf(Out, "\r%s", line.c_str());
    std::fflush(Out);
}

void Progress::Finish()
{
    if (!AnyShown)
        return;
    std::fprintf(Out, "\r%s\r", std::string(Width, ' ').c_str());
    std::fflush(Out);
    AnyShown = false;
}

bool Progress::StderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}
