/*
 * Implements the multimedia timer calls as fakes that share namespace-level state with the
 * controls a test uses: the test sets readings, caps and hooks, runs the timed code, then inspects
 * the log. That state outlives a single test, so Reset has to run between tests. Nothing is
 * locked.
 */
#include "FakeTimer.h"

#include "MmTimer.h"

#include <cstddef>
#include <utility>

namespace FakeTimer {

namespace {

std::vector<Event> Events;
std::vector<std::uint32_t> Readings;
std::size_t NextReading = 0;
std::uint32_t LastReading = 0;
bool CapsFilled = true;
std::uint32_t CapsMin = 1;
std::uint32_t CapsMax = 1000000;
int Open = 0;
std::function<bool()> ProbeFn;
std::function<void()> OnReadFn;

void Record(Call what, std::uint32_t value)
{
    // The probe runs before the event is appended, so a probe that looks at the log does not find
    // the current call there.
    Events.push_back({what, value, ProbeFn ? ProbeFn() : false});
}

} // namespace

void Reset()
{
    Events.clear();
    Readings.clear();
    NextReading = 0;
    LastReading = 0;
    CapsFilled = true;
    CapsMin = 1;
    CapsMax = 1000000;
    Open = 0;
    ProbeFn = nullptr;
    OnReadFn = nullptr;
}

void Script(std::vector<std::uint32_t> readings)
{
    Readings = std::move(readings);
    // LastReading stays, so an empty script continues from the previous reading.
    NextReading = 0;
}

void SetCaps(bool fills, std::uint32_t periodMin, std::uint32_t periodMax)
{
    CapsFilled = fills;
    CapsMin = periodMin;
    CapsMax = periodMax;
}

void SetProbe(std::function<bool()> probe)
{
    ProbeFn = std::move(probe);
}

void SetOnRead(std::function<void()> onRead)
{
    OnReadFn = std::move(onRead);
}

const std::vector<Event>& Log()
{
    return Events;
}

int OpenRequests()
{
    return Open;
}

// With (100, 2, 30, 40) the stopwatch's last reset before the first measurement starts it at 102
// and the next reading is 104, giving 2; the later pairs are 105 to 135 and 137 to 177.
std::vector<std::uint32_t> RunReadings(std::uint32_t start, std::int32_t overhead,
                                       std::int32_t first, std::int32_t second)
{
    std::vector<std::uint32_t> r;
    std::uint32_t t = start;
    // A Reset reads t, then t + 1 (the tick edge), then t + 1 again.
    auto reset = [&] {
        r.push_back(t);
        r.push_back(t + 1);
        r.push_back(t + 1);
        ++t;
    };
    auto elapsed = [&](std::int32_t ms) {
        // Unsigned addition wraps modulo 2^32, so a start near the top yields a counter that rolls
        // over mid-run.
        t += static_cast<std::uint32_t>(ms);
        r.push_back(t);
    };
    reset(); // S1 created
    reset();
    elapsed(overhead);
    reset();
    elapsed(first);
    reset(); // S2 created
    reset();
    elapsed(second);
    return r;
}

} // namespace FakeTimer

namespace MmTimer {

MMRESULT timeGetDevCaps(TIMECAPS* caps, std::uint32_t size)
{
    FakeTimer::Record(FakeTimer::Call::GetDevCaps, size);
    if (!FakeTimer::CapsFilled)
        return TIMERR_NOCANDO;
    caps->wPeriodMin = FakeTimer::CapsMin;
    caps->wPeriodMax = FakeTimer::CapsMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(std::uint32_t periodMs)
{
    // Counted before recording, so a probe calling OpenRequests already sees this request.
    ++FakeTimer::Open;
    FakeTimer::Record(FakeTimer::Call::BeginPeriod, periodMs);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(std::uint32_t periodMs)
{
    --FakeTimer::Open;
    FakeTimer::Record(FakeTimer::Call::EndPeriod, periodMs);
    return TIMERR_NOERROR;
}

std::uint32_t timeGetTime()
{
    using namespace FakeTimer;
    // The fallback must advance: CStopWatch::Reset spins until the reading changes.
    std::uint32_t value = NextReading < Readings.size() ? Readings[NextReading++] : LastReading + 1;
    LastReading = value;
    Record(Call::GetTime, value);
    if (OnReadFn)
        OnReadFn();
    return value;
}

} // namespace MmTimer
