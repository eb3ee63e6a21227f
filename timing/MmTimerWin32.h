#pragma once

// Windows only: whether the multimedia timer of the system's winmm.dll could
// be loaded at start-up. Without it the four MmTimer functions do nothing and
// the counter stands still, so the program must not offer any run.
namespace MmTimer {

bool SystemTimerLoaded();

} // namespace MmTimer
