#include "CheckedOutput.h"

#include "Defaults.h"
#include "Wording.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Whether the shell closed standard output, which then is what to say of it.
bool StandardOutputClosed = false;
// Whether a write has failed and been said.
bool AnyNotWritten = false;

// One line for a write that failed; error is errno, 0 when it is not known
// (the failure came earlier than the check).
void SayNotWritten(const std::string& what, int error)
{
    AnyNotWritten = true;
    std::fflush(stdout);
    if (error != 0)
        std::fprintf(stderr, "wordbench-bench: cannot write %s: %s\n", what.c_str(), std::strerror(error));
    else
        std::fprintf(stderr, "wordbench-bench: cannot write %s\n", what.c_str());
}

} // namespace

void HoldClosedStandardStreams()
{
#ifndef _WIN32
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        StandardOutputClosed = StandardOutputClosed || fd == STDOUT_FILENO;
        // Standard output read-only, so that a write to it fails; the lowest
        // free descriptor is the one closed, the others being open.
        const int held = open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
#endif
}

bool StandardOutputWritten()
{
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::ferror(stdout) == 0 && std::cout.good())
        return true;
    if (StandardOutputClosed)
        SayNotWritten("standard output: it is closed", 0);
    else
        SayNotWritten("standard output", flushed ? 0 : error);
    return false;
}

int CheckedExit(int status)
{
    return StandardOutputWritten() && !AnyNotWritten ? status : ExitStatus::WriteFailed;
}

int WriteThrew(const std::system_error& error)
{
    // Its own text names the library's call; what failed is standard output.
    SayNotWritten(StandardOutputClosed ? "standard output: it is closed" : "standard output", error.code().value());
    return ExitStatus::WriteFailed;
}

OutputFile::~OutputFile()
{
    if (File != nullptr)
        std::fclose(File);
}

bool OutputFile::Open(const std::string& path)
{
    Path = path;
    // Text, as the library writes its files: CR LF line ends on Windows.
    File = std::fopen(path.c_str(), "w");
    if (File == nullptr) {
        SayNotWritten(Wording::Quoted(Path), errno);
        return false;
    }
    return true;
}

bool OutputFile::Close()
{
    if (File == nullptr)
        return true;
    const std::string text = Text.str();
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), File) == text.size();
    int error = errno;
    if (written && std::fflush(File) != 0) {
        written = false;
        error = errno;
    }
    if (std::fclose(File) != 0 && written) {
        written = false;
        error = errno;
    }
    File = nullptr;
    if (!written)
        SayNotWritten(Wording::Quoted(Path), error);
    return written;
}
