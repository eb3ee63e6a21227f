#pragma once

// Compiler-specific pieces that keep timed work from being optimised away.
// Everything here compiles to no instruction at all on GCC and Clang; on MSVC,
// which has no inline assembly on x64, a volatile store stands in, made both in
// the empty loop and in the measured loops so that the subtraction cancels it.

#if defined(_MSC_VER) && !defined(__clang__)
#define WORDBENCH_NOINLINE __declspec(noinline)
#elif defined(__clang__)
#define WORDBENCH_NOINLINE __attribute__((noinline))
#else
// noipa also stops GCC from cloning the routine for a constant argument or
// inferring facts about it that would let a caller skip the call.
#define WORDBENCH_NOINLINE __attribute__((noipa))
#endif

namespace OptimizerBarrier {

#if defined(_MSC_VER) && !defined(__clang__)
template <class T>
inline void Keep(T value)
{
    static volatile T Sink;
    Sink = value;
}

template <class T>
inline void Touch(T& value)
{
    Keep(value);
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
#endif

} // namespace OptimizerBarrier
