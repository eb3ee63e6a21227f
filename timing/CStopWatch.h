#pragma once

#include <cstdint>

// Elapsed real time in whole milliseconds, read from the multimedia timer.
// While an instance exists it holds one request for a 1 ms timer period, so
// that the millisecond counter advances in 1 ms steps.
class CStopWatch {
public:
    CStopWatch();
    ~CStopWatch();

    // Each instance stands for exactly one period request.
    CStopWatch(const CStopWatch&) = delete;
    CStopWatch& operator=(const CStopWatch&) = delete;

    // Milliseconds since the last Reset; one counter read and nothing else,
    // since it is read right after a timed loop.
    std::int32_t Elapsed() const;

    // The timer device's periods as reported when this instance was created.
    std::int32_t MinimumResolution() const;
    std::int32_t MaximumResolution() const;

    // Starts the measurement again, just after a tick edge of the counter.
    void Reset();

private:
    std::int32_t StartTick = 0;
    std::int32_t MinimumResolutionMs = 0;
    std::int32_t MaximumResolutionMs = 0;
};
