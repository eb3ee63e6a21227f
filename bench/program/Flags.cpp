/*
 * Turns defaults, environment variables and the command line into one Options, and prints the
 * texts that go with them. ParseCommandLine lines the three sources up in that order and walks
 * them once, so that a later flag overrides an earlier one; the program's own flags end in
 * Options, while the library's are checked and passed on in LibraryArgs. Nothing is thrown or
 * printed for a bad flag: the first fault found is kept as a line in Options::Error. RunTooLong
 * judges the finished Options against the number of loops, and Filter checks and applies the
 * pattern that picks benchmarks by name.
 */
#include "Flags.h"

#include "Comparisons.h"
#include "Defaults.h"
#include "RankSum.h"
#include "Wording.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

// The defaults, as flags; the environment and the command line come later
// and win. The repetitions of the loops are run in random order, so that a
// change of the machine's speed during the run falls on all of them alike
// rather than on whichever ran then.
std::vector<std::string> DefaultFlags()
{
    // Written as ordinary flags, so they go through the same checks as given ones and need no
    // separate way into Options.
    return {fmt::format("--benchmark_repetitions={}", Defaults::Repetitions),
            fmt::format("--benchmark_min_time={}", Defaults::MinTime), "--benchmark_enable_random_interleaving=true",
            "--benchmark_report_aggregates_only=true"};
}

// The library's flags that it also reads from the environment, as
// BENCHMARK_ and the name in capitals.
constexpr const char* FromEnvironment[] = {
    "benchmark_list_tests",
    "benchmark_filter",
    "benchmark_min_time",
    "benchmark_min_warmup_time",
    "benchmark_repetitions",
    "benchmark_enable_random_interleaving",
    "benchmark_report_aggregates_only",
    "benchmark_display_aggregates_only",
    "benchmark_format",
    "benchmark_out",
    "benchmark_out_format",
    "benchmark_color",
    "benchmark_counters_tabular",
    "benchmark_perf_counters",
    "benchmark_context",
    "benchmark_time_unit",
};

// The library's boolean flags that it takes as they are; its two aggregate
// flags are the program's to read, and so is its listing.
constexpr std::string_view LibraryBooleans[] = {
    "benchmark_enable_random_interleaving",
    "benchmark_counters_tabular",
};

// After everything else, so that they win: the library never hears of a file
// to write, which the program writes itself, nor of aggregates only, since
// the verdict needs every repetition.
constexpr const char* Always[] = {
    "--benchmark_out=",
    "--benchmark_report_aggregates_only=false",
    "--benchmark_display_aggregates_only=false",
};

