#include "JsonDocument.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace {

// What the library writes for a figure that is not a number (a spread of
// nothing but zeros, say: Windows' process times are coarse), which JSON has
// no words for.
constexpr std::array<std::string_view, 4> NonFinite{"-Infinity", "Infinity", "-NaN", "NaN"};

} // namespace

std::string WithNonFiniteAsNull(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        bool replaced = false;
        for (const std::string_view word : NonFinite) {
            if (text.substr(i, word.size()) == word) {
                out += "null";
                i += word.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += c;
    }
    return out;
}

std::string AsUtf8(std::string_view text)
{
    // The JSON library's own reading of UTF-8: written as a JSON string with
    // its faults replaced, and read back.
    const nlohmann::json string = std::string(text);
    return nlohmann::json::parse(string.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        .get<std::string>();
}

std::string JsonDocument(std::string_view library, std::string_view name, nlohmann::ordered_json member)
{
    // Ordered, so that the library's members keep their order and ours
    // comes last.
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(AsUtf8(WithNonFiniteAsNull(library)));
    if (!document.is_object())
        throw std::runtime_error("it is not a JSON object");
    document[std::string(name)] = std::move(member);
    // A name given in bytes that are not UTF-8 (a file name in Latin-1, say)
    // cannot be JSON: its bytes are written as U+FFFD, as in the library's.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
