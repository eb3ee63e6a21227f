// The multimedia timer on Linux. The monotonic clock already has far finer
// steps than a millisecond, so a period request changes nothing about the
// counter; requests are still counted so that they nest and must be matched.
#include "MmTimer.h"

#include <ctime>
#include <map>

namespace MmTimer {

namespace {

// Windows reports these bounds for its own timer device.
constexpr std::uint32_t PeriodMinMs = 1;
constexpr std::uint32_t PeriodMaxMs = 1000000;

// Outstanding requests for each period. As on Windows, an end must match an
// earlier begin of the same period.
std::map<std::uint32_t, unsigned long> OpenRequests;

} // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, std::uint32_t size)
{
    if (caps == nullptr || size < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = PeriodMinMs;
    caps->wPeriodMax = PeriodMaxMs;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(std::uint32_t periodMs)
{
    if (periodMs < PeriodMinMs || periodMs > PeriodMaxMs)
        return TIMERR_NOCANDO;
    ++OpenRequests[periodMs];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(std::uint32_t periodMs)
{
    const auto open = OpenRequests.find(periodMs);
    if (open == OpenRequests.end())
        return TIMERR_NOCANDO;
    if (--open->second == 0)
        OpenRequests.erase(open);
    return TIMERR_NOERROR;
}

std::uint32_t timeGetTime()
{
    // CLOCK_BOOTTIME counts from the start of the system and, as on Windows,
    // goes on through suspend.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto ms = static_cast<unsigned long long>(now.tv_sec) * 1000ull
        + static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
    return static_cast<std::uint32_t>(ms);
}

} // namespace MmTimer
