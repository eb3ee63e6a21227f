#pragma once

#include <string>

// Qt's screen-reader bridge asks the session bus whether a screen reader is
// on, and for the accessibility bus's address (unless AT_SPI_BUS_ADDRESS
// names it), and connects to that bus,
// while the window's buttons are made and afterwards, in calls that wait for
// an answer for up to half a minute each, or for ever. A bus that accepts
// connections and never answers (a stopped dbus-daemon, an accessibility
// service that hangs) then kept the window from showing, or froze it once
// shown, without a word.
//
// This asks the same questions first, each within a deadline. When a bus
// does not answer, Qt is given no session bus, which costs the screen-reader
// bridge and nothing else of the window, and the line returned warns of it;
// it is empty when the buses answer, or when none is named.
std::string KeepSilentBusesFromTheWindow();

// On X11 Qt also connects, as the window's buttons are made, to the
// accessibility bus that the X display names (the root window's AT_SPI_BUS,
// which desktops set so that a program run as another user finds it). Once
// the application object stands, ADDRESS being that name (empty for none),
// this asks that bus too.
std::string KeepASilentDisplayAccessibilityBusFromTheWindow(const std::string& address);

// How long the buses may take, in all, to answer.
inline constexpr int BusAnswerMilliseconds = 2000;
