#pragma once

#include <string>
#include <string_view>

// Writes text to the file at path whole, or leaves what was there: a regular
// file, or a new one, is written beside it under another name and then put
// in its place, so that a reader never sees it half written. A path that is
// not a regular file (a terminal, /dev/stdout, a pipe) is written to
// directly. Returns what went wrong, in words for one line after the path,
// or nothing.
std::string WriteWhole(const std::string& path, std::string_view text);
