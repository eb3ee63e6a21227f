#pragma once

// The conversion of BitSetByPower's power to its 32-bit mask: to the nearest
// integer with ties to even (0.5 becomes 0, 2.5 becomes 2), inline and without
// a call of a library rounding helper. For x from 0 to 2^31 - 1.

#include <cfloat>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define WORDBENCH_SSE2_CONVERSION 1
#endif

namespace WordOps::MaskRounding {

#ifdef WORDBENCH_SSE2_CONVERSION
// One cvtsd2si, which rounds by the current rounding mode: by default to
// nearest, ties to even.
inline std::int32_t BySse2(double x)
{
    return _mm_cvtsd_si32(_mm_set_sd(x));
}
#endif

// Where there is no SSE2: 2^52 + x has no bits left for a fraction, so the
// addition rounds x to an integer by the current rounding mode, and the
// subtraction is exact; the conversion of the integral result truncates
// nothing. Needs double arithmetic rounded to double, not to a wider format.
inline std::int32_t ByAddition(double x)
{
    const double rounded = (x + 0x1p52) - 0x1p52;
    return static_cast<std::int32_t>(rounded);
}

inline std::int32_t ToMask(double x)
{
#ifdef WORDBENCH_SSE2_CONVERSION
    return BySse2(x);
#else
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "rounding by addition needs double arithmetic rounded to double"
#endif
    return ByAddition(x);
#endif
}

} // namespace WordOps::MaskRounding
