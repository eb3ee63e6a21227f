#pragma once

// Compiler-specific pieces that keep timed work from being optimised away.
//
// A timed loop runs its counter through Touch at the top of each turn, steps
// it with Advance, and passes what the turn computed to Keep.
//
// On GCC and Clang each barrier is an empty inline assembly statement: it
// compiles to no instruction at all and only tells the optimiser that a value
// is used (Keep) or may have changed (Touch); Advance is a plain increment.
//
// MSVC has no inline assembly on x64. There, and on GCC and Clang built with
// WORDBENCH_PORTABLE_BARRIERS (a build option, so that this path is compiled
// and tested without MSVC too), the barriers go through volatile variables,
// which the optimiser must read and write as often as the code says. Keep is
// one store. Advance adds to the counter a volatile one that the optimiser
// cannot know: one load, and the add the loop makes anyway. Every turn thus
// makes a volatile load, so the loop cannot be deleted, and its count is
// unknown, so it can be neither unrolled by its count nor collapsed; Touch has
// nothing left to do. The counter's chain from turn to turn stays one add, as
// with the assembly: a longer one would cost an empty turn what a turn with a
// call hides, and the subtraction would take away too much. Nor does a barrier
// store the counter, which would let the optimiser unroll the empty loop
// (docs/measurement.md tells what each of them did).
//
// Each turn of the empty loop and of both measured loops thus makes one load
// and one store (the empty loop keeps a constant of the same kind), beside its
// call, and the subtraction of the empty loop cancels them. Both arms of
// MakeWordBySignTest make one store each, so the branch costs the same
// whichever way it goes; MakeWordByMath has no barrier, so on this path the
// sign test's line also holds that one store.

#if (defined(_MSC_VER) && !defined(__clang__)) || defined(WORDBENCH_PORTABLE_BARRIERS)
#define WORDBENCH_STORE_BARRIERS 1
#endif

#ifdef WORDBENCH_STORE_BARRIERS
#include <cstdint>
#include <type_traits>
#endif

namespace WordOps::OptimizerBarrier {

#ifdef WORDBENCH_STORE_BARRIERS
template <class T>
inline volatile T Sink{};

// Sinks of their own for the arms of a branch.
template <int Arm, class T>
inline volatile T ArmSink{};

template <class T>
inline void Keep(T value)
{
    Sink<T> = value;
}

template <class T>
inline volatile T One{1};

// The optimiser cannot know what the load gives, so it cannot know the counter
// afterwards.
template <class T>
inline void Advance(T& counter)
{
    counter = static_cast<T>(counter + One<T>);
}

// Advance already hides the counter.
template <class T>
inline void Touch(T&)
{
}

// Each arm makes one store, to a variable of its own and of a width of its
// own: arm 1 stores the value, arm 2 its low half, which needs no instruction
// more than a store (a narrowing costs nothing, a widening could). Two stores
// of one width to two variables are not enough: Clang merges them into one
// store to an address picked by a conditional move, and the branch is gone.
// No single store can stand for stores of two widths.
template <int Arm, class T>
inline void TouchArm(T& value)
{
    static_assert(Arm == 1 || Arm == 2, "one barrier for each of the two arms");
    static_assert(std::is_unsigned_v<T> && sizeof(T) >= 2 && sizeof(T) <= 8, "a value with a low half");
    using Half = std::conditional_t<sizeof(T) == 2, std::uint8_t,
                                    std::conditional_t<sizeof(T) == 4, std::uint16_t, std::uint32_t>>;
    using Stored = std::conditional_t<Arm == 1, T, Half>;
    ArmSink<Arm, Stored> = static_cast<Stored>(value);
}
#else
// The value must exist in a register at this point: a discarded result cannot
// be dropped, so the call that produced it cannot be dropped either.
template <class T>
inline void Keep(T value)
{
    asm volatile("" : : "r"(value));
}

// The compiler must assume the value was changed here: a loop whose counter
// passes through this cannot be collapsed or deleted.
template <class T>
inline void Touch(T& value)
{
    asm volatile("" : "+r"(value));
}

template <class T>
inline void Advance(T& counter)
{
    ++counter;
}

// Touch, for one arm of a branch whose arms compute the same value. The arm's
// number is an operand of the statement, so the statements of two arms are not
// the same and the optimiser cannot merge the arms; neither emits an
// instruction.
template <int Arm, class T>
inline void TouchArm(T& value)
{
    asm volatile("" : "+r"(value) : "n"(Arm));
}
#endif

} // namespace WordOps::OptimizerBarrier
