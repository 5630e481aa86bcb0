// Zones declared in a monitor script and the inside test.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "quarvel/controller/simulator.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

TEST(ParseZones, ReadsTheZoneOfAMonitorScript) {
    const auto zones =
        readMonitorPlan(
            testing::readText(testing::sourceFile("tests/controller/data/monitor_one_zone.lua")))
            .zones;
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].number, 1);
    EXPECT_EQ(zones[0].center, (Pose{0.5, -0.2, 0.3, 0.0, 0.0, 1.570796}));
    EXPECT_EQ(zones[0].size, (std::array<double, 3>{0.2, 0.2, 0.2}));
    EXPECT_DOUBLE_EQ(zones[0].speed, 0.25);
    EXPECT_DOUBLE_EQ(zones[0].limit, 0.24);
}

struct ZoneText {
    const char* name;
    std::string text;
    std::vector<int> numbers;  // zones expected, in order
    double firstLimit;         // limit of the first, if any
};

void PrintTo(const ZoneText& value, std::ostream* out) { *out << value.name; }

class ParseZonesCases : public ::testing::TestWithParam<ZoneText> {};

TEST_P(ParseZonesCases, FindsCompleteZonesOnly) {
    const auto zones = readMonitorPlan(GetParam().text).zones;
    std::vector<int> numbers;
    for (const Zone& zone : zones) {
        numbers.push_back(zone.number);
    }
    EXPECT_EQ(numbers, GetParam().numbers);
    if (!zones.empty()) {
        EXPECT_DOUBLE_EQ(zones[0].limit, GetParam().firstLimit);
    }
}

std::string zoneLines(int k, const std::string& speed) {
    const std::string n = std::to_string(k);
    return "    local center" + n +
           " = {0.500000, -0.200000, 0.300000, 0.000000, 0.000000, 1.570796}\n" + "    local size" +
           n + " = {0.200000, 0.200000, 0.200000}\n" + "    local speed" + n + " = " + speed +
           " - 0.01\n";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseZonesCases,
    ::testing::Values(
        ZoneText{"None", "print('hello')\n", {}, 0.0},
        ZoneText{
            "SortedByNumber", zoneLines(2, "0.500000") + zoneLines(1, "0.300000"), {1, 2}, 0.29},
        ZoneText{"SpeedBelowFloorIsRaised", zoneLines(1, "0.005000"), {1}, 0.01},
        ZoneText{"SizeMissing",
                 "    local center1 = {0.5, -0.2, 0.3, 0, 0, 0}\n    local speed1 = 0.25 - 0.01\n",
                 {},
                 0.0},
        ZoneText{"CentreWithFiveValues",
                 "    local center1 = {0.5, -0.2, 0.3, 0, 0}\n    local size1 = {0.2, 0.2, 0.2}\n"
                 "    local speed1 = 0.25 - 0.01\n",
                 {},
                 0.0},
        ZoneText{"CentreWithText",
                 "    local center1 = {0.5, x, 0.3, 0, 0, 0}\n    local size1 = {0.2, 0.2, 0.2}\n"
                 "    local speed1 = 0.25 - 0.01\n",
                 {},
                 0.0},
        ZoneText{
            "WindowsLineEnds",
            "    local center3 = {0.5, -0.2, 0.3, 0, 0, 0}\r\n    local size3 = {0.2, 0.2, 0.2}\r\n"
            "    local speed3 = 0.25 - 0.01\r\n",
            {3},
            0.24}),
    [](const ::testing::TestParamInfo<ZoneText>& info) { return std::string(info.param.name); });

TEST(ZoneContains, TestsInTheBoxFrame) {
    // Long along its own x axis, which the yaw of 90 degrees turns onto the base y axis.
    Zone zone;
    zone.center = {0.5, -0.2, 0.3, 0.0, 0.0, 1.5707963267948966};
    zone.size = {0.4, 0.1, 0.1};
    const Pose down{0, 0, 0, 3.14159, 0, 0};
    const auto at = [&](double x, double y, double z) {
        return Pose{x, y, z, down[3], down[4], down[5]};
    };
    EXPECT_TRUE(zoneContains(zone, at(0.5, -0.2, 0.3)));
    EXPECT_TRUE(zoneContains(zone, at(0.5, -0.2 + 0.19, 0.3)));
    EXPECT_FALSE(zoneContains(zone, at(0.5 + 0.19, -0.2, 0.3)));
    EXPECT_FALSE(zoneContains(zone, at(0.5, -0.2, 0.3 + 0.06)));
}

}  // namespace
}  // namespace controller
}  // namespace quarvel

namespace quarvel {
namespace controller {
namespace {

// A zone thinner than one cycle's travel is entered once, wherever the cycles fall: inside at a
// cycle, or crossed between two (then at the speed where the segment enters it), as the zone
// check counts it.
TEST(ZoneEntries, AZoneThinnerThanACycleIsEnteredOnceWhereverTheCyclesFall) {
    int between = 0;
    for (const double offset : {0.0, 0.0003, 0.0007, 0.0011, 0.0015, 0.0019}) {
        char script[256];
        std::snprintf(script, sizeof script,
                      "local center1 = {0.500000, %.6f, 0.300000, 0.000000, 0.000000, 0.000000}\n"
                      "local size1 = {0.200000, 0.000500, 0.200000}\n"
                      "local speed1 = 0.25 - 0.01\n",
                      0.1 + offset);
        // 2 mm a cycle at 1 m/s, four times the zone's thickness.
        Program program = testing::lineProgram(-0.4, 0.4, 1.0);
        program.cycle = 0.002;
        Simulator simulator(program, script, testing::testOptions());
        const RunResult result = simulator.run();
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.zoneEntries.size(), 1u) << offset;
        const ZoneEntry& entry = result.zoneEntries[0];
        EXPECT_EQ(entry.zone, 1);
        EXPECT_NEAR(entry.speed, 1.0, 1e-6) << offset;
        ASSERT_TRUE(entry.exitTime.has_value());
        EXPECT_LE(*entry.exitTime - entry.time, 0.002 + 1e-9);
        between += entry.betweenCycles ? 1 : 0;
    }
    // Both kinds were met.
    EXPECT_GT(between, 0);
    EXPECT_LT(between, 6);
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
