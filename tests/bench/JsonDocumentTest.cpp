#include "JsonDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LibraryText {
    const char* Name;
    const char* Library;
    const char* Expected; // the document's library part, compact
};

class FromTheLibrary : public ::testing::TestWithParam<LibraryText> {};

// The library writes a spread of nothing but zeros as NaN and an endless one
// as Infinity; the document must still be JSON, and a string that holds
// those words must keep them.
TEST_P(FromTheLibrary, IsOneJsonDocumentWithOurMemberLast)
{
    const LibraryText& c = GetParam();
    const std::string text = JsonDocument(c.Library, "wordbench", {{"unit", "ns per call"}});
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text);
    nlohmann::ordered_json library = document;
    library.erase("wordbench");
    EXPECT_EQ(library.dump(), c.Expected);
    EXPECT_EQ(document.back()["unit"], "ns per call");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FromTheLibrary,
    ::testing::Values(
        LibraryText{"Finite", R"({"b": [{"cpu_time": 1.5e+00}]})", R"({"b":[{"cpu_time":1.5}]})"},
        LibraryText{"NotANumber", R"({"b": [{"cpu_time": NaN, "real_time": -NaN}]})",
                    R"({"b":[{"cpu_time":null,"real_time":null}]})"},
        LibraryText{"Endless", R"({"b": [Infinity, -Infinity, 2]})", R"({"b":[null,null,2]})"},
        LibraryText{"WordsInStrings", R"({"name": "NaN \"Infinity\" -NaN", "x": NaN})",
                    R"({"name":"NaN \"Infinity\" -NaN","x":null})"}),
    [](const ::testing::TestParamInfo<LibraryText>& param) { return std::string(param.param.Name); });

TEST(LibraryJson, NotAnObjectIsRefused)
{
    EXPECT_THROW(JsonDocument("[1, 2]", "wordbench", {}), std::exception);
    EXPECT_THROW(JsonDocument("{\"b\": nan}", "wordbench", {}), std::exception);
}

} // namespace
