#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

// Writes and closes out; what failed, or nothing.
std::string WriteAndClose(std::FILE* out, std::string_view text)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written)
        return writeError != 0 ? std::strerror(writeError) : "it could not be written";
    if (!closed)
        return errno != 0 ? std::strerror(errno) : "it could not be closed";
    return {};
}

// Puts from in the place of to, replacing a file there.
std::string Replace(const fs::path& from, const fs::path& to)
{
#if defined(_WIN32)
    // MoveFileEx replaces the file there within one volume, as rename does
    // on POSIX.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return {};
    return std::system_category().message(static_cast<int>(GetLastError()));
#else
    std::error_code error;
    fs::rename(from, to, error);
    return error ? error.message() : std::string();
#endif
}

} // namespace

std::string WriteWhole(const std::string& path, std::string_view text)
{
    std::error_code error;
    // A link stays a link: the file it names is the one replaced.
    fs::path target(path);
    if (fs::is_symlink(fs::symlink_status(target, error)))
        target = fs::weakly_canonical(target, error);
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status))
        return "it is a folder";
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe cannot be replaced, and must not be.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            return std::strerror(errno);
        return WriteAndClose(out, text);
    }

    // Beside the target, so that the rename stays on one file system.
    std::random_device random;
    std::string name(1, '.');
    name.append(target.filename().string()).append(1, '.').append(std::to_string(random() % 1000000)).append(".part");
    const fs::path temporary = target.parent_path() / name;
    std::FILE* out = std::fopen(temporary.string().c_str(), "wb");
    if (out == nullptr)
        return std::strerror(errno);
    std::string problem = WriteAndClose(out, text);
    if (problem.empty())
        problem = Replace(temporary, target);
    if (!problem.empty())
        fs::remove(temporary, error);
    return problem;
}
