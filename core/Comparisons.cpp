#include "Comparisons.h"

#include "OptimizerBarrier.h"
#include "WordOps.h"

namespace {

using WordOps::OptimizerBarrier::Advance;
using WordOps::OptimizerBarrier::Keep;
using WordOps::OptimizerBarrier::Touch;

// -28918 is the 16-bit pattern 0x8F0A; sign-extended for Sign Test 2.
constexpr std::int16_t PowersValue = -28918;
constexpr std::int32_t SwapValue = -28918;

constexpr std::int32_t NestedOuterCount = 100000;
constexpr std::int32_t NestedLastBit = 15;
constexpr std::int32_t NestedCalls = NestedOuterCount * (NestedLastBit + 1);
constexpr std::int32_t SingleLoopCount = 1000000;

// The loop shapes, each written once and given its body. Every body is inlined
// into its loop. Each iteration passes the counter through barriers (Touch,
// and Advance to step it), so the empty loop runs in full, and the body's
// value through another, so that no call is dropped; the empty loops keep a
// constant of the same type instead of a result, so that every loop of a
// comparison does the same barrier work and the subtraction cancels it. The
// routines themselves sit in another translation unit, outside link-time
// optimisation, so every call is a real call.
template <class Body>
inline void NestedLoop(Body body)
{
    for (std::int32_t Outer = 1; Outer <= NestedOuterCount; Advance(Outer)) {
        // The outer counter too, or the optimiser may unroll the outer loop
        // of the empty loop and not of the others.
        Touch(Outer);
        for (std::int32_t Inner = 0; Inner <= NestedLastBit; Advance(Inner)) {
            Touch(Inner);
            Keep(body(static_cast<std::int16_t>(Inner)));
        }
    }
}

template <class Body>
inline void SingleLoop(Body body)
{
    for (std::int32_t Counter = 1; Counter <= SingleLoopCount; Advance(Counter)) {
        Touch(Counter);
        Keep(body());
    }
}

// The loops are named functions so that a profile of the program can find
// each of them and count what it calls: a routine's loop is named after it,
// with "Loop" added, and an empty loop's name is in its comparison.
void NestedEmptyLoop()
{
    NestedLoop([](std::int16_t) { return false; });
}

void BitSetByPowerLoop(const ByteOperands&)
{
    NestedLoop([](std::int16_t Bit) { return WordOps::BitSetByPower(PowersValue, Bit); });
}

void BitSetByLookupLoop(const ByteOperands&)
{
    NestedLoop([](std::int16_t Bit) { return WordOps::BitSetByLookup(PowersValue, Bit); });
}

// Shared by both sign comparisons; their routines return 16- and 32-bit values,
// whose barrier costs the same.
void SingleEmptyLoop()
{
    SingleLoop([] { return std::int32_t{0}; });
}

// The operands are reached through a reference, so they are read again for
// every call instead of being folded into it.
void MakeWordBySignTestLoop(const ByteOperands& operands)
{
    SingleLoop([&operands] { return WordOps::MakeWordBySignTest(operands.Hi, operands.Lo); });
}

void MakeWordByMathLoop(const ByteOperands& operands)
{
    SingleLoop([&operands] { return WordOps::MakeWordByMath(operands.Hi, operands.Lo); });
}

void SwapWordsByNarrowingLoop(const ByteOperands&)
{
    SingleLoop([] { return WordOps::SwapWordsByNarrowing(SwapValue); });
}

void SwapWordsByMathLoop(const ByteOperands&)
{
    SingleLoop([] { return WordOps::SwapWordsByMath(SwapValue); });
}

// The routine's address, for the benchmark's listing of its machine code: a
// function, so that the comparisons stay constants.
template <auto Routine>
std::uintptr_t EntryOf()
{
    return reinterpret_cast<std::uintptr_t>(Routine);
}

} // namespace

namespace Comparisons {

const Comparison PowersOfTwo = {
    "Powers of Two",
    "PowersOfTwo",
    NestedCalls,
    NestedEmptyLoop,
    "NestedEmptyLoop",
    {},
    {"Using 2^Bit: ", "BitSetByPower", BitSetByPowerLoop, EntryOf<&WordOps::BitSetByPower>},
    {"Using Lookup: ", "BitSetByLookup", BitSetByLookupLoop, EntryOf<&WordOps::BitSetByLookup>},
};

const Comparison SignTest1 = {
    "Sign Test 1",
    "SignTest1",
    SingleLoopCount,
    SingleEmptyLoop,
    "SingleEmptyLoop",
    {128, 255},
    {"Sign test: ", "MakeWordBySignTest", MakeWordBySignTestLoop, EntryOf<&WordOps::MakeWordBySignTest>},
    {"Raw math: ", "MakeWordByMath", MakeWordByMathLoop, EntryOf<&WordOps::MakeWordByMath>},
};

const Comparison SignTest2 = {
    "Sign Test 2",
    "SignTest2",
    SingleLoopCount,
    SingleEmptyLoop,
    "SingleEmptyLoop",
    {},
    {"Sign test: ", "SwapWordsByNarrowing", SwapWordsByNarrowingLoop, EntryOf<&WordOps::SwapWordsByNarrowing>},
    {"Raw math: ", "SwapWordsByMath", SwapWordsByMathLoop, EntryOf<&WordOps::SwapWordsByMath>},
};

} // namespace Comparisons
