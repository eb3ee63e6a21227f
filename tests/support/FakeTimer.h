#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A scripted multimedia timer linked in place of the platform's: it returns
// counter readings from a script and logs every call in order.
namespace FakeTimer {

enum class Call { GetDevCaps, BeginPeriod, EndPeriod, GetTime };

struct Event {
    Call What;
    std::uint32_t Value; // the period asked for, or the reading returned
    bool Probe; // what the probe said at the time of the call
};

// Forgets the log and the script; caps are filled with 1 and 1000000 again.
void Reset();

// Readings returned in order; once they are used up, each further reading is
// one more than the one before.
void Script(std::vector<std::uint32_t> readings);

// Whether timeGetDevCaps fills the record, and with what.
void SetCaps(bool fills, std::uint32_t periodMin = 1, std::uint32_t periodMax = 1000000);

// Called on every timer call; its answer is kept in the event.
void SetProbe(std::function<bool()> probe);

// Called on every counter reading, after the probe.
void SetOnRead(std::function<void()> onRead);

const std::vector<Event>& Log();

// Period requests made and not yet withdrawn.
int OpenRequests();

// The readings one run takes, for three stopwatch readings of overhead, first
// and second (in ms), starting at the counter value start.
std::vector<std::uint32_t> RunReadings(std::uint32_t start, std::int32_t overhead,
                                       std::int32_t first, std::int32_t second);

} // namespace FakeTimer
