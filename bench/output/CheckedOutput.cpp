#include "CheckedOutput.h"

#include "Defaults.h"
#include "Wording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <random>
#include <string_view>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
constexpr bool TextEndsLinesInCrLf = true;
#else
constexpr bool TextEndsLinesInCrLf = false;
#endif

// Whether the shell closed standard output, which then is what to say of it.
bool StandardOutputClosed = false;
// Whether a write has failed and been said.
bool AnyNotWritten = false;

// One line for a write that failed; why is empty when it is not known (the
// failure came earlier than the check).
void SayNotWritten(const std::string& what, const std::string& why)
{
    AnyNotWritten = true;
    std::fflush(stdout);
    if (!why.empty())
        std::fprintf(stderr, "wordbench-bench: cannot write %s: %s\n", what.c_str(), why.c_str());
    else
        std::fprintf(stderr, "wordbench-bench: cannot write %s\n", what.c_str());
}

std::string ErrnoText(int error)
{
    return error != 0 ? std::strerror(error) : std::string();
}

// A name for a file beside another, short whatever that one's name, so that
// a name that fits on disk fits with it.
template <typename Char>
std::basic_string<Char> TemporaryName()
{
    static std::mt19937_64 random{std::random_device()()};
    std::string name = ".wordbench-bench-";
    auto value = random();
    for (int i = 0; i < 12; ++i, value >>= 4)
        name.push_back("0123456789abcdef"[value & 15U]);
    name += ".part";
    // All of it ASCII, which is the same in any width of character.
    return std::basic_string<Char>(name.begin(), name.end());
}

// The folder a file's name is in, to put another beside it, with its
// separator.
template <typename Char>
std::basic_string<Char> FolderOf(const std::basic_string<Char>& path, std::basic_string_view<Char> separators)
{
    const auto end = path.find_last_of(separators);
    return end == std::basic_string<Char>::npos ? std::basic_string<Char>() : path.substr(0, end + 1);
}

#if defined(_WIN32)

std::wstring Wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string SystemText(DWORD error)
{
    std::string text = std::system_category().message(static_cast<int>(error));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

// Writes all of text to handle: why not, or nothing.
std::string WriteAll(HANDLE handle, std::string_view text)
{
    while (!text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30));
        DWORD written = 0;
        if (WriteFile(handle, text.data(), chunk, &written, nullptr) == 0)
            return SystemText(GetLastError());
        text.remove_prefix(written);
    }
    return {};
}

// A new file beside target, created only when no file of its name is there.
HANDLE CreateBeside(const std::wstring& target, std::wstring& temporary, DWORD flags)
{
    const std::wstring folder = FolderOf<wchar_t>(target, L"\\/:");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + TemporaryName<wchar_t>();
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    return INVALID_HANDLE_VALUE;
}

#else

