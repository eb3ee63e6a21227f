#include "WordOps.h"
#include "PowerTableState.h"

#include "MaskRounding.h"
#include "NoInline.h"
#include "OptimizerBarrier.h"

#include <cmath>

namespace WordOps {

namespace {

// Filled on the first call of PowerOfTwo and kept until the program ends.
std::int32_t PowerTable[16] = {};
bool PowerTableReady = false;

// Two's-complement reinterpretation of a 16-bit pattern; the conversion is
// well-defined from C++20 on.
std::int16_t AsSigned16(std::uint16_t pattern)
{
    return static_cast<std::int16_t>(pattern);
}

// The high half of Value, 0 to 65535. The masked value is a multiple of 65536,
// so the signed division is exact.
std::int32_t HighHalf(std::int32_t Value)
{
    const std::int32_t masked = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(Value) & 0xFFFF0000u);
    return (masked / 65536) & 0xFFFF;
}

// The base of the power, read on every call. A literal 2.0 lets the optimiser
// replace the general power function by something cheaper (Clang turns
// pow(2.0, n) into ldexp(1.0, n)); a volatile base is one it cannot know, so
// every compiler calls pow. The read costs what loading the literal from the
// constant pool would.
const volatile double PowerBase = 2.0;

} // namespace

bool BitSetByPower(std::int16_t Value, std::int16_t Bit)
{
    const double power = std::pow(PowerBase, static_cast<double>(Bit));
    // 2^31 and more do not fit a 32-bit signed mask; converting them would be
    // undefined, so such a bit is reported as not set.
    if (!(power < 2147483648.0))
        return false;
    const std::int32_t mask = MaskRounding::ToMask(power);
    const std::int32_t widened = Value;
    return (widened & mask) > 0;
}

// A real call on every lookup is part of what is being timed.
WORDBENCH_NOINLINE std::int32_t PowerOfTwo(std::int32_t Bit)
{
    if (!PowerTableReady) {
        PowerTable[0] = 1;
        for (int k = 1; k <= 15; ++k)
            PowerTable[k] = PowerTable[k - 1] * 2;
        PowerTableReady = true;
    }
    if (Bit >= 0 && Bit <= 15)
        return PowerTable[Bit];
    return 0;
}

bool IsPowerTableReady()
{
    return PowerTableReady;
}

bool BitSetByLookup(std::int16_t Value, std::int16_t Bit)
{
    const std::int32_t mask = PowerOfTwo(Bit);
    const std::int32_t widened = Value;
    return (widened & mask) > 0;
}

std::int16_t MakeWordBySignTest(std::uint8_t Hi, std::uint8_t Lo)
{
    // Both arms build the same pattern; the branch itself is what is timed.
    // A barrier of its own in each arm keeps the compiler from merging the two
    // arms or turning them into a conditional move, and costs the same in both.
    std::uint16_t pattern = 0;
    if (Hi > 127) {
        pattern = static_cast<std::uint16_t>((Hi << 8) | Lo);
        OptimizerBarrier::TouchArm<1>(pattern);
    } else {
        pattern = static_cast<std::uint16_t>((Hi << 8) | Lo);
        OptimizerBarrier::TouchArm<2>(pattern);
    }
    return AsSigned16(pattern);
}

std::int16_t MakeWordByMath(std::uint8_t Hi, std::uint8_t Lo)
{
    const int signedHigh = Hi - (Hi & 0x80) * 2;
    return static_cast<std::int16_t>(signedHigh * 256 + Lo);
}

std::int32_t SwapWordsByNarrowing(std::int32_t Value)
{
    const std::int32_t low = AsSigned16(static_cast<std::uint16_t>(Value));
    // low * 65536 lies inside the 32-bit range because low is a 16-bit value.
    return (low * 65536) | HighHalf(Value);
}

std::int32_t SwapWordsByMath(std::int32_t Value)
{
    const std::int32_t low = (Value & 0xFFFF) - (Value & 0x8000) * 2;
    return low * 65536 + HighHalf(Value);
}

} // namespace WordOps
