#include "CStopWatch.h"

#include "MmTimer.h"

namespace {

constexpr std::uint32_t RequestedPeriodMs = 1;

// The counter's 32-bit pattern, stored and returned as signed milliseconds.
std::int32_t AsSigned(std::uint32_t ticks)
{
    return static_cast<std::int32_t>(ticks);
}

} // namespace

CStopWatch::CStopWatch()
{
    // Results of the timer calls are deliberately ignored: if the device caps
    // cannot be read, the zeroed record leaves both resolutions at 0.
    MmTimer::TIMECAPS caps = {0, 0};
    MmTimer::timeGetDevCaps(&caps, sizeof caps);
    MinimumResolutionMs = AsSigned(caps.wPeriodMin);
    MaximumResolutionMs = AsSigned(caps.wPeriodMax);
    MmTimer::timeBeginPeriod(RequestedPeriodMs);
    Reset();
}

CStopWatch::~CStopWatch()
{
    MmTimer::timeEndPeriod(RequestedPeriodMs);
}

std::int32_t CStopWatch::Elapsed() const
{
    // Unsigned subtraction wraps modulo 2^32, so a counter that wrapped since
    // Reset still gives the true difference.
    return AsSigned(MmTimer::timeGetTime() - static_cast<std::uint32_t>(StartTick));
}

std::int32_t CStopWatch::MinimumResolution() const
{
    return MinimumResolutionMs;
}

std::int32_t CStopWatch::MaximumResolution() const
{
    return MaximumResolutionMs;
}

void CStopWatch::Reset()
{
    const std::uint32_t t0 = MmTimer::timeGetTime();
    StartTick = AsSigned(t0);
    // Spin, without sleeping or yielding, until the counter moves on, then take
    // a fresh reading: the measurement starts just after a tick edge.
    while (MmTimer::timeGetTime() == t0) {
    }
    StartTick = AsSigned(MmTimer::timeGetTime());
}
