/*
 * Turns the command line into Options and prints the help and version texts. ParseCommandLine puts
 * the defaults ahead of the user's arguments and reads both in one loop, so the defaults also fill
 * Repetitions and MinTime, and later flags win. The program's own flags stop here, as do the two
 * aggregate flags; the rest go into LibraryArgs after CheckLibraryFlag has looked at them. Only
 * the first problem is kept, in Options::Error, for the caller to act on.
 */
#include "Flags.h"

#include "Defaults.h"
#include "RankSum.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// The defaults, as flags; flags given on the command line come later and
// win. The repetitions of the loops are run in random order, so that a
// change of the machine's speed during the run falls on all of them alike
// rather than on whichever ran then.
std::vector<std::string> DefaultFlags()
{
    // PrintHelp prints these by position, so an added or moved entry needs a change there too.
    return {fmt::format("--benchmark_repetitions={}", Defaults::Repetitions),
            fmt::format("--benchmark_min_time={}", Defaults::MinTime),
            "--benchmark_enable_random_interleaving=true"};
}

// The library's reading of a boolean flag's value.
bool Truthy(std::string_view value)
{
    // A single character is true if it is a letter or digit other than 0, f, F, n and N: "1" and
    // "y" are true, "-" is false.
    if (value.size() == 1)
        return std::isalnum(static_cast<unsigned char>(value[0])) && std::string_view("0fFnN").find(value[0]) == std::string_view::npos;
    std::string lower(value);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Anything but these three words is true, even an empty value, so "--help=" asks for the help.
    return !(lower == "false" || lower == "no" || lower == "off");
}

// The value of --name=value in arg, when arg is that flag.
std::optional<std::string_view> FlagValue(std::string_view arg, std::string_view name)
{
    // The '=' must follow the name directly, so "--benchmark_out_format=json" is not taken for
    // benchmark_out. The size is checked before that character is read. The result is a view into
    // arg and lives no longer than its text.
    if (!arg.starts_with("--") || arg.substr(2, name.size()) != name || arg.size() <= 2 + name.size()
        || arg[2 + name.size()] != '=')
        return std::nullopt;
    return arg.substr(3 + name.size());
}

// The value of --name or --name=value in arg, when arg is that boolean flag.
std::optional<bool> BoolFlag(std::string_view arg, std::string_view name)
{
    // A bare "--help" is true and "--help=no" is false. "--helper" is neither, and the empty
    // result lets the caller try the next flag.
    if (arg.starts_with("--") && arg.substr(2) == name)
        return true;
    if (const auto value = FlagValue(arg, name))
        return Truthy(*value);
    return std::nullopt;
}

std::optional<long> WholeNumber(std::string_view text)
{
    // strtol needs a terminated string, which a string_view doesn't promise.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    // The whole text must be used up, so "10x" is refused. Empty text needs its own test, because
    // end then already points at the terminator. errno is cleared beforehand since strtol sets it
    // only on failure, as for a number too large for long.
    if (copy.empty() || *end != '\0' || errno == ERANGE)
        return std::nullopt;
    return value;
}

