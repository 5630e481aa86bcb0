#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Stored zone records with one damaged member each, shared by the tests of the zone reader
// and of the pendant's `script` command.
namespace damaged_zones {

// A valid, monitored zone on the frame "Table"; the tests replace one member at a time.
inline nlohmann::json intactZone() {
    return {{"color_idx", 2},
            {"disable", false},
            {"feature_name", "Table"},
            {"name", "Slow"},
            {"pose", {0.5, 0.1, 0.1, 0.0, 0.0, 0.3}},
            {"speed", 0.05},
            {"visible", true},
            {"x_minus", -0.1},
            {"x_plus", 0.1},
            {"y_minus", -0.15},
            {"y_plus", 0.15},
            {"z_minus", -0.05},
            {"z_plus", 0.2}};
}

struct Case {
    std::string member;
    nlohmann::json stored;  // the member's value in the damaged record
    nlohmann::json loaded;  // the value the zone gets
    // The problem the warning reports; empty for a valid value, which reads without one.
    std::string problem;
    // When set, the text of a number stored in place of kNumber in `stored` (a number that a
    // JSON value cannot hold, such as 1e400).
    std::string number = "";
};

// Stands in `Case::stored` for the number text of the case.
inline const char* const kNumber = "<number>";

// The record with `member` set to `value`.
inline nlohmann::json with(const std::string& member, const nlohmann::json& value) {
    nlohmann::json zone = intactZone();
    zone[member] = value;
    return zone;
}

inline std::string typeError(const std::string& expected, const std::string& found) {
    return "[json.exception.type_error.302] type must be " + expected + ", but is " + found;
}

inline std::string outOfIntRange(const std::string& number) {
    return "number " + number + " is outside the range of int";
}

inline std::string outOfDoubleRange(const std::string& number) {
    return "number " + number + " is outside the range of double";
}

// The stored "cubes" text: a list holding the damaged record.
inline std::string storedText(const Case& c) {
    std::string text = nlohmann::json::array({with(c.member, c.stored)}).dump();
    if (!c.number.empty()) {
        const std::string placeholder = std::string("\"") + kNumber + "\"";
        text.replace(text.find(placeholder), placeholder.size(), c.number);
    }
    return text;
}

// The stored "cubes" text of the valid record holding what the damaged one loads as.
inline std::string loadedText(const Case& c) {
    return nlohmann::json::array({with(c.member, c.loaded)}).dump();
}

// The case in a trace line.
inline std::string describe(const Case& c) {
    return c.member + " stored as " + (c.number.empty() ? c.stored.dump() : c.number);
}

// Each member in turn of the wrong type, outside its type's range, or null; then valid edge
// values that read as before. Doubles and booleans have no range a parsed document can leave.
inline std::vector<Case> cases() {
    using nlohmann::json;
    const json zeros = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<Case> list = {
        {"name", 5, "", typeError("string", "number")},
        {"name", nullptr, "", typeError("string", "null")},
        {"name", {"Slow"}, "", typeError("string", "array")},
        {"feature_name", true, "", typeError("string", "boolean")},
        {"feature_name", nullptr, "", typeError("string", "null")},
        {"pose", "0.5 0.1 0.1", zeros, typeError("array", "string")},
        {"pose", {0.5, "0.1", 0.1, 0, 0, 0.3}, zeros, typeError("number", "string")},
        {"pose", {0.5, 0.1, nullptr, 0, 0, 0.3}, zeros, typeError("number", "null")},
        {"pose", nullptr, zeros, typeError("array", "null")},
        {"disable", 1, false, typeError("boolean", "number")},
        {"disable", "true", false, typeError("boolean", "string")},
        {"disable", nullptr, false, typeError("boolean", "null")},
        {"visible", 0, true, typeError("boolean", "number")},
        {"visible", nullptr, true, typeError("boolean", "null")},
        {"color_idx", "2", 0, typeError("number", "string")},
        {"color_idx", true, 0, typeError("number", "boolean")},
        {"color_idx", nullptr, 0, typeError("number", "null")},
        {"color_idx", 1e10, 0, outOfIntRange("10000000000.0")},
        {"color_idx", 4294967297LL, 0, outOfIntRange("4294967297")},
        {"color_idx", 2147483648LL, 0, outOfIntRange("2147483648")},
        {"color_idx", -2147483649LL, 0, outOfIntRange("-2147483649")},
        {"color_idx", 18446744073709551615ULL, 0, outOfIntRange("18446744073709551615")},
        {"color_idx", -1e300, 0, outOfIntRange("-1e+300")},
        {"speed", "0.05", 0.01, typeError("number", "string")},
        {"speed", true, 0.01, typeError("number", "boolean")},
        {"speed", {0.05}, 0.01, typeError("number", "array")},
        {"speed", nullptr, 0.01, typeError("number", "null")},
        // Numbers beyond the range of a double.
        {"speed", kNumber, 0.01, outOfDoubleRange("1e400"), "1e400"},
        {"speed", kNumber, 0.01, outOfDoubleRange("-1e400"), "-1e400"},
        {"x_plus", kNumber, 0.0, outOfDoubleRange("1e400"), "1e400"},
        {"z_minus", kNumber, 0.0, outOfDoubleRange("-1e400"), "-1e400"},
        {"y_plus", kNumber, 0.0, outOfDoubleRange("1.8e308"), "1.8e308"},
        {"pose", {0.5, 0.1, kNumber, 0, 0, 0.3}, zeros, outOfDoubleRange("1e999"), "1e999"},
        {"pose", {0.5, 0.1, 0.1, 0, kNumber, 0.3}, zeros, outOfDoubleRange("-1e400"), "-1e400"},
        {"color_idx", kNumber, 0, outOfDoubleRange("1e400"), "1e400"},
        {"color_idx", kNumber, 0, outOfDoubleRange("-1e400"), "-1e400"},
        {"color_idx", kNumber, 0, outOfDoubleRange("1e999"), "1e999"},
        {"name", kNumber, "", outOfDoubleRange("1E+400"), "1E+400"},
        {"disable", kNumber, false, outOfDoubleRange("-1.5e400"), "-1.5e400"},
        {"visible", kNumber, true, outOfDoubleRange(std::string(400, '9')), std::string(400, '9')},
        // Valid values, read as before.
        {"color_idx", 7, 7, ""},
        {"color_idx", -1, -1, ""},
        {"color_idx", 2147483647LL, 2147483647, ""},
        {"color_idx", -2147483648LL, -2147483648LL, ""},
        {"color_idx", 3.9, 3, ""},
        {"pose", {0.5, 0.1, 0.1}, {0.5, 0.1, 0.1}, ""},
        {"speed", 1, 1.0, ""},
        // Tiny numbers read as zero, and the largest double reads as itself.
        {"speed", kNumber, 0.0, "", "1e-400"},
        {"x_minus", kNumber, 0.0, "", "-1e-400"},
        {"x_plus", kNumber, 1.7976931348623157e308, "", "1.7976931348623157e308"},
    };
    for (const char* face : {"x_plus", "x_minus", "y_plus", "y_minus", "z_plus", "z_minus"}) {
        list.push_back({face, "0.1", 0.0, typeError("number", "string")});
        list.push_back({face, false, 0.0, typeError("number", "boolean")});
        list.push_back({face, nullptr, 0.0, typeError("number", "null")});
    }
    return list;
}

// The zone named in the warnings: by its name, or by its position when it has none.
inline std::string zoneLabel(const Case& c) {
    return c.member == "name" ? "zone at index 0" : "zone \"Slow\"";
}

// The end of the one warning a damaged record logs.
inline std::string warningTail(const Case& c) {
    return "FutureCube from_json error: " + c.problem + " (" + zoneLabel(c) + ", member \"" +
           c.member + "\")" + (c.member == "speed" ? ", speed set to 0.01 m/s" : "");
}

}  // namespace damaged_zones
