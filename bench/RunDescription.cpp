/*
 * Turns the build, the machine and the options into labelled lines of text, ready to be shown in
 * order. The helpers each produce one value, and DescribeRun puts them together with the constants
 * of BuildDescription.
 */
#include "RunDescription.h"

#include "BuildDescription.h"
#include "OptimizerBarrier.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace {

// An argument as a POSIX shell reads it back: quoted when it holds anything
// but the characters that never need it.
std::string ShellWord(std::string_view word)
{
    // An empty argument has to be quoted too, or it would vanish from the command; all_of alone
    // would accept it.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("-_=./:,+@%^").find(c) != std::string_view::npos;
    });
    if (plain)
        return std::string(word);
    std::string quoted(1, '\'');
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

// Local time with its offset from UTC, so the moment stays unambiguous.
std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[64];
    // A result of 0 means the text did not fit, and the buffer's contents are then unspecified.
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local) == 0)
        return "unknown";
    return text;
}

std::string Machine()
{
    const benchmark::CPUInfo& cpu = benchmark::CPUInfo::Get();
    char text[160];
    // The library gives cycles per second, so 3.2e9 is shown as 3200 MHz.
    std::snprintf(text, sizeof text, "%d processors at %.0f MHz", cpu.num_cpus, cpu.cycles_per_second / 1e6);
    std::string out = text;
    // Scaling can also be unknown, which adds nothing, just as disabled does; a missing note does
    // not prove it is off.
    if (cpu.scaling == benchmark::CPUInfo::Scaling::ENABLED)
        out += ", frequency scaling on";
    return out;
}

std::string LoadAverage()
{
    const std::vector<double>& load = benchmark::CPUInfo::Get().load_avg;
    // The list is empty where the library could not get the figures.
    if (load.empty())
        return "not known on this system";
    std::string out;
    for (const double each : load) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", each);
        out.append(out.empty() ? "" : " ").append(text);
    }
    return out + " (1, 5 and 15 minutes)";
}

} // namespace

std::vector<std::pair<std::string, std::string>> DescribeRun(const Options& options, int argc, char** argv)
{
    std::string command;
    for (int i = 0; i < argc; ++i)
        command.append(i == 0 ? "" : " ").append(ShellWord(argv[i]));
    char timing[96];
    std::snprintf(timing, sizeof timing, "%d repetitions of each loop, each at least %g s", options.Repetitions,
                  options.MinTime);
#if defined(WORDBENCH_STORE_BARRIERS)
    const char* barriers = "volatile stores and loads";
#else
    const char* barriers = "empty inline assembly";
#endif
    // A vector of pairs, not a map, keeps the entries in the order written here.
    return {
        {"Version", std::string("wordbench-bench ") + BuildDescription::Version + ", Google Benchmark "
                        + BuildDescription::BenchmarkVersion},
        {"Compiler", BuildDescription::Compiler},
        {"Build", BuildDescription::BuildType},
        {"Flags", BuildDescription::Flags},
        {"Optimiser barriers", barriers},
        {"Machine", Machine()},
        {"Load average at the end", LoadAverage()},
        {"Date", Now()},
        {"Repetitions", timing},
        {"Command line", command},
    };
}
