// wordbench-bench: the window's three comparisons measured by Google
// Benchmark: many repetitions instead of one, nanoseconds per call besides
// milliseconds per loop, and a median with its spread. It times the window's
// own loop functions, so a figure here stands for the same calls as the
// window's line. It answers what the window leaves to the reader: which
// routine of each pair is faster and how sure that is, and the machine code of
// both, read from this very program, which shows why.

#include "CheckedOutput.h"
#include "CollectingReporter.h"
#include "Defaults.h"
#include "Flags.h"
#include "JsonOutput.h"
#include "Progress.h"
#include "RecordedRepetitions.h"
#include "Registration.h"
#include "Renderer.h"
#include "RunContext.h"
#include "UntilSure.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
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

// One line on stderr for a run that cannot start.
void Refuse(const std::string& why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "wordbench-bench: %s\n", why.c_str());
}

// The library's JSON of a run in which nothing ran: the machine's
// description, and no benchmarks; what it says of the machine goes into
// context as well, as after a run.
std::string NothingRanJson(RunContext& context)
{
    std::ostringstream library;
    benchmark::JSONReporter reporter;
    reporter.SetOutputStream(&library);
    const benchmark::BenchmarkReporter::Context machine;
    AddMachine(context, machine.cpu_info.num_cpus, machine.cpu_info.load_avg);
    reporter.ReportContext(machine);
    reporter.Finalize();
    return library.str();
}

// The filter as a line names it: a filter too long to compile is too long
// to quote whole.
std::string Named(const Options& options)
{
    constexpr std::size_t shown = 60;
    if (options.FilterGiven.size() <= shown)
        return options.FilterGiven;
    return options.FilterGiven.substr(0, shown) + "... (a filter of " + std::to_string(options.FilterText.size())
           + " characters)";
}

