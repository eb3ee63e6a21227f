#include "Desktop.h"

#include <cstdlib>
#include <string_view>

namespace {

// An empty variable names no display, which is how Qt reads it too.
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

const char NoDesktopMessage[] =
    "wordbench needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set.\n";

bool HasGraphicalDesktop(int argc, const char* const argv[])
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        if (IsSet(name))
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    return false;
}