// One flag as given, and how a line refusing it names it.
struct Given {
    // The whole argument as the parser reads it; a variable from the environment is rewritten into
    // this form first.
    std::string Arg;
    std::string Said;                             // empty for a default
    std::pair<std::string, std::string> Variable; // the name and value of one from the environment
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The character goes in as unsigned char because std::tolower is undefined for negative
    // values, which a plain char outside ASCII can have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// A boolean flag's value in the forms the library documents; anything else,
// which the library would read as true, is no boolean.
std::optional<bool> Boolean(std::string_view value)
{
    const std::string lower = Lower(value);
    if (lower == "true" || lower == "yes" || lower == "on" || lower == "1")
        return true;
    if (lower == "false" || lower == "no" || lower == "off" || lower == "0")
        return false;
    // Neither list has the empty text, so a flag ending in its equals sign is refused too.
    return std::nullopt;
}

// The value of --name=value in arg, when arg is that flag.
std::optional<std::string_view> FlagValue(std::string_view arg, std::string_view name)
{
    // The size is tested before the character after the name is read. That character must be the
    // equals sign, which keeps names with a common start apart: benchmark_out matches
    // --benchmark_out=a.json, with the sign at index 15 and the value from 16, but not
    // --benchmark_out_format=csv, which has an underscore there.
    if (!arg.starts_with("--") || arg.substr(2, name.size()) != name || arg.size() <= 2 + name.size()
        || arg[2 + name.size()] != '=')
        return std::nullopt;
    return arg.substr(3 + name.size());
}

// Whether arg is the boolean flag name, as --name or --name=value; its value,
// or what is wrong with it, in value and error.
bool BoolFlag(const Given& given, std::string_view name, bool& value, std::string& error)
{
    const std::string_view arg = given.Arg;
    // The bare form means true, as in --help.
    if (arg.starts_with("--") && arg.substr(2) == name) {
        value = true;
        return true;
    }
    if (!arg.starts_with("--") || arg.substr(2, name.size()) != name || arg.size() <= 2 + name.size()
        || arg[2 + name.size()] != '=')
        return false;
    // A value that is no boolean still counts as this flag, so the caller looks no further; value
    // is then left as it was and error says why, unless an earlier fault is already there.
    if (const auto read = Boolean(arg.substr(3 + name.size())))
        value = *read;
    else if (error.empty())
        error = given.Said + ": the value must be true or false (or 1, 0, yes, no, on, off)";
    return true;
}

// Reads the whole text or nothing: 12 is a number, while 12x, an empty text and one too large for
// a long are not. A sign is accepted, so callers check the range themselves.
std::optional<long> WholeNumber(std::string_view text)
{
    // strtol needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    // strtol sets errno when the number overflows but never clears it, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (copy.empty() || *end != '\0' || errno == ERANGE)
        return std::nullopt;
    return value;
}

// Like WholeNumber, it takes the whole text or nothing. strtod also reads inf and nan, and turns
// an overflow into infinity, so callers have to bound the result.
std::optional<double> RealNumber(std::string_view text)
{
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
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
std::string CheckLibraryFlag(const Given& given, Options& options)
{
    // One branch per flag; an argument that matches none of them gives no error here and is left
    // to the library.
    const std::string_view arg = given.Arg;
    if (const auto value = FlagValue(arg, "benchmark_repetitions")) {
        const auto number = WholeNumber(*value);
        // The library keeps a place for every repetition before it starts.
        if (!number || *number < 1 || *number > 1000000)
            return given.Said + ": the repetitions must be a whole number from 1 to 1000000";
        // The cast to int loses nothing, since the range has just been checked.
        options.Repetitions = static_cast<int>(*number);
        // Kept so that RunTooLong can name the flag behind a long run; it is empty for a default,
        // which is how the two are told apart.
        options.RepetitionsGiven = given.Said;
    } else if (const auto time = FlagValue(arg, "benchmark_min_time")) {
        const auto number = RealNumber(*time);
        // Written as not above 0 rather than as 0 or below, because nan fails every comparison and
        // would slip through the second form.
        if (!number || !(*number > 0))
            return given.Said + ": the minimum time of a repetition must be a number of seconds above 0";
        options.MinTime = *number;
        options.MinTimeGiven = given.Said;
    } else if (const auto warmup = FlagValue(arg, "benchmark_min_warmup_time")) {
        const auto number = RealNumber(*warmup);
        // The same form keeps nan out here; 0 is allowed and means no warm-up.
        if (!number || !(*number >= 0))
            return given.Said + ": the warm-up time must be a number of seconds, 0 or more";
        options.MinWarmupTime = *number;
        options.MinWarmupTimeGiven = given.Said;
    } else if (const auto filter = FlagValue(arg, "benchmark_filter")) {
        options.FilterText = *filter;
        options.FilterGiven = given.Said;
    } else if (const auto format = FlagValue(arg, "benchmark_format")) {
        // Checked but not stored: the value reaches the library through LibraryArgs. The format of
        // the file, below, is stored as well.
        if (!OneOf(*format, {"console", "json", "csv"}))
            return given.Said + ": the output format must be console, json or csv";
    } else if (const auto outFormat = FlagValue(arg, "benchmark_out_format")) {
        if (!OneOf(*outFormat, {"console", "json", "csv"}))
            return given.Said + ": the format of --benchmark_out must be console, json or csv";
        options.OutFormat = *outFormat;
    } else if (const auto unit = FlagValue(arg, "benchmark_time_unit")) {
        if (!OneOf(*unit, {"ns", "us", "ms", "s"}))
            return given.Said + ": the time unit must be ns, us, ms or s";
    } else if (const auto color = FlagValue(arg, "benchmark_color")) {
        if (color->empty())
            return given.Said + ": the colour must be auto, true or false";
    }
    return {};
}

// The library's flags as the environment gives them, each as the flag of
// the same value.
std::vector<Given> Environment()
{
    std::vector<Given> given;
    for (const char* name : FromEnvironment) {
        const std::string variable = Upper(name);
        // A variable that is not set adds no flag, while one set to nothing adds a flag with an
        // empty value, which is then checked like any other.
        if (const char* value = std::getenv(variable.c_str()))
            given.push_back({"--" + std::string(name) + "=" + value,
                             variable + "=" + value + " in the environment",
                             {variable, value}});
    }
    return given;
}

// Empty, or the line that refuses a file of a run together with a flag that
// makes no run: the file would be left unwritten without a word.
std::string Apart(const Options& options)
{
    // Without a report or a file of --benchmark_out there is nothing that could be left unwritten.
    if (options.Report.empty() && !options.OutPath)
        return {};
    // With both files asked for, the line names the report.
    const std::string& writer = !options.Report.empty() ? options.ReportGiven : options.OutGiven;
    // Only the first mode found in this order is named. The test is on the final values, so a mode
    // switched on and later off again does not count.
    const std::string* mode = !options.Judge.empty()    ? &options.JudgeGiven
                              : options.Disassemble     ? &options.DisassembleGiven
                              : options.ListTests       ? &options.ListTestsGiven
                              : options.ListComparisons ? &options.ComparisonsGiven
                                                        : nullptr;
    if (mode == nullptr)
        return {};
    return writer + " writes a file of a timed run, and " + *mode + " times nothing: give them apart";
}

std::string Seconds(double seconds)
{
    // %g gives at most six significant digits and an exponent, so 32 characters are ample: 0.05
    // becomes 0.05 s.
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

} // namespace

Options ParseCommandLine(int argc, char** argv)
{
    Options options;
    // The library expects the program's name first, as in argv; the fixed name stands in when argc
    // is 0.
    options.LibraryArgs.push_back(argc > 0 ? argv[0] : "wordbench-bench");
    std::vector<Given> given;
    // The order of the three loops is the order of precedence: with 30 repetitions from the
    // environment and 50 on the command line, both are read and 50 stays.
    for (const std::string& arg : DefaultFlags())
        given.push_back({arg, {}, {}});
    for (Given& variable : Environment()) {
        // The name and value are copied out before the next line moves the whole entry away.
        options.Environment.push_back(variable.Variable);
        given.push_back(std::move(variable));
    }
    for (int i = 1; i < argc; ++i)
        given.push_back({argv[i], Wording::Quoted(argv[i]), {}});
    // Set once and never cleared: a bad value in the environment is reported even if the command
    // line gives a good one after it.
    std::string& error = options.Error;
    // Nothing is added to given from here on, so the views that arg and the flag values hold into
    // its strings stay valid.
    for (const Given& flag : given) {
        const std::string_view arg = flag.Arg;
        bool value = false;
        // The chain sets options even when the value was bad; such options mean nothing while
        // Error is filled.
        if (arg == "-h") {
            options.Help = true;
        } else if (BoolFlag(flag, "help", value, error)) {
            options.Help = value;
        } else if (arg == "--version") {
            options.Version = true;
        } else if (BoolFlag(flag, "wordbench_disassemble", value, error)) {
            options.Disassemble = value;
            options.DisassembleGiven = flag.Said;
        } else if (const auto page = FlagValue(arg, "wordbench_report")) {
            options.Report = std::string(*page);
            options.ReportGiven = flag.Said;
            // Only an empty name is turned away here; whether the file can be written is not
            // tried. The form without an equals sign has its own branch below, since FlagValue
            // does not match it.
            if (options.Report.empty() && error.empty())
                error = "'--wordbench_report=': the report needs the name of a file to write";
        } else if (arg == "--wordbench_report") {
            if (error.empty())
                error = "'--wordbench_report' needs the name of a file: --wordbench_report=FILE.html";
        } else if (BoolFlag(flag, "wordbench_until_sure", value, error)) {
            options.UntilSure = value;
        } else if (const auto margin = FlagValue(arg, "wordbench_margin")) {
            std::string_view number = *margin;
            // One per cent sign is optional: 2 and 2% both give a margin of 0.02, and 2%% fails in
            // RealNumber.
            if (number.ends_with("%"))
                number.remove_suffix(1);
            const auto read = RealNumber(number);
            // Both bounds also keep out nan and infinity.
            if (read && *read > 0 && *read < 100)
                options.Margin = *read / 100;
            else if (error.empty())
                error = flag.Said + ": the margin must be a number of per cent above 0 and below 100, e.g. 2 or 2%";
        } else if (const auto budget = FlagValue(arg, "wordbench_budget")) {
            const auto read = RealNumber(*budget);
            // The upper bound keeps a given budget within the longest run, which is why RunTooLong
            // compares a run until sure with its budget alone.
            if (read && *read > 0 && *read <= LongestRun)
                options.Budget = *read;
            else if (error.empty())
                error = flag.Said + ": the budget must be a number of seconds above 0, at most " + Seconds(LongestRun);
        } else if (const auto judge = FlagValue(arg, "wordbench_judge")) {
            options.Judge = std::string(*judge);
            if (options.Judge.empty() && error.empty())
                error = "'--wordbench_judge=': the judge needs the name of a file of repetitions";
            options.JudgeGiven = flag.Said;
        } else if (arg == "--wordbench_judge") {
            if (error.empty())
                error = "'--wordbench_judge' needs the name of a file: --wordbench_judge=FILE";
        } else if (BoolFlag(flag, "wordbench_comparisons", value, error)) {
            options.ListComparisons = value;
            options.ComparisonsGiven = flag.Said;
        } else if (BoolFlag(flag, "benchmark_list_tests", value, error)) {
            // Unlike the program's own flags, this one is both noted and passed on, so that the
            // library knows of the listing too.
            options.ListTests = value;
            options.ListTestsGiven = flag.Said;
            options.LibraryArgs.emplace_back(arg);
        } else if (BoolFlag(flag, "wordbench_loop_table", value, error)) {
            options.LoopTable = value;
        } else if (BoolFlag(flag, "benchmark_report_aggregates_only", value, error)
                   || BoolFlag(flag, "benchmark_display_aggregates_only", value, error)) {
            // These decide only what the library's table shows: the verdict
            // needs every repetition, so the library never hears of them.
            options.ShowRepetitions = !value;
        } else if (const auto out = FlagValue(arg, "benchmark_out")) {
            // An empty name cancels a file asked for earlier: a file set by BENCHMARK_OUT is
            // dropped by --benchmark_out= on the command line. The path goes only into options,
            // not into LibraryArgs.
            options.OutPath = out->empty() ? std::nullopt : std::optional<std::string>(*out);
            options.OutGiven = flag.Said;
        } else {
            // What is left is the library's or unknown. A boolean is read only to check its value,
            // and the result is not used.
            bool library = false;
            for (const std::string_view name : LibraryBooleans)
                library = library || BoolFlag(flag, name, value, error);
            // Once a fault is known, further library flags are passed on without being read into
            // options.
            if (!library && error.empty())
                error = CheckLibraryFlag(flag, options);
            // An argument that no branch knows is passed on as well, without an error from here.
            options.LibraryArgs.emplace_back(arg);
        }
    }
    for (const char* arg : Always)
        options.LibraryArgs.emplace_back(arg);
    // Needs the final options, so it runs after the loop, and a fault in a single flag is told
    // before one between two flags.
    if (error.empty())
        error = Apart(options);
    return options;
}

// Returns nothing when the run fits, otherwise the line that refuses it. For example, 6 loops of
// 30 repetitions of 0.05 s after a warm-up of 1 s take at least 6 * (1 + 30 * 0.05) = 15 s.
std::string RunTooLong(const Options& options, std::size_t loops)
{
    // The least the run takes: every loop warmed up, then timed in its
    // repetitions of the minimum time; of a run until sure, its first look.
    const double least = static_cast<double>(loops) * (options.MinWarmupTime + options.Repetitions * options.MinTime);
    // This branch always returns, so the limit below is for ordinary runs only.
    if (options.UntilSure) {
        // The budget bounds the run; its first look must fit in it.
        if (least <= options.Budget)
            return {};
        return "the first look, " + std::to_string(loops) + " loops of " + std::to_string(options.Repetitions)
               + " repetitions of at least " + Seconds(options.MinTime) + ", takes more than the budget of "
               + Seconds(options.Budget) + " (--wordbench_budget)";
    }
    // An infinite minimum time passes CheckLibraryFlag, being above 0, but makes the least time
    // infinite, which no limit admits.
    if (least <= LongestRun)
        return {};
    // Collects the flags that made the run long, joined by the word with; when none was given, the
    // line blames the defaults instead.
    std::string named;
    for (const std::string* given : {&options.RepetitionsGiven, &options.MinTimeGiven, &options.MinWarmupTimeGiven})
        if (!given->empty())
            named += (named.empty() ? "" : " with ") + *given;
    std::string run = std::to_string(loops) + " loops of " + std::to_string(options.Repetitions)
                      + " repetitions of at least " + Seconds(options.MinTime);
    // The warm-up is mentioned only when there is one, as its length would otherwise read as 0 s.
    if (options.MinWarmupTime > 0)
        run += " after a warm-up of " + Seconds(options.MinWarmupTime);
    return (named.empty() ? "the defaults" : named) + ": " + run + " would take more than a day; a run may take "
           + Seconds(LongestRun) + " at most";
}

// The wording depends on the first character: what starts with a dash is an unknown flag, and a
// plain word is no flag at all.
std::string NotAFlag(std::string_view arg)
{
    const std::string quoted = Wording::Quoted(arg);
    return (arg.starts_with("-") ? "unknown flag " + quoted : quoted + " is not a flag")
           + "; wordbench-bench --help lists the flags";
}

// The loops of a whole run: each comparison's empty loop and the loops over
// its two routines.
constexpr int LoopsOfARun = 3 * static_cast<int>(std::size(Comparisons::All));

// The figures in the text come from the constants and from a fresh Options, so they are the
// defaults whatever was given on the command line. The arguments must keep the order of the
// placeholders. The library's own list is printed last, under the heading that ends the text.
void PrintHelp()
{
    // Two to a line, as many as there are.
    std::string listed;
    const std::vector<std::string> defaults = DefaultFlags();
    // An even index starts a line and an odd one ends it; the last flag ends its line either way,
    // so an odd number of defaults still closes with a line break.
    for (std::size_t i = 0; i < defaults.size(); ++i)
        listed += (i % 2 == 0 ? "  " : " ") + defaults[i] + (i % 2 == 1 || i + 1 == defaults.size() ? "\n" : "");
    // The level that both kinds of run keep their false verdicts below.
    const std::string alpha = fmt::format("{:g} %", 100 * RankSum::Alpha);
    // clang-format off
    std::printf("Usage: wordbench-bench [FLAG...]\n"
                "\n"
                "Times the comparisons of the wordbench window with Google Benchmark: each loop\n"
                "of a comparison, its empty loop and the loops over its two routines, many\n"
                "times over in random order. Then it answers which routine of each pair is\n"
                "faster, first in a line per comparison; then in full: a table per comparison\n"
                "in nanoseconds per call, with the milliseconds the window's line would show;\n"
                "the two routines' machine code in a line each; and a verdict per comparison\n"
                "from a rank test over the repetitions, with intervals; the comparisons of a\n"
                "run are judged together, so that the chance of any false \"faster\" stays\n"
                "below %s. A whole run takes about ten seconds. On a terminal, a line on\n"
                "stderr says how far it is.\n"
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
                "        whole once written, as the file of --benchmark_out is; where it went is\n"
                "        said on stderr\n"
                "  --wordbench_until_sure[={true|false}]\n"
                "        run until sure: after the first %d repetitions of every loop, take\n"
                "        more in rounds, only of the comparisons still open, until each is\n"
                "        decided: one routine faster, or the two the same within the margin,\n"
                "        or the budget runs out, said as such with what would decide it. The\n"
                "        looks keep the chance of a false \"faster\", and of a false \"the\n"
                "        same\", below %s over the whole run. Not the default: it takes\n"
                "        three to six times as long as a default run, most of it to show two\n"
                "        routines of the same speed the same\n"
                "  --wordbench_margin=PERCENT\n"
                "        until sure: \"the same\" when the two routines' net times are shown to be\n"
                "        within this many per cent of each other (default %g)\n"
                "  --wordbench_budget=SECONDS\n"
                "        until sure: the longest the run may take (default %g); no round starts\n"
                "        that would not end within it\n"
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
                "and the progress line go to stderr. --benchmark_out=FILE writes the library's\n"
                "output in --benchmark_out_format too, in json (its default) with the member\n"
                "\"wordbench\" as well. The library's aggregate flags decide only what its table\n"
                "shows: the verdicts take every repetition.\n"
                "\n"
                "Its defaults for Google Benchmark's flags, which Google Benchmark's environment\n"
                "variables (BENCHMARK_REPETITIONS=30, ...) override, and the command line both:\n"
                "%s"
                "A run that would take more than a day at the least is refused: each loop\n"
                "picked by the filter, warmed up for --benchmark_min_warmup_time and then\n"
                "timed in its repetitions of --benchmark_min_time seconds, may add up to\n"
                "%g s at most (%d loops of %d repetitions: --benchmark_min_time=%g).\n"
                "\n"
                "Google Benchmark's flags:\n",
                alpha.c_str(), Defaults::Repetitions,
                alpha.c_str(), 100 * Options().Margin, Options().Budget,
                listed.c_str(), LongestRun, LoopsOfARun,
                Defaults::Repetitions, LongestRun / (LoopsOfARun * Defaults::Repetitions));
    // clang-format on
    benchmark::PrintDefaultHelp();
}

// The version number of fmt is taken apart by division: 100201 gives 10, then 1002 % 100 = 2, then
// 1, that is 10.2.1.
void PrintVersion()
{
    // fmt says its version as one number, major * 10000 + minor * 100 + patch.
    std::printf("wordbench-bench %s\n"
                "built with %s, nlohmann-json %d.%d.%d and fmt %d.%d.%d\n",
                WORDBENCH_VERSION, WORDBENCH_BUILT_IN, NLOHMANN_JSON_VERSION_MAJOR, NLOHMANN_JSON_VERSION_MINOR,
                NLOHMANN_JSON_VERSION_PATCH, FMT_VERSION / 10000, FMT_VERSION / 100 % 100, FMT_VERSION % 100);
}

// Does not return: it ends the program with the status for a bad command line.
void RefusedByLibrary()
{
    // Flushed first, so that anything already printed to stdout comes out before this line on
    // stderr.
    std::fflush(stdout);
    std::fprintf(stderr, "wordbench-bench: Google Benchmark refuses the value of one of its flags or of its "
                         "BENCHMARK_... environment variables; wordbench-bench --help lists them\n");
    std::exit(ExitStatus::BadCommandLine);
}

// A filter that cannot be used does not throw: the reason is left in Fault, and Selects then picks
// nothing.
Filter::Filter(const std::string& text)
{
    // Measures how deep the parentheses nest before a regex is built, as building and matching one
    // may recurse with its depth and length. For ((a)(b)) the depth goes 1, 2, 1, 2, 1, 0, so the
    // deepest is 2. Every parenthesis counts, an escaped one too.
    int depth = 0;
    int deepest = 0;
    for (const char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        deepest = std::max(deepest, depth);
    }
    if (text.size() > LongestFilter || deepest > DeepestFilter) {
        Fault = fmt::format("the filter may be {} characters long and nest parentheses {} deep at most", LongestFilter,
                            DeepestFilter);
        // Returns before the pattern is compiled, so a text over the limits never reaches
        // std::regex.
        return;
    }
    // A dot matches any name that is not empty, so no filter and the word all both pick
    // everything. The pattern is never empty here, which the look at its first character relies
    // on.
    std::string pattern = text.empty() || text == "all" ? "." : text;
    // A leading dash turns the choice round and is not part of the expression.
    if (pattern[0] == '-') {
        pattern.erase(0, 1);
        Negative = true;
    }
    // std::regex reports a malformed expression by throwing; it is caught here so that the user
    // gets a line instead of a crash.
    try {
        Pattern = std::regex(pattern, std::regex::extended);
    } catch (const std::regex_error& e) {
        Fault = std::string("the filter is not an extended regular expression: ") + e.what();
    }
}

bool Filter::Selects(const std::string& name) const
{
    // The search finds the pattern anywhere in the name, which is given the /real_time ending
    // first, so a pattern ending in $ has to allow for it. Comparing with Negative flips the
    // answer: with -Empty, a name containing Empty gives true != true and is left out. Fault is
    // tested first because an unset pattern matches nothing, which a negative filter would turn
    // into everything.
    return Fault.empty() && std::regex_search(name + "/real_time", Pattern) != Negative;
}
