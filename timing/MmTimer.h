#pragma once

#include <cstdint>

// The four multimedia-timer operations the stopwatch relies on, under their
// Windows names. On Windows they forward to winmm.dll from the system
// directory; elsewhere a small layer of ours provides the same behaviour. Tests
// link a scripted timer in place of either.
namespace MmTimer {

using MMRESULT = std::uint32_t;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

struct TIMECAPS {
    std::uint32_t wPeriodMin;
    std::uint32_t wPeriodMax;
};
static_assert(sizeof(TIMECAPS) == 8, "laid out as the system's TIMECAPS");

// Fills both periods of *caps, in milliseconds; size must be sizeof(TIMECAPS).
MMRESULT timeGetDevCaps(TIMECAPS* caps, std::uint32_t size);

// Requests a timer period of periodMs milliseconds; requests nest.
MMRESULT timeBeginPeriod(std::uint32_t periodMs);

// Withdraws one request made by timeBeginPeriod with the same period.
MMRESULT timeEndPeriod(std::uint32_t periodMs);

// Milliseconds since the system started, wrapping to 0 after 2^32 - 1.
std::uint32_t timeGetTime();

} // namespace MmTimer
