/*
 * Gathers the facts that identify a run into a RunContext: build settings fixed at compile time,
 * the processor's own name, the UTC time and a command line that can be pasted back into a shell.
 * DescribeRun builds the whole record, passing arguments and variable values through ShellWord.
 * AddMachine must come after it, because it appends to the processor name already stored there.
 */
#include "RunContext.h"

#include "OptimizerBarrier.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>

#if defined(_MSC_VER)
#include <intrin.h>
#elif defined(__GNUC__) || defined(__clang__)
#include <cpuid.h>
#endif

namespace {

// The processor's name as it gives it itself, or empty.
std::string ProcessorName()
{
    // Stays all zero where neither compiler branch applies, so the name comes out empty.
    unsigned int registers[12] = {};
#if defined(_MSC_VER)
    int highest[4] = {};
    __cpuid(highest, static_cast<int>(0x80000000u));
    if (static_cast<unsigned int>(highest[0]) < 0x80000004u)
        return {};
    // Each leaf yields 16 bytes in four registers: leaf 2 fills registers 8 to 11, completing 48
    // characters.
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
        __cpuid(reinterpret_cast<int*>(registers + 4 * leaf), static_cast<int>(0x80000002u + leaf));
#elif defined(__GNUC__) || defined(__clang__)
    if (static_cast<unsigned int>(__get_cpuid_max(0x80000000u, nullptr)) < 0x80000004u)
        return {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        unsigned int* r = registers + 4 * leaf;
        __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
    }
#endif
    // The extra zero byte ends the string even if all 48 characters are used.
    char text[sizeof registers + 1] = {};
    std::memcpy(text, registers, sizeof registers);
    std::string name(text);
    // For a name of blanks only, npos erases everything here, and npos + 1 wraps to 0 below, which
    // is harmless.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

} // namespace

std::string ShellWord(const std::string& text)
{
    // An empty text is not plain: without quotes it would vanish from the command line.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || std::strchr("_@%+=:,./-", c) != nullptr
#if defined(_WIN32)
               || c == '\\'
#endif
            ;
    });
    if (plain)
        return text;
#if defined(_WIN32)
    // Backslashes are doubled only before a quote, as the C runtime reads them.
    std::string word(1, '"');
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
        } else {
            // The run's backslashes are already in word, so as many again plus one escape the
            // quote: one backslash before a quote becomes three.
            if (c == '"')
                word.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        word.push_back(c);
    }
    // Trailing backslashes come before the closing quote, so they are doubled too.
    word.append(backslashes, '\\');
    word.push_back('"');
    return word;
#else
    std::string word(1, '\'');
    for (const char c : text) {
        // A single quote cannot be escaped inside single quotes: close, escape it, reopen, so it's
        // becomes 'it'\''s'.
        if (c == '\'')
            word.append("'\\''");
        else
            word.push_back(c);
    }
    word.push_back('\'');
    return word;
#endif
}

void AddMachine(RunContext& context, int cpus, const std::vector<double>& load)
{
    if (cpus > 0)
        context.Cpu += (context.Cpu.empty() ? "" : ", ") + std::to_string(cpus) + " CPUs";
    context.Load = load;
}

RunContext DescribeRun(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& environment,
                       int repetitions, double minTime)
{
    RunContext context;
    context.Version = WORDBENCH_VERSION;
    context.Compiler = WORDBENCH_COMPILER;
    context.Flags = WORDBENCH_COMPILER_FLAGS;
#if defined(WORDBENCH_STORE_BARRIERS)
    context.Barriers = "volatile stores";
#else
    context.Barriers = "inline assembly";
#endif
    context.Cpu = ProcessorName();
    context.Date = fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                               fmt::gmtime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())));
    context.Repetitions = repetitions;
    context.MinTime = minTime;
    std::vector<std::string> words;
#if defined(_WIN32)
    // cmd's way of setting a variable for the command after it.
    for (const auto& [name, value] : environment)
        words.push_back("set " + ShellWord(name + "=" + value) + " &&");
#else
    // Only the value is quoted, since a shell takes a word as an assignment only if its name and
    // equals sign are unquoted.
    for (const auto& [name, value] : environment)
        words.push_back(name + "=" + ShellWord(value));
#endif
    for (int i = 0; i < argc; ++i)
        words.push_back(ShellWord(argv[i]));
    for (const std::string& word : words)
        context.CommandLine += (context.CommandLine.empty() ? "" : " ") + word;
    return context;
}
