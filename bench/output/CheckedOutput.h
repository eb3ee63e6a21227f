#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <system_error>

// Output that arrives or is said not to: standard output, and every file the
// program is told to write (the page, --benchmark_out), checked when the
// program is done with it, so that a full disk, a closed descriptor or a
// folder that is not there ends the run with a line on stderr and a failing
// status, not with the output silently lost.

// To be called first. A standard stream the shell closed (>&-) is held by a
// descriptor that takes no writes: no file the program opens comes to stand
// in its place, and every write to standard output fails as a write.
void HoldClosedStandardStreams();

// Standard output flushed, C++'s streams and C's: true when everything
// written to it arrived; otherwise a line on stderr has said why not.
bool StandardOutputWritten();

// status, or WriteFailed when standard output or any OutputFile could not
// be written.
int CheckedExit(int status);

// For a write that threw, as the formatting library's do when the C library
// cannot write: says so in a line; WriteFailed.
int WriteThrew(const std::system_error& error);

// A file the program writes, in one way whatever it is. Open, before anything
// runs, finds out what the name is and whether it can be written, so that a
// name that cannot is said before the time is spent; what the file is to hold
// is gathered in Stream() and written at Close:
// - a regular file, or a name not yet taken, is written whole or not at all:
//   into a new file beside it, created exclusively under a name no one else
//   holds (never through a link planted there), then renamed over it, so that
//   the old file stays whole until the new one is complete; an existing file
//   keeps its permissions, and one that may not be written is refused;
// - a link is followed to the file it names, which is the one written, even
//   when it does not exist yet; the link stays;
// - the file that standard output or stderr already is (/dev/stdout, or the
//   file the shell sent it to) is written through that stream, after what is
//   already there;
// - a device, a pipe or a FIFO is written in place, never replaced; a FIFO
//   that no one reads is refused at Open rather than waited on.
// Names are UTF-8; on Windows they are handed to the system as wide names.
class OutputFile {
public:
    // Text has its line ends written as the platform's (CR LF on Windows), as
    // the library writes its files; otherwise the bytes are written as they
    // are.
    explicit OutputFile(std::string what, bool text = false);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False, after a line on stderr saying why, when path cannot be written.
    bool Open(const std::string& path);
    bool IsOpen() const { return Opened; }
    const std::string& Path() const { return Name; }

    // What the file is to hold.
    std::ostream& Stream() { return Held; }

    // Writes what Stream() holds and closes the file: true when all of it
    // arrived; otherwise a line on stderr has said why not.
    bool Close();

    // How the file is written, as Open found it.
    enum class Way { Replaced, InPlace, StandardOutput, StandardError };
    Way WrittenAs() const { return How; }

private:
    std::string What; // how a line names it, e.g. "the report"
    bool Text;
    std::string Name;
    bool Opened = false;
    Way How = Way::Replaced;
    int Mode = -1; // its permissions, when it exists
#if defined(_WIN32)
    std::wstring Target;    // the file to replace, its links followed
    void* Handle = nullptr; // of a device written in place
#else
    std::string Target;  // the file to replace, its links followed
    int Descriptor = -1; // of a device, pipe or FIFO written in place
#endif
    std::ostringstream Held;

    void SayNot(const std::string& why) const;
};

// The whole file at path, up to limit bytes: false, with why in problem,
// when it cannot be read or is larger. Names are UTF-8, as for OutputFile.
bool ReadWhole(const std::string& path, std::size_t limit, std::string& text, std::string& problem);
