#pragma once

#include <optional>

class QCoreApplication;

// The program's command line, read the Qt way. It has no options of its own
// beyond --help and --version; every other option is one of Qt's (-display,
// -platform, -style...), which Qt takes out of the command line as it builds
// the application object.

// --help and --version, answered before any display is opened, so that they
// work where there is none: the status to exit with, or nothing when the
// command line asks for neither.
std::optional<int> AnswerHelpOrVersion(int argc, char* argv[]);

// What is left once Qt has taken its own options: an option or argument
// unknown to the program is told in one line, and the program exits with
// status 1.
void RefuseUnknownArguments(const QCoreApplication& app);
