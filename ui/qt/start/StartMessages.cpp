/*
 * Builds the one-line explanation for a window that cannot open, either because no platform loaded
 * or because the display stayed silent. Both message builders join clauses with "; " and close
 * with a full stop and a newline. The clauses come from shared helpers that take the display's
 * state as a phrase, so a failed connection and a timeout name the display alike. The environment
 * is read at each call and nothing is kept.
 */
#include "StartMessages.h"

#include <cstdlib>

namespace {

// The X display Qt opens: -display wins over DISPLAY, as in Qt's X11 plugin.
std::string XDisplayNamed(const DisplayOptions& options, const char* state)
{
    if (!options.XDisplay.empty())
        return "the X display " + Quoted(options.XDisplay) + " (-display) " + state;
    // Must precede the getenv below: an unset variable gives null, from which no string_view can
    // be made.
    if (!IsSetInEnvironment("DISPLAY"))
        return "no X display is named (DISPLAY is not set)";
    return "the X display " + Quoted(std::getenv("DISPLAY")) + " (DISPLAY) " + state;
}

std::string WaylandDisplayNamed(const char* state)
{
    if (!IsSetInEnvironment("WAYLAND_DISPLAY"))
        return "no Wayland display is named (WAYLAND_DISPLAY is not set)";
    return "the Wayland display " + Quoted(std::getenv("WAYLAND_DISPLAY")) + " (WAYLAND_DISPLAY) " + state;
}

// What one platform plugin needed, named as the user set it.
std::string Described(std::string_view platform, const DisplayOptions& options, std::string_view xcbRefusal)
{
    if (platform == "xcb") {
        if (xcbRefusal.empty())
            return XDisplayNamed(options, "cannot be reached");
        return XDisplayNamed(options, "refused the connection") + " (not authorised: " + std::string(xcbRefusal) + ")";
    }
    // Matches by prefix, so "wayland-egl" counts too; substr merely shortens for names under seven
    // characters.
    if (platform.substr(0, 7) == "wayland")
        return WaylandDisplayNamed("cannot be reached");
    // With QT_QPA_PLATFORM=foo and "foo" tried, this reads: Qt has no platform "foo"
    // (QT_QPA_PLATFORM).
    std::string text = "Qt has no platform " + Quoted(platform);
    if (IsSetInEnvironment("QT_QPA_PLATFORM"))
        text += " (QT_QPA_PLATFORM)";
    return text;
}

} // namespace

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string UnreachableDisplayMessage(const std::vector<std::string>& platformsTried, const DisplayOptions& options,
                                      std::string_view xcbRefusal)
{
    std::string line = "wordbench could not open its window: ";
    if (platformsTried.empty())
        line += "Qt could not connect to the display";
    for (std::size_t i = 0; i < platformsTried.size(); ++i) {
        if (i > 0)
            line += "; ";
        line += Described(platformsTried[i], options, xcbRefusal);
    }
    return line + ".\n";
}

std::string SilentDisplayMessage(const DisplayOptions& options)
{
    // Kept in a named string because the helpers receive a pointer into it.
    const std::string state = "did not answer within " + std::to_string(DisplayAnswerSeconds) + " s";
    std::vector<std::string> named;
    // In the order Qt tries them when it is not told which.
    if (IsSetInEnvironment("WAYLAND_DISPLAY"))
        named.push_back(WaylandDisplayNamed(state.c_str()));
    if (!options.XDisplay.empty() || IsSetInEnvironment("DISPLAY"))
        named.push_back(XDisplayNamed(options, state.c_str()));
    std::string line = "wordbench could not open its window: ";
    // Reached when neither variable nor -display names a display.
    if (named.empty())
        line += "the display " + state;
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (i > 0)
            line += "; ";
        line += named[i];
    }
    return line + ".\n";
}
