/*
 * Scans the arguments and the environment for display choices, changing neither.
 */
#include "DisplayOptions.h"

#include <cstdlib>
#include <string_view>

DisplayOptions ReadDisplayOptions(int argc, const char* const argv[])
{
    DisplayOptions options;
    // Skips the program name; the last display given wins, so "-display :0 -display :1" leaves
    // ":1".
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Qt's plugin takes the option only with a value after it.
        if ((argument == "-display" || argument == "--display") && i + 1 < argc)
            options.XDisplay = argv[++i];
        else if (argument == "-platform" || argument == "--platform")
            options.Platform = true;
    }
    return options;
}

bool IsSetInEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable gives null, so that is tested before reading a character.
    return value != nullptr && *value != '\0';
}
