#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <system_error>

// Output that arrives or is said not to: standard output, and every file the
// program is told to write, checked when the program is done with it, so that
// a full disk, a closed descriptor or a folder that is not there ends the run
// with a line on stderr and a failing status, not with the output silently
// lost.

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

// A file written whole, or said not to be: --benchmark_out, or any output
// of a run that goes into a file of its own. Opened, created or emptied, before
// anything runs, so that one that cannot be written is found before the time
// is spent; what goes into it is held and written at Close, where every
// failure is seen.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False, after a line on stderr saying why, when path cannot be written.
    bool Open(const std::string& path);
    bool IsOpen() const { return File != nullptr; }

    // What the file is to hold.
    std::ostream& Stream() { return Text; }

    // Writes what Stream() holds and closes the file: true when all of it
    // arrived; otherwise a line on stderr has said why not.
    bool Close();

private:
    std::string Path;
    std::FILE* File = nullptr;
    std::ostringstream Text;
};
