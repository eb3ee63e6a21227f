// wordbench-bench: the window's three comparisons measured by Google
// Benchmark: many repetitions instead of one, nanoseconds per call besides
// milliseconds per loop, and a median with its spread. It times the window's
// own loop functions, so a figure here stands for the same calls as the
// window's line. It answers what the window leaves to the reader: which
// routine of each pair is faster and how sure that is, and the machine code of
// both, read from this very program, which shows why.

#include "CollectingReporter.h"
#include "Flags.h"
#include "JsonDocument.h"
#include "Judgements.h"
#include "MachineCode.h"
#include "Progress.h"
#include "Registration.h"
#include "Report.h"
#include "RunDescription.h"
#include "Tables.h"
#include "VerdictsJson.h"
#include "WholeFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

enum class Format { Console, Json, Csv };

Format FormatOf(benchmark::BenchmarkReporter* display)
{
    if (dynamic_cast<benchmark::JSONReporter*>(display) != nullptr)
        return Format::Json;
    if (dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr)
        return Format::Console;
    return Format::Csv;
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

    const std::vector<Benchmarked> comparisons = DescribeComparisons();
    if (options.Disassemble) {
        PrintListings(stdout, comparisons);
        return 0;
    }

    WarnIfUnoptimised();
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    const Format format = FormatOf(display.get());
    // The library's JSON is read back as data, to be written out again with
    // the verdicts in it.
    std::ostringstream libraryJson;
    if (format == Format::Json)
        display->SetOutputStream(&libraryJson);
    // A person at a terminal hears how far the run is; a program reading
    // JSON or CSV wants nothing but them.
    std::optional<Progress> progress;
    if (format == Format::Console && Progress::StderrIsTerminal())
        progress.emplace(stderr, options.Repetitions, options.MinTime, benchmark::GetBenchmarkFilter());
    RegisterAll(comparisons, progress ? &*progress : nullptr);

    // On the console the answer comes first; the library's own table of the
    // loops, when asked for, after it.
    CollectingReporter reporter(display.get(), options.ShowRepetitions, format == Format::Console);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (progress)
        progress->Finish();
    const std::vector<Judged> outcomes = Judge(comparisons, reporter);
    // The one account of the run's figures: the JSON's, and the report's.
    const nlohmann::ordered_json figures = VerdictsJson(outcomes);

    int status = 0;
    switch (format) {
    case Format::Json:
        // Nothing when nothing ran, as with --benchmark_list_tests.
        if (!libraryJson.str().empty()) {
            try {
                std::fputs(JsonDocument(libraryJson.str(), "wordbench", figures).c_str(), stdout);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "wordbench-bench: Google Benchmark's JSON output cannot be read: %s\n",
                             e.what());
                status = 1;
            }
        }
        break;
    case Format::Console:
        if (!reporter.Empty()) {
            PrintTables(stdout, comparisons, reporter);
            PrintVerdicts(stdout, outcomes);
            if (options.LoopTable) {
                std::printf("\nGoogle Benchmark's table of the loops, one iteration being one whole loop:\n");
                std::fflush(stdout);
                reporter.Replay();
            }
            WarnIfUnoptimised();
        }
        break;
    case Format::Csv:
        // The library's rows alone: the answer has no place in them.
        break;
    }
    std::fflush(stdout);

    // After the answer, which a failed write leaves whole. Nothing ran, as
    // with --benchmark_list_tests: no page.
    if (!options.Report.empty() && !reporter.Empty()) {
        std::vector<Verdict::Judgement> judgements;
        for (const Judged& outcome : outcomes)
            judgements.push_back(outcome.Judgement);
        const ReportContext context{Verdict::Preamble(judgements), DescribeRun(options, argc, argv)};
        const std::string problem = WriteWhole(options.Report, ReportPage(figures, outcomes, context));
        if (!problem.empty()) {
            std::fprintf(stderr, "wordbench-bench: the report cannot be written to '%s': %s\n",
                         options.Report.c_str(), problem.c_str());
            status = 1;
        }
    }
    benchmark::Shutdown();
    return status;
}
