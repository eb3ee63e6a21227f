// wordbench-bench: the window's three comparisons measured by Google
// Benchmark: many repetitions instead of one, nanoseconds per call besides
// milliseconds per loop, and a median with its spread. It times the window's
// own loop functions, so a figure here stands for the same calls as the
// window's line. It answers what the window leaves to the reader: which
// routine of each pair is faster and how sure that is, and the machine code of
// both, read from this very program, which shows why.

#include "CheckedOutput.h"
#include "CollectingReporter.h"
#include "ExitStatus.h"
#include "FileReporter.h"
#include "Filter.h"
#include "Flags.h"
#include "JsonDocument.h"
#include "Judgements.h"
#include "MachineCode.h"
#include "Progress.h"
#include "Registration.h"
#include "Tables.h"
#include "VerdictsJson.h"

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

// One line on stderr for a run that cannot start.
void Refuse(const std::string& why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "wordbench-bench: %s\n", why.c_str());
}

// The JSON output of a run in which nothing ran: one document all the same,
// the machine's description with no benchmarks and no comparisons, and why.
void PrintNothingRan(const std::string& why)
{
    std::ostringstream library;
    benchmark::JSONReporter reporter;
    reporter.SetOutputStream(&library);
    reporter.ReportContext(benchmark::BenchmarkReporter::Context());
    reporter.Finalize();
    nlohmann::ordered_json member = VerdictsJson({});
    member["nothing_ran"] = why;
    std::fputs(JsonDocument(library.str(), "wordbench", std::move(member)).c_str(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardStreams();
    Options options = ParseCommandLine(argc, argv);
    if (options.Help) {
        PrintHelp();
        return CheckedExit(Ran);
    }
    if (options.Version) {
        PrintVersion();
        return CheckedExit(Ran);
    }
    if (!options.Error.empty()) {
        Refuse(options.Error);
        return BadCommandLine;
    }

    std::vector<char*> args;
    for (std::string& arg : options.LibraryArgs)
        args.push_back(arg.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data(), RefusedByLibrary);
    if (count > 1) {
        Refuse(NotAFlag(args[1]));
        return BadCommandLine;
    }

    const std::vector<Benchmarked> comparisons = DescribeComparisons();
    if (options.Disassemble) {
        PrintListings(stdout, comparisons);
        return CheckedExit(Ran);
    }

    const Filter filter(options.FilterText);
    if (!filter.Problem().empty()) {
        Refuse(options.FilterGiven + ": the filter is not an extended regular expression: " + filter.Problem());
        return BadCommandLine;
    }
    std::size_t selected = 0;
    for (const Benchmarked& comparison : comparisons)
        for (const Measured* loop : {&comparison.Empty, &comparison.First, &comparison.Second})
            selected += filter.Selects(loop->Name) ? 1U : 0U;
    if (const std::string tooLong = RunTooLong(options, selected); !tooLong.empty()) {
        Refuse(tooLong);
        return BadCommandLine;
    }

    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    const Format format = FormatOf(display.get());
    if (selected == 0) {
        const std::string why = options.FilterGiven
            + ": the filter picks no benchmark; wordbench-bench --benchmark_list_tests lists them";
        Refuse(why);
        if (format == Format::Json)
            PrintNothingRan(why);
        return CheckedExit(NothingMatched);
    }

    WarnIfUnoptimised();
    OutputFile out;
    if (options.OutPath && !out.Open(*options.OutPath))
        return WriteFailed;
    const std::unique_ptr<benchmark::BenchmarkReporter> fileReporter =
        out.IsOpen() ? FileReporter(options.OutFormat, out.Stream()) : nullptr;

    // The library's JSON is read back as data, to be written out again with
    // the verdicts in it.
    std::ostringstream libraryJson;
    if (format == Format::Json)
        display->SetOutputStream(&libraryJson);
    // A person at a terminal hears how far the run is; a program reading
    // JSON or CSV wants nothing but them.
    std::optional<Progress> progress;
    if (format == Format::Console && Progress::StderrIsTerminal())
        progress.emplace(stderr, options.Repetitions, options.MinTime, filter);
    RegisterAll(comparisons, progress ? &*progress : nullptr);

    // On the console the answer comes first; the library's own table of the
    // loops, when asked for, after it.
    CollectingReporter reporter(display.get(), options.ShowRepetitions, format == Format::Console);
    std::optional<AlsoToFile> both;
    if (fileReporter)
        both.emplace(&reporter, fileReporter.get());
    benchmark::RunSpecifiedBenchmarks(both ? static_cast<benchmark::BenchmarkReporter*>(&*both) : &reporter);
    if (progress)
        progress->Finish();
    const std::vector<Judged> outcomes = Judge(comparisons, reporter);

    int status = Ran;
    switch (format) {
    case Format::Json:
        // Nothing when nothing ran, as with --benchmark_list_tests.
        if (!libraryJson.str().empty()) {
            try {
                std::fputs(JsonDocument(libraryJson.str(), "wordbench", VerdictsJson(outcomes)).c_str(), stdout);
            } catch (const std::exception& e) {
                Refuse(std::string("Google Benchmark's JSON output cannot be read: ") + e.what());
                status = UnreadableLibraryJson;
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
    benchmark::Shutdown();
    const bool filed = out.Close();
    return filed ? CheckedExit(status) : CheckedExit(WriteFailed);
}
