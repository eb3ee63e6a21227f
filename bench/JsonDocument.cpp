#include "JsonDocument.h"

#include <stdexcept>
#include <utility>

std::string JsonDocument(std::string_view library, std::string_view name, nlohmann::ordered_json member)
{
    // Ordered, so that the library's members keep their order and ours
    // comes last.
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(library);
    if (!document.is_object())
        throw std::runtime_error("it is not a JSON object");
    document[std::string(name)] = std::move(member);
    return document.dump(2) + "\n";
}
