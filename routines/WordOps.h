#pragma once

#include <cstdint>

// The routines whose speed wordbench compares, in pairs that compute the same
// result two ways. They live in their own translation unit, built without
// link-time optimisation, so that a caller cannot see through them.
namespace WordOps {

// Whether bit Bit of Value is set, with the mask computed by a floating-point
// power on every call. A Bit of 31 or more gives a power that no 32-bit signed
// mask can hold: the result is then false, which is also what the sign test of
// the mask would give for 2^31 (bit 31 ANDed in is never greater than 0).
bool BitSetByPower(std::int16_t Value, std::int16_t Bit);

// Whether bit Bit of Value is set, with the mask read from the table of powers
// of two.
bool BitSetByLookup(std::int16_t Value, std::int16_t Bit);

// 2^Bit for Bit from 0 to 15, otherwise 0. The first call fills the table.
std::int32_t PowerOfTwo(std::int32_t Bit);

// The signed 16-bit value whose high byte is Hi and low byte Lo: by testing
// the sign of Hi, and by arithmetic without a branch.
std::int16_t MakeWordBySignTest(std::uint8_t Hi, std::uint8_t Lo);
std::int16_t MakeWordByMath(std::uint8_t Hi, std::uint8_t Lo);

// Value with its two 16-bit halves swapped: the low half by a narrowing
// conversion, and by arithmetic.
std::int32_t SwapWordsByNarrowing(std::int32_t Value);
std::int32_t SwapWordsByMath(std::int32_t Value);

} // namespace WordOps