// Writes all of text to descriptor: why not, or nothing.
std::string WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::strerror(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// A new file beside target, created only when no file of its name is there
// (not even a link), readable by its owner alone until it has its mode.
int CreateBeside(const std::string& target, std::string& temporary, mode_t mode)
{
    const std::string folder = FolderOf<char>(target, "/");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + TemporaryName<char>();
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

// The name path leads to, its links followed: the file to replace, which
// need not exist. False, with errno set, when it cannot be followed.
bool FollowLinks(std::string path, std::string& target)
{
    // As many links as the system follows itself before it gives up.
    for (int links = 0; links <= 40; ++links) {
        struct stat status { };
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return false;
            target = path;
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            target = path;
            return true;
        }
        std::string named(4096, '\0');
        const ssize_t length = readlink(path.c_str(), named.data(), named.size());
        if (length < 0)
            return false;
        named.resize(static_cast<std::size_t>(length));
        path = named.starts_with('/') ? named : FolderOf<char>(path, "/") + named;
    }
    errno = ELOOP;
    return false;
}

bool SameFile(const struct stat& file, int descriptor)
{
    struct stat status { };
    return fstat(descriptor, &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
}

#endif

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
        SayNotWritten("standard output", "it is closed");
    else
        SayNotWritten("standard output", flushed ? std::string() : ErrnoText(error));
    return false;
}

int CheckedExit(int status)
{
    return StandardOutputWritten() && !AnyNotWritten ? status : ExitStatus::WriteFailed;
}

int WriteThrew(const std::system_error& error)
{
    // Its own text names the library's call; what failed is standard output.
    SayNotWritten("standard output", StandardOutputClosed ? "it is closed" : ErrnoText(error.code().value()));
    return ExitStatus::WriteFailed;
}

OutputFile::OutputFile(std::string what, bool text) : What(std::move(what)), Text(text) { }

OutputFile::~OutputFile()
{
#if defined(_WIN32)
    if (Handle != nullptr)
        CloseHandle(Handle);
#else
    if (Descriptor >= 0)
        close(Descriptor);
#endif
}

void OutputFile::SayNot(const std::string& why) const
{
    SayNotWritten(What + " " + Wording::Quoted(Name), why);
}

#if defined(_WIN32)

bool OutputFile::Open(const std::string& path)
{
    Name = path;
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SayNot("it is a folder");
        return false;
    }
    std::wstring target = wide;
    const HANDLE existing = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            SayNot(SystemText(error));
            return false;
        }
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
        // A console, NUL or a pipe: written in place.
        How = Way::InPlace;
        Handle = existing;
        Opened = true;
        return true;
    } else {
        // Through a link, the file it names is the one replaced.
        std::wstring final(32768, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(existing, final.data(), static_cast<DWORD>(final.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length > 0 && length < final.size()) {
            final.resize(length);
            target = final;
        }
        CloseHandle(existing);
    }
    // Whether the folder takes a new file, found now rather than after the run.
    std::wstring probe;
    const HANDLE created = CreateBeside(target, probe, FILE_FLAG_DELETE_ON_CLOSE);
    if (created == INVALID_HANDLE_VALUE) {
        SayNot(SystemText(GetLastError()));
        return false;
    }
    CloseHandle(created);
    Target = target;
    Opened = true;
    return true;
}

#endif

bool OutputFile::Close()
{
    if (!Opened)
        return true;
    Opened = false;
    std::string text = Held.str();
    if (Text && TextEndsLinesInCrLf) {
        std::string ended;
        ended.reserve(text.size() + text.size() / 16);
        for (const char c : text) {
            if (c == '\n')
                ended.push_back('\r');
            ended.push_back(c);
        }
        text = std::move(ended);
    }
    std::string problem;
    switch (How) {
    case Way::StandardOutput:
    case Way::StandardError: {
        std::FILE* stream = How == Way::StandardOutput ? stdout : stderr;
        std::fflush(stdout);
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0)
            problem = ErrnoText(errno);
        if (problem.empty() && std::ferror(stream) != 0)
            problem = "it could not be written";
        break;
    }
    case Way::InPlace:
#if defined(_WIN32)
        problem = WriteAll(Handle, text);
        CloseHandle(Handle);
        Handle = nullptr;
#else
        problem = WriteAll(Descriptor, text);
        if (close(Descriptor) != 0 && problem.empty())
            problem = std::strerror(errno);
        Descriptor = -1;
#endif
        break;
    case Way::Replaced: {
#if defined(_WIN32)
        std::wstring temporary;
        const HANDLE out = CreateBeside(Target, temporary, 0);
        if (out == INVALID_HANDLE_VALUE) {
            problem = SystemText(GetLastError());
            break;
        }
        problem = WriteAll(out, text);
        if (problem.empty() && FlushFileBuffers(out) == 0)
            problem = SystemText(GetLastError());
        CloseHandle(out);
        // MoveFileEx replaces the file there within one volume, as rename
        // does on POSIX.
        if (problem.empty()
            && MoveFileExW(temporary.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
            problem = SystemText(GetLastError());
        if (!problem.empty())
            DeleteFileW(temporary.c_str());
#else
        std::string temporary;
        const int out = CreateBeside(Target, temporary, Mode >= 0 ? S_IRUSR | S_IWUSR : 0666);
        if (out < 0) {
            problem = std::strerror(errno);
            break;
        }
        problem = WriteAll(out, text);
        // The old file's permissions, which the new one takes over.
        if (problem.empty() && Mode >= 0 && fchmod(out, static_cast<mode_t>(Mode)) != 0)
            problem = std::strerror(errno);
        if (close(out) != 0 && problem.empty())
            problem = std::strerror(errno);
        if (problem.empty() && rename(temporary.c_str(), Target.c_str()) != 0)
            problem = std::strerror(errno);
        if (!problem.empty())
            unlink(temporary.c_str());
#endif
        break;
    }
    }
    if (!problem.empty())
        SayNot(problem);
    return problem.empty();
}

#if !defined(_WIN32)

bool OutputFile::Open(const std::string& path)
{
    Name = path;
    struct stat status { };
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            SayNot("it is a folder");
            return false;
        }
        const bool standardOutput = SameFile(status, STDOUT_FILENO);
        if (standardOutput || SameFile(status, STDERR_FILENO)) {
            How = standardOutput ? Way::StandardOutput : Way::StandardError;
            Opened = true;
            return true;
        }
        if (!S_ISREG(status.st_mode)) {
            // Without waiting: a FIFO no one reads would hold the run for ever.
            Descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (Descriptor < 0) {
                SayNot(errno == ENXIO ? "no one reads it" : std::strerror(errno));
                return false;
            }
            fcntl(Descriptor, F_SETFL, fcntl(Descriptor, F_GETFL) & ~O_NONBLOCK);
            How = Way::InPlace;
            Opened = true;
            return true;
        }
        // A file that may not be written is kept; one made read-only for
        // everyone is kept even from the administrator, who could.
        if (access(path.c_str(), W_OK) != 0) {
            SayNot(std::strerror(errno));
            return false;
        }
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            SayNot("it is read-only");
            return false;
        }
        Mode = static_cast<int>(status.st_mode & 07777);
    } else if (errno != ENOENT) {
        SayNot(std::strerror(errno));
        return false;
    }
    if (!FollowLinks(path, Target)) {
        SayNot(std::strerror(errno));
        return false;
    }
    // Whether the folder takes a new file, found now rather than after the run.
    std::string probe;
    const int created = CreateBeside(Target, probe, S_IRUSR | S_IWUSR);
    if (created < 0) {
        SayNot(std::strerror(errno));
        return false;
    }
    close(created);
    unlink(probe.c_str());
    How = Way::Replaced;
    Opened = true;
    return true;
}

#endif

bool ReadWhole(const std::string& path, std::size_t limit, std::string& text, std::string& problem)
{
#if defined(_WIN32)
    std::FILE* in = _wfopen(Wide(path).c_str(), L"rb");
#else
    std::FILE* in = std::fopen(path.c_str(), "rb");
#endif
    if (in == nullptr) {
        problem = std::strerror(errno);
        return false;
    }
    text.clear();
    char chunk[65536];
    std::size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, in)) > 0 && text.size() <= limit)
        text.append(chunk, read);
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    std::fclose(in);
    if (failed) {
        problem = ErrnoText(error);
        if (problem.empty())
            problem = "it cannot be read";
        return false;
    }
    if (text.size() > limit) {
        problem = "it is larger than " + std::to_string(limit / (1024 * 1024)) + " MB";
        return false;
    }
    return true;
}
