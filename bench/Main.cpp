// wordbench-bench: the window's three comparisons measured by Google
// Benchmark: many repetitions instead of one, nanoseconds per call besides
// milliseconds per loop, and a median with its spread. It times the window's
// own loop functions, so a figure here stands for the same calls as the
// window's line. It answers what the window leaves to the reader: which
// routine of each pair is faster and how sure that is, and the machine code of
// both, read from this very program, which shows why.

#include "CollectingReporter.h"
#include "Flags.h"
#include "Listings.h"
#include "Progress.h"
#include "RecordedRepetitions.h"
#include "Registration.h"
#include "Renderer.h"
#include "RunContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX // MinGW-w64's C++ library defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

#if defined(WORDBENCH_BENCH_UNOPTIMISED) \
    || ((defined(__GNUC__) || defined(__clang__)) && !defined(__OPTIMIZE__))
constexpr bool BuiltUnoptimised = true;
#else
constexpr bool BuiltUnoptimised = false;
#endif

void WarnIfUnoptimised()
{
    if (BuiltUnoptimised)
        std::fprintf(stderr, "WARNING: wordbench-bench was built without optimisation; "
                             "its figures say nothing about the routines' speed.\n");
}

OutputFormat FormatOf(benchmark::BenchmarkReporter* display)
{
    if (dynamic_cast<benchmark::JSONReporter*>(display) != nullptr)
        return OutputFormat::Json;
    if (dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr)
        return OutputFormat::Console;
    return OutputFormat::Csv;
}

} // namespace

int main(int argc, char** argv)
{
    Options options = ParseCommandLine(argc, argv);
    if (options.Help) {
        PrintHelp();
        return 0;
    }
    if (options.Version) {
        PrintVersion();
        return 0;
    }
    if (!options.Error.empty()) {
        std::fprintf(stderr, "wordbench-bench: %s\n", options.Error.c_str());
        return 2;
    }

    std::vector<char*> args;
    for (std::string& arg : options.LibraryArgs)
        args.push_back(arg.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data(), RefusedByLibrary);
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    const std::vector<ComparisonLoops> comparisons = NameComparisonLoops();
    if (options.Disassemble) {
        PrintListings(stdout, comparisons);
        return 0;
    }
    if (options.ListComparisons) {
        PrintComparisons(stdout, comparisons);
        return 0;
    }
    if (!options.Judge.empty())
        return JudgeRecorded(stdout, options.Judge);

    WarnIfUnoptimised();
#ifdef _WIN32
    // The answer's text is UTF-8.
    SetConsoleOutputCP(CP_UTF8);
#endif
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    const OutputFormat format = FormatOf(display.get());
    // The library's JSON is read back as data, to be written out again with
    // the verdicts in it.
    std::ostringstream libraryJson;
    if (format == OutputFormat::Json)
        display->SetOutputStream(&libraryJson);
    // A person at a terminal hears how far the run is; a program reading
    // JSON or CSV wants nothing but them.
    std::optional<Progress> progress;
    if (format == OutputFormat::Console && Progress::StderrIsTerminal())
        progress.emplace(stderr, options.Repetitions, options.MinTime, benchmark::GetBenchmarkFilter());
    RegisterAll(comparisons, progress ? &*progress : nullptr);

    // On the console the answer comes first; the library's own table of the
    // loops, when asked for, after it.
    CollectingReporter reporter(display.get(), options.ShowRepetitions, format == OutputFormat::Console);
    RunContext context = DescribeRun(argc, argv, options.Repetitions, options.MinTime);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (progress)
        progress->Finish();
    RunModel run = reporter.Model(comparisons, std::move(context));
    run.LibraryJson = libraryJson.str();

    int status = 0;
    for (const std::unique_ptr<Renderer>& renderer : RenderersFor(options, format, [&] { reporter.Replay(); }))
        if (!renderer->Render(run))
            status = 1;
    if (format == OutputFormat::Console && !run.Empty())
        WarnIfUnoptimised();
    std::fflush(stdout);
    benchmark::Shutdown();
    return status;
}
