// A monitor script of the generated form driving the example approach through its zone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarvel/controller/simulator.h"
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

}  // namespace
}  // namespace controller
}  // namespace quarvel
