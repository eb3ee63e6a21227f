#pragma once

#include <string>
#include <string_view>

// The texts of this program are plain ASCII, so each char is one UTF-16 unit.
inline std::wstring WidenAscii(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}