int Run(int argc, char** argv)
{
    Options options = ParseCommandLine(argc, argv);
    if (options.Help) {
        PrintHelp();
        return CheckedExit(ExitStatus::Ran);
    }
    if (options.Version) {
        PrintVersion();
        return CheckedExit(ExitStatus::Ran);
    }
    if (!options.Error.empty()) {
        Refuse(options.Error);
        return ExitStatus::BadCommandLine;
    }

    std::vector<char*> args;
    for (std::string& arg : options.LibraryArgs)
        args.push_back(arg.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data(), RefusedByLibrary);
    if (count > 1) {
        Refuse(NotAFlag(args[1]));
        return ExitStatus::BadCommandLine;
    }

    const std::vector<ComparisonLoops> comparisons = NameComparisonLoops();
    if (options.Disassemble) {
        Disassembly::PrintListings(stdout, Comparisons::All);
        return CheckedExit(ExitStatus::Ran);
    }
    if (options.ListComparisons) {
        PrintComparisons(stdout, comparisons);
        return CheckedExit(ExitStatus::Ran);
    }
    if (!options.Judge.empty())
        return CheckedExit(JudgeRecorded(stdout, options.Judge));

    const Filter filter(options.FilterText);
    if (!filter.Problem().empty()) {
        Refuse(Named(options) + ": " + filter.Problem());
        return ExitStatus::BadCommandLine;
    }
    std::size_t selected = 0;
    for (const ComparisonLoops& comparison : comparisons)
        for (const LoopNames* loop : {&comparison.Empty, &comparison.First, &comparison.Second})
            selected += filter.Selects(loop->Name) ? 1U : 0U;
    if (const std::string tooLong = RunTooLong(options, selected); !tooLong.empty()) {
        Refuse(tooLong);
        return ExitStatus::BadCommandLine;
    }

#ifdef _WIN32
    // The answer's text is UTF-8.
    SetConsoleOutputCP(CP_UTF8);
#endif
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    const OutputFormat format = FormatOf(display.get());
    if (selected == 0) {
        // Still the output of a run, the JSON one document, saying so.
        RunModel run;
        run.Context = DescribeRun(argc, argv, options.Environment, options.Repetitions, options.MinTime);
        run.NothingRan = options.FilterGiven
                         + ": the filter picks no benchmark; wordbench-bench --benchmark_list_tests lists them";
        Refuse(run.NothingRan);
        const std::string library = NothingRanJson(run.Context);
        if (format == OutputFormat::Json)
            run.LibraryJson = library;
        for (const std::unique_ptr<Renderer>& renderer : RenderersFor(format, nullptr, nullptr))
            renderer->Render(run);
        return CheckedExit(ExitStatus::NothingMatched);
    }

    // Every file of the run opened before it starts, so that one that cannot
    // be written is said before the time is spent.
    OutputFile out("--benchmark_out", true);
    if (options.OutPath && !out.Open(*options.OutPath))
        return ExitStatus::WriteFailed;
    OutputFile page("the report");
    if (!options.Report.empty() && !page.Open(options.Report))
        return ExitStatus::WriteFailed;
    // The library's output for the file, as its own file would have it; in
    // JSON, the answer goes into it too, as on standard output.
    std::ostringstream fileLibrary;
    std::unique_ptr<benchmark::BenchmarkReporter> fileReporter;
    if (out.IsOpen())
        fileReporter = FileReporter(options.OutFormat, fileLibrary);

    WarnIfUnoptimised();
    // The library's JSON is read back as data, to be written out again with
    // the verdicts in it.
    std::ostringstream libraryJson;
    if (format == OutputFormat::Json)
        display->SetOutputStream(&libraryJson);
    // A person at a terminal hears how far the run is; a program reading
    // JSON or CSV wants nothing but them.
    std::optional<Progress> progress;
    if (format == OutputFormat::Console && Progress::StderrIsTerminal())
        progress.emplace(stderr, options.Repetitions, options.MinTime, filter);
    // On the console the answer comes first; the library's own table of the
    // loops, when asked for, after it.
    CollectingReporter reporter(display.get(), options.ShowRepetitions, format == OutputFormat::Console);
    std::optional<AlsoToFile> both;
    if (fileReporter)
        both.emplace(&reporter, fileReporter.get());
    RunContext context = DescribeRun(argc, argv, options.Environment, options.Repetitions, options.MinTime);
    benchmark::BenchmarkReporter* const to = both ? static_cast<benchmark::BenchmarkReporter*>(&*both) : &reporter;
    std::optional<UntilSureRun> untilSure;
    if (options.UntilSure) {
        const Sequential::Plan plan{static_cast<std::size_t>(options.Repetitions), options.Margin, options.Budget};
        untilSure = RunUntilSure(comparisons, filter, plan, reporter, to, progress ? &*progress : nullptr);
    } else {
        RegisterAll(comparisons, progress ? &*progress : nullptr);
        benchmark::RunSpecifiedBenchmarks(to);
    }
    if (progress)
        progress->Finish();
    RunModel run = reporter.Model(comparisons, std::move(context), std::move(untilSure));
    run.LibraryJson = libraryJson.str();

    std::function<void()> loopTable;
    if (options.LoopTable)
        loopTable = [&] { reporter.Replay(); };
    int status = ExitStatus::Ran;
    for (const std::unique_ptr<Renderer>& renderer : RenderersFor(format, loopTable, page.IsOpen() ? &page : nullptr))
        if (!renderer->Render(run))
            status = renderer->Failure();
    if (format == OutputFormat::Console && !run.Empty())
        WarnIfUnoptimised();
    benchmark::Shutdown();
    if (out.IsOpen()) {
        if (options.OutFormat == "json") {
            // The answer is written everywhere else by now: the file's is the
            // same run with the library's JSON of the file.
            run.LibraryJson = fileLibrary.str();
            if (!JsonOutput(out.Stream()).Render(run))
                status = ExitStatus::UnreadableInput;
        } else {
            out.Stream() << fileLibrary.str();
        }
        out.Close();
    }
    return CheckedExit(status);
}

} // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardStreams();
#ifdef _WIN32
    // The arguments as UTF-8, as every name the program hands the system is
    // read: Windows gives main them in the code page of the moment, which
    // cannot hold every name.
    std::vector<std::string> utf8;
    std::vector<char*> pointers;
    if (LPWSTR* given = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 0; i < argc; ++i) {
            const int size = WideCharToMultiByte(CP_UTF8, 0, given[i], -1, nullptr, 0, nullptr, nullptr);
            std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
            WideCharToMultiByte(CP_UTF8, 0, given[i], -1, arg.data(), size, nullptr, nullptr);
            utf8.push_back(std::move(arg));
        }
        LocalFree(given);
        for (std::string& arg : utf8)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        argv = pointers.data();
    }
#endif
    try {
        return Run(argc, argv);
    } catch (const std::system_error& e) {
        // The formatting library's way of saying that a write failed.
        return WriteThrew(e);
    }
}
