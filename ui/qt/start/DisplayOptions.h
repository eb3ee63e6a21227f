#pragma once

#include <string>

// What the command line says of the display, in the options Qt itself reads
// to find one: -display NAME (an X display; also --display) and
// -platform NAME.
struct DisplayOptions {
    std::string XDisplay; // empty when not given
    bool Platform = false;
};

DisplayOptions ReadDisplayOptions(int argc, const char* const argv[]);

// Whether the environment variable NAME is set to something: an empty one
// names nothing, which is how Qt reads it too.
bool IsSetInEnvironment(const char* name);
