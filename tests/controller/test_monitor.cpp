// A monitor script of the generated form driving the example approach through its zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quarvel/controller/simulator.h"
#include "quarvel/controller/zone_check.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

class MonitorOnApproach : public ::testing::Test {
protected:
    void SetUp() override {
        Simulator simulator(
            loadProgram(testing::sourceFile("examples/approach.json")),
            testing::readText(testing::sourceFile("tests/controller/data/monitor_one_zone.lua")),
            testing::testOptions());
        // What the host's run hook does when the program stops.
        simulator.setStateListener([&](RuntimeState state) {
            if (state == RuntimeState::Stopped) {
                simulator.resetTcpMaxLinearVelocity();
                simulator.speedFractionCritical(false);
            }
        });
        result = simulator.run();
        ASSERT_TRUE(result.ok()) << result.error;
    }

    RunResult result;
};

TEST_F(MonitorOnApproach, SlowsDownBeforeEnteringTheZone) {
    ASSERT_EQ(result.zones.size(), 1u);
    ASSERT_EQ(result.zoneEntries.size(), 1u);
    const ZoneEntry& entry = result.zoneEntries[0];
    EXPECT_EQ(entry.zone, 1);
    EXPECT_DOUBLE_EQ(entry.limit, 0.24);
    EXPECT_LE(entry.speed, 0.24 + 1e-9);
    ASSERT_TRUE(entry.exitTime.has_value());
    EXPECT_GT(*entry.exitTime, entry.time);
    for (const TraceRow& row : result.trace) {
        if (row.zone == 1) {
            EXPECT_LE(row.speed, 0.24 + 1e-9) << "at t=" << row.time;
            EXPECT_GE(row.time, entry.time);
            EXPECT_LT(row.time, *entry.exitTime);
        }
    }
}

std::vector<std::string> logTexts(const RunResult& result, bool withSetPoints) {
    std::vector<std::string> texts;
    for (const LogLine& line : result.log) {
        if (withSetPoints || line.text.rfind("[Cube] Set", 0) != 0) {
            texts.push_back(line.text);
        }
    }
    return texts;
}

TEST_F(MonitorOnApproach, LowersBeforeTheZoneAndRestoresOnExit) {
    // Braking at 2.5 m/s^2 shrinks the monitor's braking distance (computed for 2 m/s^2) faster
    // than the TCP closes in, so the monitor lets go and takes hold again a few times before
    // the zone: the values alternate, and all of that happens before the entry.
    const auto& setPoints = result.setPoints;
    ASSERT_GE(setPoints.size(), 2u);
    EXPECT_EQ(setPoints.size() % 2, 0u);
    for (std::size_t i = 0; i < setPoints.size(); ++i) {
        EXPECT_DOUBLE_EQ(setPoints[i].value, i % 2 == 0 ? 0.24 : 1.5);
        if (i + 1 < setPoints.size()) {
            EXPECT_LT(setPoints[i].time, result.zoneEntries[0].time);
        }
    }
    EXPECT_DOUBLE_EQ(setPoints.back().time, *result.zoneEntries[0].exitTime);

    EXPECT_EQ(logTexts(result, false),
              (std::vector<std::string>{"[Cube] Enter cubic1", "[Cube] Exit cubic1"}));
    EXPECT_EQ(logTexts(result, true).size(), setPoints.size() + 2);
    ASSERT_EQ(result.scriptCritical.size(), 2u);
    EXPECT_TRUE(result.scriptCritical[0].critical);
    EXPECT_FALSE(result.scriptCritical[1].critical);
}

// `program` under the monitor of the example zone, without a host.
RunResult runOneZoneMonitor(const Program& program) {
    Simulator simulator(
        program,
        testing::readText(testing::sourceFile("tests/controller/data/monitor_one_zone.lua")),
        testing::testOptions());
    return simulator.run();
}

