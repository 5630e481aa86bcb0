// Hand-edited JSON: where a bad number stood, and bounded quotations of input.

#include "quarvel/json_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// Names join with dots, array positions follow in brackets counted from 0, and a name with a space
// or a dot is quoted so that its dot is not taken for a separator. A number that is the whole
// document has the empty path. Nine levels are written in full; of ten, the first and last four
// stay and 10 - 8 = 2 are counted, as 60000 - 8 = 59992 are for the deep array.
TEST(JsonInput, NamesThePlaceOfANumberOutOfRange) {
    const struct {
        std::string text;
        std::string path;
    } cases[] = {
        {"1e400", ""},
        {R"({"x": -1e400})", "x"},
        {R"({"a": [1, {"b": 2e308}]})", "a[1].b"},
        {R"([[1], [2, [3]], [4, 1e999]])", "[2][1]"},
        {R"({"a": {"b": []}, "c": [{}, {"d": [0, 0, 9e9999]}]})", "c[1].d[2]"},
        {R"({"odd key": {"x.y": 1e400}})", R"("odd key"."x.y")"},
        // Deep nesting: the first and the last four levels.
        {std::string(60000, '[') + "1e400", "[0][0][0][0]<59992 levels>[0][0][0][0]"},
        {R"({"a": {"b": {"c": {"d": {"e": {"f": {"g": {"h": {"i": 1e400}}}}}}}}})",
         "a.b.c.d.e.f.g.h.i"},
        {R"({"a": {"b": {"c": {"d": {"e": {"f": {"g": {"h": {"i": {"j": 1e400}}}}}}}}}})",
         "a.b.c.d<2 levels>.g.h.i.j"},
    };
    for (const auto& c : cases) {
        try {
            parseJsonInput(c.text);
            // Reached only when the parse returned; FAIL leaves the whole test, so later cases do
            // not run.
            FAIL() << c.text;
        } catch (const JsonInputError& error) {
            EXPECT_EQ(error.kind, JsonInputError::Kind::NumberOutOfRange) << c.text;
            EXPECT_EQ(error.path, c.path) << c.text;
            EXPECT_NE(std::string(error.what()).find("does not fit a double"), std::string::npos);
        }
    }
}

TEST(JsonInput, ParsesStrictlyAndDeepDocumentsWithoutRecursion) {
    // Of two members with the same name the later one wins, whatever its type: the array is gone.
    EXPECT_EQ(parseJsonInput(R"( {"a": [1, 2.5, "x", null, true], "a": {"b": -3}} )"),
              nlohmann::json::parse(R"({"a": {"b": -3}})"));
    for (const char* text : {"", "{} {}", "[1] // note", "{\"a\": 1,}", "[1, 2"}) {
        try {
            parseJsonInput(text);
            FAIL() << text;
        } catch (const JsonInputError& error) {
            EXPECT_EQ(error.kind, JsonInputError::Kind::Syntax) << text;
        }
    }
    // A parser that called itself once per bracket could run out of stack here. The description
    // counts only the outermost array's single element.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const nlohmann::json value = parseJsonInput(deep);
    EXPECT_EQ(describeJson(value), "an array of 1 element");
}

TEST(JsonInput, QuotesInputInBoundedLength) {
    // The limit is 60 bytes, and the count in brackets is that of the whole input. With the
    // two-byte character, 59 + 2 = 61 bytes, a cut at 60 would split it.
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\"b\\c\nd\te\x01", R"("a\"b\\c\nd\te\x01")"},
        {std::string(60, 'x'), "\"" + std::string(60, 'x') + "\""},
        {std::string(61, 'x'), "\"" + std::string(60, 'x') + "\"... (61 bytes)"},
        // A two-byte character across the limit is left out whole.
        {std::string(59, 'x') + "\xc3\xa9", "\"" + std::string(59, 'x') + "\"... (61 bytes)"},
        {std::string(10 << 20, 'y'), "\"" + std::string(60, 'y') + "\"... (10485760 bytes)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteInput(c.text), c.quoted);
    }
    EXPECT_EQ(memberName("cubes"), "cubes");
    EXPECT_EQ(memberName("a b"), R"("a b")");
    EXPECT_EQ(memberName(""), R"("")");
    EXPECT_EQ(memberName(std::string(100, 'k')), "\"" + std::string(60, 'k') + "\"... (100 bytes)");
}

TEST(JsonInput, DescribesValuesWithoutWalkingIntoThem) {
    using nlohmann::json;
    EXPECT_EQ(describeJson(json(nullptr)), "null");
    EXPECT_EQ(describeJson(json(false)), "false");
    EXPECT_EQ(describeJson(json(-0.5)), "-0.5");
    // This is 2^32 + 1: cut to 32 bits it would print as 1.
    EXPECT_EQ(describeJson(json(4294967297u)), "4294967297");
    EXPECT_EQ(describeJson(json("0.002")), "\"0.002\"");
    EXPECT_EQ(describeJson(json::array()), "an array of 0 elements");
    EXPECT_EQ(describeJson(json::parse("[[1, 2], 3]")), "an array of 2 elements");
    EXPECT_EQ(describeJson(json::parse(R"({"a": {"b": 1}})")), "an object of 1 member");
}

}  // namespace
}  // namespace quarvel
