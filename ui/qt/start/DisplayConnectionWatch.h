#pragma once

#include "DisplayOptions.h"

#include <memory>

// Watches Qt connect to the display while the application object is built.
// A display that is named but cannot be reached (a stale DISPLAY, a Wayland
// socket that is gone, an unknown QT_QPA_PLATFORM), that refuses the
// connection (an X server that wants authorisation it is not given) or that
// does not answer at all (a stopped server) makes Qt print several lines and
// abort, or wait for ever; while this exists the program instead prints one
// line that names the display and what went wrong, and exits with status 1.
// Qt's other messages of that time, and what libraries write to the standard
// error meanwhile, are held back and passed on once the connection stands.
// One watch at a time: Qt has one message handler.
class DisplayConnectionWatch {
public:
    explicit DisplayConnectionWatch(const DisplayOptions& options);
    ~DisplayConnectionWatch();
    DisplayConnectionWatch(const DisplayConnectionWatch&) = delete;
    DisplayConnectionWatch& operator=(const DisplayConnectionWatch&) = delete;

    struct State;

private:
    std::unique_ptr<State> Watching;
};
