/*
 * Checks how a zone travels between its stored JSON text and a FutureCube, and what is logged when
 * the text is damaged. Text is first parsed by parseStoredZones, which keeps numbers too large for
 * a double readable, then from_json fills the zones, and converting a zone to json writes it back.
 * Damage is expected to cost the damaged member and a warning, not the list. Each LogCapture is
 * created just before the reads whose warnings it counts, so its place in a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "damaged_zones.h"
#include "log_capture.h"
#include "node/future_cube.h"
#include "quarvel/host/sdk/host_sdk.h"

using nlohmann::json;

namespace {
// Compared byte for byte, so a new member or a changed default shows up here. The members stand in
// alphabetical order because nlohmann::json keeps object keys sorted.
const char* kDefaultZone =
    R"({"color_idx":0,"disable":false,"feature_name":"","name":"","pose":[0.0,0.0,0.0,0.0,0.0,0.0],)"
    R"("speed":0.2,"visible":true,"x_minus":0.0,"x_plus":0.0,"y_minus":0.0,"y_plus":0.0,)"
    R"("z_minus":0.0,"z_plus":0.0})";

// Parses with parseStoredZones because json::parse would throw on a number such as 1e400 before
// from_json saw any zone. Text that is not JSON still throws to the caller.
QList<FutureCube> readList(const std::string& text) {
    QList<FutureCube> cubes;
    from_json(parseStoredZones(text), cubes);
    return cubes;
}
}  // namespace

TEST(FutureCube, DefaultZoneAndEmptyListSerialiseExactly) {
    EXPECT_EQ(json(FutureCube()).dump(), kDefaultZone);
    EXPECT_EQ(json(QList<FutureCube>()).dump(), "[]");
    QList<FutureCube> one{FutureCube()};
    EXPECT_EQ(json(one).dump(), std::string("[") + kDefaultZone + "]");
}

TEST(FutureCube, WritesRawUtf8AndShortestNumbers) {
    FutureCube cube;
    cube.name = QString::fromUtf8("区域_1");
    // The sum is not the double nearest to 0.3, so its shortest exact text needs 17 digits.
    // Rounded to 0.3 on writing, it would fail the exact comparison after reading back.
    cube.speed = 0.1 + 0.2;
    cube.x_plus = 1e-7;
    const std::string text = json(cube).dump();
    EXPECT_NE(text.find("\"name\":\"区域_1\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"speed\":0.30000000000000004"), std::string::npos) << text;
    EXPECT_NE(text.find("\"x_plus\":1e-07"), std::string::npos) << text;
    FutureCube back = json::parse(text).get<FutureCube>();
    EXPECT_EQ(back.name, cube.name);
    EXPECT_EQ(back.speed, cube.speed);
}

// The frame link takes precedence over the stored feature_name when writing, so a rename reaches
// the text at the next write without touching the zone.
TEST(FutureCube, WritesTheLinkedFramesCurrentName) {
    auto frame = std::make_shared<quarvel::host::HostFeature>(quarvel::host::FeatureSpec{"Table"});
    FutureCube cube;
    cube.feature = frame;
    cube.feature_name = "Stale";
    EXPECT_EQ(json(cube)["feature_name"], "Table");
    frame->rename("Bench");
    EXPECT_EQ(json(cube)["feature_name"], "Bench");
}

TEST(FutureCube, ReadsMembersInOrderAndKeepsWhatWasReadBeforeAnError) {
    struct Case {
        const char* text;
        int zones;
        int warnings;
        QString firstName;
        double firstSpeed;
        int firstColor;
    };
    // A missing speed leaves the default 0.2, but one of the wrong type becomes 0.01. A bad pose
    // does not stop color_idx from being read. An object is walked by its values in key order, so
    // "a" comes before "b", and in the "Solo" case the text and the number 0.3 each become a
    // default zone with a warning.
    const Case cases[] = {
        {"[{}]", 1, 0, "", 0.2, 0},
        {"[]", 0, 0, "", 0, 0},
        {"null", 0, 0, "", 0, 0},
        {R"([{"name":"A","color_idx":3,"speed":"fast"}])", 1, 1, "A", 0.01, 3},
        {R"([{"name":"A","pose":"x","color_idx":3}])", 1, 1, "A", 0.2, 3},
        {"[5]", 1, 1, "", 0.2, 0},
        {R"({"b":{"name":"B"},"a":{"name":"A","speed":0.5}})", 2, 0, "A", 0.5, 0},
        {R"({"name":"Solo","speed":0.3})", 2, 2, "", 0.2, 0},  // member values are the elements
        {R"([{"name":"A","speed":1,"color_idx":2.0,"extra":true}])", 1, 0, "A", 1.0, 2},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const auto cubes = readList(c.text);
        ASSERT_EQ(cubes.size(), c.zones) << c.text;
        EXPECT_EQ(log.warnings().size(), c.warnings) << c.text;
        if (c.warnings > 0) {
            // Tag, the reader's full signature, then the message with the library's text.
            EXPECT_TRUE(
                log.warnings().front().startsWith("[Reduce]->void from_json(const nlohmann::"));
            EXPECT_TRUE(log.warnings().front().contains(
                "FutureCube&) FutureCube from_json error: [json.exception.type_error."))
                << log.warnings().front().toStdString();
        }
        // Cases without zones have no first element; their remaining expected values are not
        // looked at.
        if (c.zones > 0) {
            EXPECT_EQ(cubes[0].name, c.firstName) << c.text;
            EXPECT_EQ(cubes[0].speed, c.firstSpeed) << c.text;
            EXPECT_EQ(cubes[0].color_idx, c.firstColor) << c.text;
            EXPECT_FALSE(cubes[0].feature);
        }
    }
}

TEST(FutureCube, ADamagedMemberCostsOnlyItself) {
    for (const auto& c : damaged_zones::cases()) {
        SCOPED_TRACE(damaged_zones::describe(c));
        LogCapture log;
        const auto cubes = readList(damaged_zones::storedText(c));
        ASSERT_EQ(cubes.size(), 1);
        // The zone as it loads, written back: the intact record with only this member changed.
        json expected = damaged_zones::with(c.member, c.loaded);
        // Must come before the next line blanks the expected name: the written-back zone has no
        // frame link and cannot show what was read.
        EXPECT_EQ(cubes[0].feature_name, expected["feature_name"].get<std::string>());
        expected["feature_name"] = "";  // written from the frame link, which reading leaves empty
        EXPECT_EQ(json(cubes[0]), expected);
        if (c.problem.empty()) {
            EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join("\n").toStdString();
            continue;
        }
        ASSERT_EQ(log.warnings().size(), 1) << log.warnings().join("\n").toStdString();
        EXPECT_TRUE(log.warnings()[0].startsWith("[Reduce]->void from_json(const nlohmann::"));
        EXPECT_TRUE(log.warnings()[0].endsWith(
            QString::fromStdString("FutureCube&) " + damaged_zones::warningTail(c))))
            << log.warnings()[0].toStdString();
    }
}

// The wrecked record has an object in place of each of its 13 members, hence 13 warnings, while
// the intact zone before it adds none and moves the reported index to 1. The warnings run from
// name to speed, and only speed falls back to something other than its default.
TEST(FutureCube, ReportsEveryDamagedMemberOnceAndNamesTheZoneByPosition) {
    json wrecked = json::object();
    for (const char* member :
         {"name", "feature_name", "pose", "x_plus", "x_minus", "y_plus", "y_minus", "z_plus",
          "z_minus", "disable", "visible", "color_idx", "speed"}) {
        wrecked[member] = json::object();
    }
    LogCapture log;
    const auto cubes = readList(json::array({damaged_zones::intactZone(), wrecked}).dump());
    ASSERT_EQ(cubes.size(), 2);
    EXPECT_EQ(cubes[0].speed, 0.05);
    EXPECT_EQ(cubes[1].speed, 0.01);
    EXPECT_EQ(cubes[1].name, "");
    EXPECT_EQ(cubes[1].pose, std::vector<double>(6, 0.0));
    EXPECT_FALSE(cubes[1].disable);
    EXPECT_TRUE(cubes[1].visible);
    ASSERT_EQ(log.warnings().size(), 13);
    EXPECT_TRUE(log.warnings()[0].endsWith(
        "type must be string, but is object (zone at index 1, member \"name\")"));
    EXPECT_TRUE(log.warnings()[12].endsWith(
        "type must be number, but is object (zone at index 1, member \"speed\"), speed set to "
        "0.01 m/s"));

    // Read on its own, a zone without a name has no position to be named by.
    LogCapture single;
    FutureCube cube;
    from_json(json{{"name", 1}, {"speed", "slow"}}, cube);
    EXPECT_EQ(cube.speed, 0.01);
    ASSERT_EQ(single.warnings().size(), 2);
    EXPECT_TRUE(single.warnings()[1].contains("(zone without a name, member \"speed\")"));
}

TEST(FutureCube, StoredTextLosesOnlyTheNumbersBeyondADouble) {
    struct Case {
        std::string text;
        // Listed in the order the walk below meets them, which for an object is key order, not
        // text order.
        std::vector<std::string> beyond;  // the numbers that no longer read as numbers
    };
    const std::string longest(309, '9');  // 1e309 - 1: beyond a double without an exponent
    const std::string longInRange = "1" + std::string(307, '0');  // 1e307
    // The edge is where rounding overflows: 1.7976931348623158e308 still rounds to the largest
    // double, 1.7976931348623159e308 does not. Tiny numbers read as zero, and 0.0000e999 is zero
    // despite its exponent. Inside strings and keys 1e400 is plain text, and an escaped quote must
    // not end the string early.
    const Case cases[] = {
        // Read exactly as the library reads them.
        {R"([0.05,-0.1,1e-05,2,-2147483649,18446744073709551615])", {}},
        {R"([1e-400,-1e-400,0.0000e999,1.7976931348623157e308,-1.7976931348623158e308])", {}},
        {"[" + longInRange + ",-" + longInRange + "]", {}},
        {R"(["1e400","a\"1e400","\\",1e-999,{"1e400":true}])", {}},
        {R"({"x":[-0.0, 0E+0, 12.5E-3]})", {}},
        // Beyond a double: only these tokens change.
        {R"([1e400])", {"1e400"}},
        {R"([-1e400,"\"","\\",1E+400,1.8e308,0.5,-1.7976931348623159e308])",
         {"-1e400", "1E+400", "1.8e308", "-1.7976931348623159e308"}},
        {R"({"a" : 1e999 , "b":[2,  -0.1e310]})", {"1e999", "-0.1e310"}},
        {"[" + longest + ",-" + longest + "]", {longest, "-" + longest}},
        {"1e400", {"1e400"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const json read = parseStoredZones(c.text);
        if (c.beyond.empty()) {
            EXPECT_EQ(read, json::parse(c.text));
            continue;
        }
        // Every number token that changed stands for its own text; no other value changed.
        std::vector<std::string> found;
        std::function<void(const json&)> walk = [&](const json& value) {
            // A number beyond a double is read as an object with this one member, whose value is
            // the number's original text. The walk collects that text and does not descend
            // further.
            if (value.is_object() && value.size() == 1 &&
                value.contains("number outside the range of double")) {
                found.push_back(value.begin()->get<std::string>());
                return;
            }
            // An infinity here would mean that an overflowing number had slipped through as a
            // number.
            EXPECT_FALSE(value.is_number() && !std::isfinite(value.get<double>()));
            if (value.is_structured()) {
                for (const auto& element : value) {
                    walk(element);
                }
            }
        };
        walk(read);
        EXPECT_EQ(found, c.beyond);
    }
    // Text that is not JSON stays rejected, the numbers in it notwithstanding.
    for (const char* text :
         {"[1e400", "[01e400]", "[1e400e5]", "[1.e400]", "[+1e400]", "[1e400x]", "[-e400]", ""}) {
        // Taking 01e400 or 1.e400 whole for an oversized number and replacing it would turn
        // invalid text into valid JSON.
        EXPECT_THROW(parseStoredZones(text), json::exception) << text;
    }
}

// The replacement for -1e400 is itself an object and could pass for a zone with all members
// missing. The reader has to recognise it and quote the number, leaving a default zone in that
// place.
TEST(FutureCube, ANumberBeyondADoubleInPlaceOfAZoneIsReported) {
    LogCapture log;
    const auto cubes = readList(R"([{"name":"A","speed":0.3},-1e400])");
    ASSERT_EQ(cubes.size(), 2);
    EXPECT_EQ(cubes[0].speed, 0.3);
    EXPECT_EQ(cubes[1], FutureCube());
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings()[0].endsWith(
        "FutureCube from_json error: number -1e400 is outside the range of double"))
        << log.warnings()[0].toStdString();
    LogCapture whole;
    EXPECT_EQ(readList("1e400").size(), 1);  // as any other single value
    EXPECT_EQ(whole.warnings().size(), 1);
}

// The target is not reset as a whole: name and frame link are cleared, but speed stays at 0.7.
// Defaults therefore come only from reading into a fresh FutureCube.
TEST(FutureCube, ReadingAnEmptyObjectGivesDefaults) {
    FutureCube cube;
    cube.name = "Old";
    cube.feature = std::make_shared<quarvel::host::HostFeature>(quarvel::host::FeatureSpec{"T"});
    cube.speed = 0.7;
    from_json(json::object(), cube);
    EXPECT_EQ(cube.name, "");  // a missing name reads as empty
    EXPECT_FALSE(cube.feature);
    EXPECT_EQ(cube.speed, 0.7);  // other missing members keep their value
    EXPECT_EQ(cube.pose, std::vector<double>(6, 0.0));
}

TEST(FutureCube, EqualityIgnoresDisplayOnlyFields) {
    const FutureCube base;
    // Changes one thing on a copy of the base, so each comparison below tests that field alone.
    auto with = [&](auto change) {
        FutureCube c = base;
        change(c);
        return c;
    };
    EXPECT_EQ(base, with([](FutureCube& c) { c.visible = false; }));
    EXPECT_EQ(base, with([](FutureCube& c) { c.color_idx = 4; }));
    EXPECT_EQ(base, with([](FutureCube& c) { c.feature_name = "X"; }));
    // Numbers compare with a tolerance: a difference of 0.9e-5 still counts as equal, 2e-5 does
    // not. The linked frame counts, although the stored feature_name does not.
    EXPECT_EQ(base, with([](FutureCube& c) { c.speed += 0.9e-5; }));
    EXPECT_NE(base, with([](FutureCube& c) { c.speed += 2e-5; }));
    EXPECT_NE(base, with([](FutureCube& c) { c.z_minus -= 2e-5; }));
    EXPECT_NE(base, with([](FutureCube& c) { c.pose.push_back(0); }));
    EXPECT_NE(base, with([](FutureCube& c) { c.name = "future_1"; }));
    EXPECT_NE(base, with([](FutureCube& c) { c.disable = true; }));
    EXPECT_NE(base, with([](FutureCube& c) {
                  c.feature =
                      std::make_shared<quarvel::host::HostFeature>(quarvel::host::FeatureSpec{"T"});
              }));
}
