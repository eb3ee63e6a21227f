#include "Runs.h"

#include "CStopWatch.h"
#include "OptimizerBarrier.h"
#include "WordOps.h"

#include <memory>

namespace {

using OptimizerBarrier::Keep;
using OptimizerBarrier::Touch;

// -28918 is the 16-bit pattern 0x8F0A; sign-extended for the word swap.
constexpr std::int16_t PowersValue = -28918;
constexpr std::int32_t SwapValue = -28918;

constexpr std::int32_t PowersOuterCount = 100000;
constexpr std::int32_t PowersLastBit = 15;
constexpr std::int32_t SignLoopCount = 1000000;

// The loop shapes, each written once and given its body. Every body is inlined
// into its loop; the counter passes through a barrier on every iteration so the
// empty loop runs in full, and a routine's result through another so that no
// call is dropped. The routines themselves sit in another translation unit,
// outside link-time optimisation, so every call is a real call.
template <class Body>
inline void PowersLoop(Body body)
{
    for (std::int32_t Outer = 1; Outer <= PowersOuterCount; ++Outer) {
        for (std::int32_t Inner = 0; Inner <= PowersLastBit; ++Inner) {
            Touch(Inner);
            body(Inner);
        }
    }
}

template <class Body>
inline void SignLoop(Body body)
{
    for (std::int32_t Counter = 1; Counter <= SignLoopCount; ++Counter) {
        Touch(Counter);
        body();
    }
}

void PowersEmptyLoop()
{
    PowersLoop([](std::int32_t) {});
}

void PowersByPowerLoop(const RunOperands&)
{
    PowersLoop([](std::int32_t Inner) {
        Keep(WordOps::BitSetByPower(PowersValue, static_cast<std::int16_t>(Inner)));
    });
}

void PowersByLookupLoop(const RunOperands&)
{
    PowersLoop([](std::int32_t Inner) {
        Keep(WordOps::BitSetByLookup(PowersValue, static_cast<std::int16_t>(Inner)));
    });
}

void SignEmptyLoop()
{
    SignLoop([] {});
}

void MakeWordBySignTestLoop(const RunOperands& operands)
{
    SignLoop([&operands] { Keep(WordOps::MakeWordBySignTest(operands.Hi, operands.Lo)); });
}

void MakeWordByMathLoop(const RunOperands& operands)
{
    SignLoop([&operands] { Keep(WordOps::MakeWordByMath(operands.Hi, operands.Lo)); });
}

void SwapWordsByNarrowingLoop(const RunOperands&)
{
    SignLoop([] { Keep(WordOps::SwapWordsByNarrowing(SwapValue)); });
}

void SwapWordsByMathLoop(const RunOperands&)
{
    SignLoop([] { Keep(WordOps::SwapWordsByMath(SwapValue)); });
}

// Steps of a run up to its output: the clipboard and the Results box. Returns
// false if the clipboard refused the report; the stopwatch and the report end
// here either way.
bool RunComparison(const RunDescription& run, RunOutput& output)
{
    auto Current = std::make_unique<CStopWatch>();
    Current->Reset();
    run.EmptyLoop();
    const std::int32_t Overhead = Current->Elapsed();
    std::string Report = ReportLine("Loop overhead: ", Overhead);

    const RunOperands Operands = run.Operands;
    Current->Reset();
    run.FirstLoop(Operands);
    std::int32_t Reading = Current->Elapsed();
    Report += ReportLine(run.FirstLabel, static_cast<std::int32_t>(
        static_cast<std::uint32_t>(Reading) - static_cast<std::uint32_t>(Overhead)));

    // The new stopwatch is complete, with its own 1 ms request, before the old
    // one is released: the request never lapses between measurements.
    Current = std::make_unique<CStopWatch>();
    Current->Reset();
    run.SecondLoop(Operands);
    Reading = Current->Elapsed();
    Report += ReportLine(run.SecondLabel, static_cast<std::int32_t>(
        static_cast<std::uint32_t>(Reading) - static_cast<std::uint32_t>(Overhead)));

    if (!output.PutOnClipboard(Report))
        return false;
    output.ShowResults(Report);
    return true;
}

} // namespace

const RunDescription PowersOfTwoRun = {
    PowersEmptyLoop, {}, "Using 2^Bit: ", PowersByPowerLoop, "Using Lookup: ", PowersByLookupLoop,
};

const RunDescription ByteAssemblyRun = {
    SignEmptyLoop, {128, 255}, "Sign test: ", MakeWordBySignTestLoop, "Raw math: ", MakeWordByMathLoop,
};

const RunDescription WordSwapRun = {
    SignEmptyLoop, {}, "Sign test: ", SwapWordsByNarrowingLoop, "Raw math: ", SwapWordsByMathLoop,
};

std::string ReportLine(std::string_view label, std::int32_t milliseconds)
{
    std::string line(label);
    line += std::to_string(milliseconds);
    line += " ms\r\n";
    return line;
}

void ExecuteRun(const RunDescription& run, RunOutput& output)
{
    if (!RunComparison(run, output))
        output.ShowClipboardFailure();
}
