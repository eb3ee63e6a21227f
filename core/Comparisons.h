#pragma once

#include <cstdint>
#include <string_view>

// The comparisons behind Form1's buttons: for each, its empty loop and
// the two loops over the routines it compares, with their report labels. They
// are written once, here, and timed by the window's runs and by the benchmark
// alike, so that both measure the same loops. Nothing here depends on a timer
// or a window toolkit.

// The two byte operands of Sign Test 1. Its loops read them on every call; the
// other comparisons pass their operands as constants and ignore these.
struct ByteOperands {
    std::uint8_t Hi = 0;
    std::uint8_t Lo = 0;
};

// One measured loop: the routine it calls once per iteration and the label of
// its line in the report.
struct TimedLoop {
    std::string_view Label;   // as in the report, e.g. "Using 2^Bit: "
    std::string_view Routine; // e.g. "BitSetByPower"
    void (*Loop)(const ByteOperands&);
    std::uintptr_t (*Entry)(); // where the routine's machine code starts
};

// One comparison of two routines. Its three loops have the same shape and the
// same barriers per iteration, so subtracting the empty loop leaves the cost
// of the calls.
struct Comparison {
    std::string_view Name; // as its button shows it, e.g. "Powers of Two"
    std::string_view Id;   // the name without spaces, for benchmark names
    std::int32_t CallsPerLoop; // iterations of each loop, one call in each
    void (*EmptyLoop)();
    std::string_view EmptyLoopName; // its function's name, as a profile shows it
    ByteOperands Operands;
    TimedLoop First;
    TimedLoop Second;
};

namespace Comparisons {

extern const Comparison PowersOfTwo;
extern const Comparison SignTest1;
extern const Comparison SignTest2;

// The one list of what is compared: Form1 has a button for each, in this
// order, and the benchmark and the tests take theirs from it too.
inline constexpr const Comparison* All[] = {&PowersOfTwo, &SignTest1, &SignTest2};

} // namespace Comparisons
