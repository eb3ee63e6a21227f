#pragma once

// WORDBENCH_NOINLINE keeps a routine a routine: every caller makes a real call
// to it, which is part of what is timed.
#if defined(_MSC_VER) && !defined(__clang__)
#define WORDBENCH_NOINLINE __declspec(noinline)
#elif defined(__clang__)
#define WORDBENCH_NOINLINE __attribute__((noinline))
#else
// noipa also stops GCC from cloning the routine for a constant argument or
// inferring facts about it that would let a caller skip the call.
#define WORDBENCH_NOINLINE __attribute__((noipa))
#endif
