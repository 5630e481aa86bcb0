// The zone check: its approaches, the ideal stopping judgement, box overlaps and whole checks
// of a monitor script on robots that brake harder or softer than the script plans with.

#include "quarvel/controller/zone_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <regex>
#include <string>

#include "support.h"

namespace quarvel {
namespace controller {
namespace {

using testing::readText;
using testing::sourceFile;

Zone box(Pose center, std::array<double, 3> size, double limit = 0.24, int number = 1) {
    Zone zone;
    zone.number = number;
    zone.center = center;
    zone.size = size;
    zone.speed = limit + 0.01;
    zone.limit = limit;
    return zone;
}

// The one-zone monitor with its braking figures replaced.
std::string monitorPlanningWith(double deceleration) {
    const std::string script = readText(sourceFile("tests/controller/data/monitor_one_zone.lua"));
    return std::regex_replace(script, std::regex("local braking_acc = 2\n"),
                              "local braking_acc = " + std::to_string(deceleration) + "\n");
}

TEST(ZoneCheck, ApproachesStartOutsideAndCrossTheSurfaceOnce) {
    const Zone zone = box({0.5, -0.2, 0.3, 0.4, -0.3, 1.2}, {0.2, 0.1, 0.3});
    CheckOptions options;
    options.deceleration = 0.7;
    options.latency = 0.02;
    for (int i = 0; i < 300; ++i) {
        const Approach a = sampleApproach(zone, options, i);
        ASSERT_EQ(a.program.moves.size(), 1u);
        const Pose& start = a.program.start;
        const Pose& end = a.program.moves[0].to;
        EXPECT_FALSE(zoneContains(zone, start)) << i;
        EXPECT_GE(a.speed, 0.05);
        EXPECT_LE(a.speed, options.maxSpeed);
        EXPECT_EQ(a.program.moves[0].speed, a.speed);
        EXPECT_EQ(a.program.deceleration, 0.7);
        EXPECT_EQ(a.program.latency, 0.02);
        // Walking the line: outside for the ramp and the run, inside from the entry on.
        const double length =
            std::sqrt(std::pow(end[0] - start[0], 2) + std::pow(end[1] - start[1], 2) +
                      std::pow(end[2] - start[2], 2));
        const double ramp = a.speed * a.speed / (2 * kCheckAcceleration);
        const auto at = [&](double along) {
            Pose p = start;
            for (int k = 0; k < 3; ++k) p[k] += (end[k] - start[k]) * along / length;
            return p;
        };
        EXPECT_FALSE(zoneContains(zone, at(ramp + a.run - 1e-6))) << i;
        EXPECT_TRUE(zoneContains(zone, at(ramp + a.run + 1e-6))) << i;
        EXPECT_EQ(a.stoppable,
                  idealStoppable(a.speed, zone.limit, a.run, options.deceleration, 0.02));
    }
    // The same index gives the same approach; another seed another one.
    EXPECT_EQ(sampleApproach(zone, options, 7).program.start,
              sampleApproach(zone, options, 7).program.start);
    CheckOptions other = options;
    other.seed = 2;
    EXPECT_NE(sampleApproach(zone, options, 7).program.start,
              sampleApproach(zone, other, 7).program.start);
}

TEST(ZoneCheck, IdealStoppingNeedsReactionAndBrakingDistance) {
    struct Case {
        double speed, limit, run, deceleration, latency;
        bool stoppable;
    };
    const Case cases[] = {
        {0.2, 0.24, 0.0, 2.0, 0.01, true},  // never above the limit
        {1.0, 0.0, 0.26, 2.0, 0.01, true},  // 0.01 + 0.25
        {1.0, 0.0, 0.2599, 2.0, 0.01, false},
        {1.5, 0.24, 2.2, 0.5, 0.0, true},  // (2.25 - 0.0576) / 1
        {1.5, 0.24, 2.19, 0.5, 0.0, false},
        {1.5, 0.24, 2.2, 0.5, 0.1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idealStoppable(c.speed, c.limit, c.run, c.deceleration, c.latency), c.stoppable)
            << c.speed << " " << c.run;
    }
}

TEST(ZoneCheck, BoxesOverlapOnlyWhenTheyShareAVolume) {
    const double quarter = 3.14159265358979323846 / 4;
    struct Case {
        const char* name;
        Zone a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"apart", box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2}),
         box({0.5, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2}), false},
        {"one inside the other", box({0, 0, 0, 0, 0, 0}, {1, 1, 1}),
         box({0.1, 0, 0, 0.3, 0, 0}, {0.1, 0.1, 0.1}), true},
        {"faces touching", box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2}),
         box({0.2, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2}), false},
        {"corner into a face", box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2}),
         box({0.235, 0, 0, 0, 0, quarter}, {0.2, 0.2, 0.2}), true},
        {"turned corner short of a face", box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2}),
         box({0.25, 0, 0, 0, 0, quarter}, {0.2, 0.2, 0.2}), false},
        // A's top edge runs along x, B's bottom edge along y, crossing above it: only the
        // axis across both edges (z) separates them.
        {"edges crossed apart", box({0, 0, 0, quarter, 0, 0}, {0.2, 0.2, 0.2}),
         box({0, 0, 0.2928, 0, quarter, 0}, {0.2, 0.2, 0.2}), false},
        {"edges crossed into each other", box({0, 0, 0, quarter, 0, 0}, {0.2, 0.2, 0.2}),
         box({0, 0, 0.2728, 0, quarter, 0}, {0.2, 0.2, 0.2}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boxesOverlap(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(boxesOverlap(c.b, c.a), c.overlap) << c.name;
    }
}

TEST(ZoneCheck, ARobotBrakingSofterThanPlannedFailsAndMatchedFiguresHold) {
    CheckOptions robot;
    robot.deceleration = 0.5;
    robot.approaches = 60;
    const CheckReport planned2 = checkZones(monitorPlanningWith(2.0), robot);
    ASSERT_EQ(planned2.rows.size(), 1u);
    const ZoneCheckRow& row = planned2.rows[0];
    EXPECT_EQ(row.zone, 1);
    EXPECT_NEAR(row.limit, 0.24, 1e-12);
    EXPECT_EQ(row.approaches, 60);
    EXPECT_GT(row.stoppable, 10);
    EXPECT_GT(row.failed, 0);
    EXPECT_GE(row.aboveLimit, row.failed);
    EXPECT_GT(row.worstRatio, 1.5);
    EXPECT_GT(row.worstFailedExcess, 0.0);
    EXPECT_FALSE(planned2.holds());

    const CheckReport matched = checkZones(monitorPlanningWith(0.5), robot);
    EXPECT_EQ(matched.rows.at(0).failed, 0);
    EXPECT_TRUE(matched.holds());
    EXPECT_TRUE(matched.error.empty()) << matched.error;
}

TEST(ZoneCheck, ResultsDoNotDependOnTheThreadsAndCancelStops) {
    CheckOptions options;
    options.approaches = 24;
    options.threads = 1;
    const std::string script = monitorPlanningWith(2.0);
    const CheckReport one = checkZones(script, options);
    options.threads = 2;
    int calls = 0;
    const CheckReport two = checkZones(script, options, [&](int done, int total) {
        ++calls;
        EXPECT_LE(done, total);
        EXPECT_EQ(total, 24);
    });
    EXPECT_GE(calls, 1);
    ASSERT_EQ(one.rows.size(), two.rows.size());
    EXPECT_EQ(one.rows[0].aboveLimit, two.rows[0].aboveLimit);
    EXPECT_EQ(one.rows[0].stoppable, two.rows[0].stoppable);
    EXPECT_EQ(one.rows[0].worstRatio, two.rows[0].worstRatio);

    const std::atomic<bool> cancel{true};
    const CheckReport cancelled = checkZones(script, options, {}, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.holds());
    EXPECT_TRUE(checkZones("-- no zone", options).rows.empty());
}

TEST(ParseMonitorBraking, ReadsTheFiguresTheScriptPlansWith) {
    const MonitorBraking braking =
        parseMonitorBraking(readText(sourceFile("tests/controller/data/monitor_one_zone.lua")));
    EXPECT_EQ(braking.deceleration, 2.0);
    EXPECT_EQ(braking.reaction, 0.01);
    EXPECT_EQ(braking.margin, 0.01);
    const MonitorBraking partial =
        parseMonitorBraking("    local braking_acc = 0.5\n    local delay_compensation = x\n");
    EXPECT_EQ(partial.deceleration, 0.5);
    EXPECT_FALSE(partial.reaction);
    EXPECT_FALSE(partial.margin);
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