std::optional<double> RealNumber(std::string_view text)
{
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // As in WholeNumber, the number must fill the text: "0.5" passes, while "0.5s" and an empty
    // value don't.
    if (copy.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Reads one of the library's flags that the program needs the value of, or
// whose value the library would misread; a later one overrides an earlier.
// Returns what is wrong with it, or nothing.
std::string CheckLibraryFlag(std::string_view arg, Options& options)
{
    // Built by appending: GCC 12 warns wrongly of an overlap in "'" + arg.
    std::string given(1, '\'');
    given.append(arg).append(1, '\'');
    if (const auto value = FlagValue(arg, "benchmark_repetitions")) {
        const auto number = WholeNumber(*value);
        // The library keeps a place for every repetition before it starts.
        if (!number || *number < 1 || *number > 1000000)
            return given + ": the repetitions must be a whole number from 1 to 1000000";
        // The range just checked also makes sure that the number fits an int.
        options.Repetitions = static_cast<int>(*number);
    } else if (const auto time = FlagValue(arg, "benchmark_min_time")) {
        const auto number = RealNumber(*time);
        // Written as a negated comparison so that "nan", which strtod accepts, is refused too:
        // every comparison with NaN is false.
        if (!number || !(*number > 0))
            return given + ": the minimum time of a repetition must be a number of seconds above 0";
        options.MinTime = *number;
    } else if (const auto format = FlagValue(arg, "benchmark_format")) {
        if (!OneOf(*format, {"console", "json", "csv"}))
            return given + ": the output format must be console, json or csv";
    } else if (const auto out = FlagValue(arg, "benchmark_out_format")) {
        if (!OneOf(*out, {"console", "json", "csv"}))
            return given + ": the format of --benchmark_out must be console, json or csv";
    } else if (const auto unit = FlagValue(arg, "benchmark_time_unit")) {
        if (!OneOf(*unit, {"ns", "us", "ms", "s"}))
            return given + ": the time unit must be ns, us, ms or s";
    } else if (const auto color = FlagValue(arg, "benchmark_color")) {
        if (color->empty())
            return given + ": the colour must be auto, true or false";
    }
    // Flags not named above also end here, without complaint, and are left to the library to
    // judge.
    return {};
}

} // namespace

Options ParseCommandLine(int argc, char** argv)
{
    Options options;
    // The library expects an argument vector, so the program's name comes first, with a fixed one
    // in case argc is 0.
    options.LibraryArgs.push_back(argc > 0 ? argv[0] : "wordbench-bench");
    const std::vector<std::string> defaults = DefaultFlags();
    // These are views into defaults and argv, so defaults has to stay a named variable that
    // outlives the loop.
    std::vector<std::string_view> given(defaults.begin(), defaults.end());
    for (int i = 1; i < argc; ++i)
        given.push_back(argv[i]);
    // With --benchmark_repetitions=3 the loop first stores the default, then 3. LibraryArgs gets
    // both in that order, so the library ends with 3 as well.
    for (const std::string_view arg : given) {
        if (arg == "-h") {
            options.Help = true;
        } else if (const auto help = BoolFlag(arg, "help")) {
            options.Help = *help;
        } else if (arg == "--version") {
            options.Version = true;
        } else if (const auto disassemble = BoolFlag(arg, "wordbench_disassemble")) {
            options.Disassemble = *disassemble;
        } else if (const auto page = FlagValue(arg, "wordbench_report")) {
            options.Report = std::string(*page);
            // An error doesn't end the loop, so a --help or --version further on is still noticed.
            // An earlier message is never replaced.
            if (options.Report.empty() && options.Error.empty())
                options.Error = "'--wordbench_report=': the report needs the name of a file to write";
        } else if (arg == "--wordbench_report") {
            // Without this case the bare flag would fall through to the last branch and be handed
            // to the library, which doesn't know it.
            if (options.Error.empty())
                options.Error = "'--wordbench_report' needs the name of a file: --wordbench_report=FILE.html";
        } else if (const auto judge = FlagValue(arg, "wordbench_judge")) {
            options.Judge = std::string(*judge);
        } else if (const auto comparisons = BoolFlag(arg, "wordbench_comparisons")) {
            options.ListComparisons = *comparisons;
        } else if (const auto table = BoolFlag(arg, "wordbench_loop_table")) {
            options.LoopTable = *table;
        } else if (const auto report = BoolFlag(arg, "benchmark_report_aggregates_only")) {
            // These decide only what the library's table shows: the verdict
            // needs every repetition, so the library never hears of them.
            options.ShowRepetitions = !*report;
        } else if (const auto display = BoolFlag(arg, "benchmark_display_aggregates_only")) {
            // Both aggregate flags set the same member, so the last one given decides.
            options.ShowRepetitions = !*display;
        } else {
            // After the first error, library flags are no longer read, so Repetitions and MinTime
            // can miss later values. They are to be relied on only when Error is empty.
            if (options.Error.empty())
                options.Error = CheckLibraryFlag(arg, options);
            options.LibraryArgs.emplace_back(arg);
        }
    }
    return options;
}

void PrintHelp()
{
    const std::vector<std::string> defaults = DefaultFlags();
    // The text is a printf format: its four %s take the error level and then the three defaults,
    // in that order, and a literal percent sign in it would have to be doubled. The string made by
    // fmt::format lives until the call is over, so its c_str() stays valid. An Alpha of 0.05 would
    // print as "5 %".
    std::printf(
        "Usage: wordbench-bench [FLAG...]\n"
        "\n"
        "Times the three comparisons of the wordbench window with Google Benchmark: each\n"
        "loop of a comparison, its empty loop and the loops over its two routines, many\n"
        "times over in random order. Then it answers which routine of each pair is\n"
        "faster: a table per comparison in nanoseconds per call, with the milliseconds\n"
        "the window's line would show; the two routines' machine code in a line each;\n"
        "and a verdict per comparison from a rank test over the repetitions, with\n"
        "intervals; the comparisons of a run are judged together, so that the chance of\n"
        "any false \"faster\" stays below %s. A whole run takes about ten seconds. On\n"
        "a terminal, a line on stderr says how far it is.\n"
        "\n"
        "Its own flags:\n"
        "  --wordbench_disassemble[={true|false}]\n"
        "        list the machine code of the routines, instruction by instruction,\n"
        "        instead of timing them\n"
        "  --wordbench_loop_table[={true|false}]\n"
        "        after the verdicts, Google Benchmark's own table of the loops: time per\n"
        "        loop, one loop being all the calls of a window line (the json and csv\n"
        "        formats carry its figures always)\n"
        "  --wordbench_report=FILE.html\n"
        "        also write the answer as a page to look at: every repetition of each loop\n"
        "        on a chart, the verdicts, the two routines' machine code side by side and\n"
        "        how the run was made; one HTML file that needs nothing else, replaced\n"
        "        whole once written\n"
        "  --wordbench_judge=FILE\n"
        "        judge repetitions recorded elsewhere instead of timing anything: FILE\n"
        "        holds {\"comparisons\": [{\"empty\": [...], \"first\": [...], \"second\": [...]}]},\n"
        "        ns per call, judged together; the verdicts are written as JSON\n"
        "  --wordbench_comparisons[={true|false}]\n"
        "        the comparisons as JSON (names, ids, calls per loop, loops), nothing timed\n"
        "  -h, --help\n"
        "        this help\n"
        "  --version\n"
        "        the version of wordbench-bench and of the libraries built into it\n"
        "\n"
        "Output, by --benchmark_format: console (the default) is the answer above; json\n"
        "is one JSON document, Google Benchmark's, with the figures and verdicts in its\n"
        "member \"wordbench\"; csv is Google Benchmark's rows of the loops alone. Warnings\n"
        "and the progress line go to stderr. The library's aggregate flags decide only\n"
        "what its table shows: the verdicts take every repetition.\n"
        "\n"
        "Its defaults for Google Benchmark's flags, which the command line overrides:\n"
        "  %s %s\n"
        "  %s\n"
        "\n"
        "Google Benchmark's flags:\n",
        fmt::format("{:g} %", 100 * RankSum::Alpha).c_str(), defaults[0].c_str(), defaults[1].c_str(),
        defaults[2].c_str());
    // Comes last because the text above ends with the heading for this list.
    benchmark::PrintDefaultHelp();
}

void PrintVersion()
{
    // The first two version macros must be C strings and the three of nlohmann-json integers, to
    // match the format.
    std::printf("wordbench-bench %s\n"
                "built with Google Benchmark %s and nlohmann-json %d.%d.%d\n",
                WORDBENCH_VERSION, WORDBENCH_BENCHMARK_VERSION, NLOHMANN_JSON_VERSION_MAJOR,
                NLOHMANN_JSON_VERSION_MINOR, NLOHMANN_JSON_VERSION_PATCH);
}

void RefusedByLibrary()
{
    // Flushed first so that anything already printed comes before the message when both streams go
    // to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "wordbench-bench: Google Benchmark refuses the value of one of its flags or of its "
                         "BENCHMARK_... environment variables; wordbench-bench --help lists them\n");
    // The same value as ExitStatus::BadCommandLine. std::exit doesn't return, which the
    // [[noreturn]] declaration relies on.
    std::exit(2);
}
