#include "WordOps.h"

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

} // namespace

bool BitSetByPower(std::int16_t Value, std::int16_t Bit)
{
    const double power = std::pow(2.0, static_cast<double>(Bit));
    // 2^31 and more do not fit a 32-bit signed mask; converting them would be
    // undefined, so such a bit is reported as not set.
    if (!(power < 2147483648.0))
        return false;
    // Default rounding mode: to nearest, ties to even (0.5 becomes 0).
    const std::int32_t mask = static_cast<std::int32_t>(std::nearbyint(power));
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
    // The barrier in one arm keeps the compiler from merging the two arms or
    // turning them into a conditional move.
    if (Hi > 127) {
        std::uint16_t pattern = static_cast<std::uint16_t>((Hi << 8) | Lo);
        OptimizerBarrier::Touch(pattern);
        return AsSigned16(pattern);
    }
    return AsSigned16(static_cast<std::uint16_t>((Hi << 8) | Lo));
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