TEST(MonitorOnGentleApproach, SendsTheZoneSpeedOnceAndRestoresItOnExit) {
    // Braking at 1.5 m/s^2 the braking distance shrinks slower than the TCP closes in.
    Program program = loadProgram(testing::sourceFile("examples/approach.json"));
    program.acceleration = 1.5;
    const RunResult result = runOneZoneMonitor(program);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.zoneEntries.size(), 1u);
    EXPECT_LE(result.zoneEntries[0].speed, 0.24 + 1e-9);
    ASSERT_EQ(result.setPoints.size(), 2u);
    EXPECT_DOUBLE_EQ(result.setPoints[0].value, 0.24);
    EXPECT_LT(result.setPoints[0].time, result.zoneEntries[0].time);
    EXPECT_DOUBLE_EQ(result.setPoints[1].value, 1.5);
    EXPECT_DOUBLE_EQ(result.setPoints[1].time, *result.zoneEntries[0].exitTime);
    EXPECT_EQ(logTexts(result, true),
              (std::vector<std::string>{"[Cube] Set TCP max linear velocity to 0.24",
                                        "[Cube] Enter cubic1", "[Cube] Exit cubic1",
                                        "[Cube] Set TCP max linear velocity to 1.5"}));
}

TEST(MonitorBelowTheZoneSpeed, SendsNoSetPointAtAll) {
    // A maximum of 0.2 m/s through the zone of 0.25 m/s: the zone never raises it.
    Program program = loadProgram(testing::sourceFile("examples/approach.json"));
    program.maxLinearVelocity = 0.2;
    const RunResult result = runOneZoneMonitor(program);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.zoneEntries.size(), 1u);
    EXPECT_LE(result.zoneEntries[0].speed, 0.2 + 1e-9);
    EXPECT_TRUE(result.setPoints.empty());
    EXPECT_EQ(logTexts(result, true),
              (std::vector<std::string>{"[Cube] Enter cubic1", "[Cube] Exit cubic1"}));
}

TEST_F(MonitorOnApproach, HostResetsAtTheStopAndTheScriptSendsNothingAfter) {
    ASSERT_EQ(result.resets.size(), 1u);
    ASSERT_EQ(result.hostCritical.size(), 1u);
    for (const SetPoint& setPoint : result.setPoints) {
        EXPECT_LT(setPoint.time, result.resets[0]);
    }
    EXPECT_EQ(result.trace.back().state, RuntimeState::Stopped);
    EXPECT_DOUBLE_EQ(result.trace.back().maxLinearVelocity, 1.5);
}

// A 0.1 m/s zone 1.0 x 0.2 x 0.2 m; the program runs at 1.5 m/s along it 15 cm from its face,
// then turns into it, on a robot that brakes as the monitor plans (2 m/s² after 0.01 s). The
// zone-number monitor slows down only while the TCP heads for the zone: running along it, it
// gives the maximum back and the turn enters far above the limit. The lowest-limit monitor,
// judging the distance alone, enters at the limit.
Program turnIntoAZone() {
    Program program;
    program.acceleration = 10.0;
    program.deceleration = 2.0;
    program.latency = 0.01;
    program.start = {-0.2, 0.25, 0.3, 3.141593, 0, 0};
    program.moves = {{{0.5, 0.25, 0.3, 3.141593, 0, 0}, 1.5},
                     {{0.5, -0.3, 0.3, 3.141593, 0, 0}, 1.5}};
    return program;
}

TEST(MonitorOnATurn, TheLowestLimitEntersAtTheLimitWhereTheHeadingRuleDoesNot) {
    struct Case {
        const char* fragment;
        bool holds;
    };
    for (const Case c :
         {Case{"monitor_turn.lua", false}, Case{"monitor_turn_lowest_limit.lua", true}}) {
        SCOPED_TRACE(c.fragment);
        Simulator simulator(turnIntoAZone(),
                            testing::readText(testing::sourceFile(
                                std::string("tests/controller/data/") + c.fragment)),
                            testing::testOptions());
        const RunResult result = simulator.run();
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.zones.size(), 1u);
        const auto crossing = firstCrossing(result.trace, result.zones[0]);
        ASSERT_TRUE(crossing.has_value());
        if (c.holds) {
            EXPECT_LE(crossing->speed, 0.09 + 1e-9);
            // At the corner, 15 cm from the face, the maximum in force is no more than a robot
            // can still brake from there to the limit: about 0.73 m/s, not the program's 1.5.
            const auto corner =
                std::find_if(result.trace.begin(), result.trace.end(),
                             [](const TraceRow& row) { return row.position[1] < 0.25 - 1e-9; });
            ASSERT_NE(corner, result.trace.end());
            EXPECT_LT(corner->maxLinearVelocity, 0.74);
        } else {
            EXPECT_GT(crossing->speed, 5 * 0.09);
        }
    }
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
