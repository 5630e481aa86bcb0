// The zone check: its approaches, the ideal stopping judgement, box overlaps and whole checks
// of a monitor script on robots that brake harder or softer than the script plans with.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include "quarvel/controller/zone_check.h"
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

std::string monitor(const std::string& name) {
    return readText(sourceFile("tests/controller/data/monitor_" + name + ".lua"));
}

// A one-zone monitor of the lowest-limit rule with its braking figures replaced.
std::string monitorPlanningWith(double deceleration) {
    const std::string script = monitor("one_zone_holding_lowest_limit");
    return std::regex_replace(script, std::regex("local braking_acc = 2\n"),
                              "local braking_acc = " + std::to_string(deceleration) + "\n");
}

// Every kind of path starts outside its zone at rest, reaches it, and goes on through it; one
// in four runs at the robot's maximum itself.
TEST(ZoneCheck, ApproachesOfEveryKindStartOutsideAndReachTheZone) {
    const std::vector<Zone> zones = {box({0.5, -0.2, 0.3, 0.4, -0.3, 1.2}, {0.2, 0.1, 0.3}),
                                     box({0.5, 0.3, 0.3, 0, 0, 0}, {0.1, 0.1, 0.1}, 0.5, 2)};
    CheckOptions options;
    options.deceleration = 0.7;
    options.latency = 0.02;
    int atMaximum = 0;
    int kinds[kPathKinds] = {};
    for (int i = 0; i < 300; ++i) {
        const Approach a = sampleApproach(zones, 0, options, i);
        ++kinds[static_cast<int>(a.kind)];
        ASSERT_FALSE(a.program.moves.empty());
        EXPECT_FALSE(zoneContains(zones[0], a.program.start)) << i;
        EXPECT_GE(a.speed, 0.05);
        EXPECT_LE(a.speed, options.maxSpeed);
        atMaximum += a.speed == options.maxSpeed ? 1 : 0;
        for (const Move& move : a.program.moves) {
            EXPECT_EQ(move.speed, a.speed);
        }
        EXPECT_EQ(a.program.deceleration, 0.7);
        EXPECT_EQ(a.program.latency, 0.02);
        // The last move passes through the zone's inside.
        const Pose& from = a.program.moves.size() > 1
                               ? a.program.moves[a.program.moves.size() - 2].to
                               : a.program.start;
        const Pose& to = a.program.moves.back().to;
        EXPECT_TRUE(segmentEntry(zones[0], {from[0], from[1], from[2]}, {to[0], to[1], to[2]}))
            << i;
    }
    for (int kind = 0; kind < kPathKinds; ++kind) {
        EXPECT_EQ(kinds[kind], 60) << "kind " << kind;
    }
    EXPECT_GT(atMaximum, 50);
    EXPECT_LT(atMaximum, 100);
    // The same index gives the same approach; another seed another one.
    EXPECT_EQ(sampleApproach(zones, 0, options, 7).program.start,
              sampleApproach(zones, 0, options, 7).program.start);
    CheckOptions other = options;
    other.seed = 2;
    EXPECT_NE(sampleApproach(zones, 0, options, 7).program.start,
              sampleApproach(zones, 0, other, 7).program.start);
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
    EXPECT_EQ(planned2.rule, ZoneRule::LowestLimit);
    const ZoneCheckRow& row = planned2.rows[0];
    EXPECT_EQ(row.zone, 1);
    EXPECT_NEAR(row.limit, 0.24, 1e-12);
    EXPECT_EQ(row.approaches, 60);
    EXPECT_EQ(row.stoppable, 60);
    EXPECT_GT(row.failed, 10);
    EXPECT_EQ(row.aboveLimit, row.failed);
    EXPECT_EQ(row.causes.braking, row.failed);
    EXPECT_GT(row.worstRatio, 1.5);
    EXPECT_GT(row.worstFailedExcess, 0.0);
    EXPECT_FALSE(planned2.holds());

    const CheckReport matched = checkZones(monitorPlanningWith(0.5), robot);
    EXPECT_EQ(matched.rows.at(0).aboveLimit, 0);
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

TEST(ZoneCheck, AProgressCallbackThatThrowsEndsTheCheckWithItsWorkersJoined) {
    CheckOptions options;
    options.approaches = 24;
    options.threads = 2;
    const std::string script = monitorPlanningWith(2.0);
    const CheckReport before = checkZones(script, options);
    struct Case {
        const char* name;
        bool onFirstCall;  // else once every approach is done
    };
    const Case cases[] = {{"on the first call, with the workers running", true},
                          {"on the last call, after they have ended", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        std::string caught;
        try {
            checkZones(script, options, [&](int done, int total) {
                ++calls;
                if (c.onFirstCall || done == total) {
                    throw std::runtime_error("the dialog is gone");
                }
            });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        // A worker left unjoined would have ended the process before this line.
        EXPECT_EQ(caught, "the dialog is gone");
        if (c.onFirstCall) {
            EXPECT_EQ(calls, 1);
        } else {
            EXPECT_GE(calls, 1);
        }
        // Nothing of the interrupted check is left behind: the next one finds the same.
        const CheckReport after = checkZones(script, options);
        ASSERT_EQ(after.rows.size(), before.rows.size());
        EXPECT_EQ(after.rows[0].approaches, before.rows[0].approaches);
        EXPECT_EQ(after.rows[0].aboveLimit, before.rows[0].aboveLimit);
        EXPECT_EQ(after.rows[0].failed, before.rows[0].failed);
        EXPECT_EQ(after.rows[0].worstRatio, before.rows[0].worstRatio);
    }
}

TEST(ZoneCheck, SegmentsEnterTheOpenBoxWhereTheyCrossItsSurface) {
    // A 0.2 m cube at the origin, and a sheet 0.5 mm thick across z.
    const Zone cube = box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2});
    const Zone sheet = box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.0005});
    const Zone turned = box({0, 0, 0, 0, 0, 3.14159265358979323846 / 4}, {0.2, 0.2, 0.2});
    struct Case {
        const char* name;
        Zone zone;
        std::array<double, 3> from, to;
        std::optional<double> share;
    };
    const Case cases[] = {
        {"across a face at 30 %", cube, {0, -0.13, 0}, {0, -0.03, 0}, 0.3},
        {"starting inside", cube, {0, 0, 0}, {0, 0.05, 0}, 0.0},
        {"short of the face", cube, {0, -0.3, 0}, {0, -0.11, 0}, std::nullopt},
        {"along a face, outside", cube, {-0.3, 0.1, 0}, {0.3, 0.1, 0}, std::nullopt},
        {"past a corner", cube, {0.15, -0.3, 0}, {0.3, -0.15, 0}, std::nullopt},
        {"through a sheet between two samples", sheet, {0, 0, -0.001}, {0, 0, 0.001}, 0.375},
        {"turned box, along its diagonal",
         turned,
         {-0.3, 0, 0},
         {0, 0, 0},
         1.0 - 0.1 * std::sqrt(2.0) / 0.3},
    };
    for (const Case& c : cases) {
        const auto share = segmentEntry(c.zone, c.from, c.to);
        ASSERT_EQ(share.has_value(), c.share.has_value()) << c.name;
        if (share) {
            EXPECT_NEAR(*share, *c.share, 1e-9) << c.name;
        }
    }
}

TEST(ZoneCheck, TheCrossingSpeedIsInterpolatedAtTheSurface) {
    const Zone cube = box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.2});
    const Zone sheet = box({0, 0, 0, 0, 0, 0}, {0.2, 0.2, 0.0005});
    const auto row = [](double time, double y, double z, double speed) {
        TraceRow r;
        r.time = time;
        r.position = {0.0, y, z};
        r.speed = speed;
        return r;
    };
    // Braking from 1 m/s to 0.5 m/s in the cycle that crosses y = -0.1 at 30 % of its way.
    const std::vector<TraceRow> braking = {row(0.000, -0.23, 0, 1.0), row(0.002, -0.13, 0, 1.0),
                                           row(0.004, -0.03, 0, 0.5), row(0.006, 0.0, 0, 0.5)};
    const auto crossing = firstCrossing(braking, cube);
    ASSERT_TRUE(crossing);
    EXPECT_EQ(crossing->row, 2u);
    EXPECT_NEAR(crossing->speed, 0.85, 1e-12);
    EXPECT_NEAR(crossing->time, 0.0026, 1e-12);
    EXPECT_NEAR(crossing->position[1], -0.1, 1e-12);

    // No sample lies inside the sheet: it is entered all the same, at the speed of the segment.
    const std::vector<TraceRow> through = {row(0.0, 0, -0.003, 1.0), row(0.002, 0, -0.001, 1.0),
                                           row(0.004, 0, 0.001, 1.0), row(0.006, 0, 0.003, 1.0)};
    for (const TraceRow& r : through) {
        EXPECT_FALSE(zoneContains(sheet, {r.position[0], r.position[1], r.position[2], 0, 0, 0}));
    }
    const auto thin = firstCrossing(through, sheet);
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->row, 2u);
    EXPECT_NEAR(thin->speed, 1.0, 1e-12);

    // Standing inside from the first row is no entry; leaving and coming back is.
    const std::vector<TraceRow> inside = {row(0.0, 0, 0, 0.1), row(0.002, 0.05, 0, 0.1)};
    EXPECT_FALSE(firstCrossing(inside, cube));
    EXPECT_FALSE(firstCrossing({}, cube));
}

// Layouts under both rules, judged on a robot with the figures the monitor plans with. Under
// the number rule each fails with the cause of its layout; under the lowest limit each holds.
TEST(ZoneCheck, LayoutsFailWithTheirCauseOrHold) {
    struct Case {
        const char* monitor;
        int zone;  // the row looked at
        // Causes that must count (the others may too, on paths of other kinds).
        std::vector<std::string> causes;
        std::vector<int> precedenceZones;
        std::vector<int> releaseZones;
    };
    const Case cases[] = {
        // A 0.1 m/s zone (0.2 m cube) inside a 1 m/s zone (0.6 m cube) numbered before it: most
        // approaches into the inner zone pass under the outer zone's limit, unslowed.
        {"nested", 2, {"precedence"}, {1}, {}},
        // Two touching 0.2 m cubes, the 1 m/s one first: approaches through or past it.
        {"touching", 2, {"precedence"}, {1}, {}},
        // Two 0.1 m/s zones 5 cm apart, the first a 0.6 m cube: leaving it releases the
        // maximum, and the robot speeds up into the second.
        {"side_by_side", 2, {"release"}, {}, {1}},
        // One zone: turns into it, starts near it, runs still speeding up near it.
        {"one_zone_holding", 1, {"heading"}, {}, {}},
        // A sheet 0.5 mm thick at 1 m/s: the monitor's look-ahead (0.08 s) lands beyond the
        // sheet, so it stops "approaching" a few centimetres before it and releases the
        // maximum: the robot speeds up into it.
        {"thin", 1, {"thin"}, {}, {}},
    };
    for (const Case& c : cases) {
        for (const bool lowest : {false, true}) {
            const std::string name = std::string(c.monitor) + (lowest ? "_lowest_limit" : "");
            CheckOptions options;
            options.approaches = 60;
            const CheckReport report = checkZones(monitor(name), options);
            EXPECT_TRUE(report.error.empty()) << name << ": " << report.error;
            EXPECT_EQ(report.rule, lowest ? ZoneRule::LowestLimit : ZoneRule::ZoneNumber);
            const auto row = std::find_if(report.rows.begin(), report.rows.end(),
                                          [&](const ZoneCheckRow& r) { return r.zone == c.zone; });
            ASSERT_NE(row, report.rows.end()) << name;
            const FailureCauses& found = row->causes;
            const std::string seen =
                name + ": above " + std::to_string(row->aboveLimit) + ", braking " +
                std::to_string(found.braking) + ", precedence " + std::to_string(found.precedence) +
                ", release " + std::to_string(found.release) + ", heading " +
                std::to_string(found.heading) + ", thin " + std::to_string(found.thin);
            EXPECT_EQ(row->approaches, 60) << seen;
            EXPECT_EQ(row->entered, 60) << seen;
            // No excuse: every entry above the limit fails, with one cause.
            EXPECT_EQ(row->failed, row->aboveLimit) << seen;
            EXPECT_EQ(found.total(), row->failed) << seen;
            if (lowest) {
                EXPECT_TRUE(report.overlaps.empty()) << seen;
                EXPECT_TRUE(report.holds()) << seen;
                EXPECT_EQ(row->aboveLimit, 0) << seen;
                continue;
            }
            EXPECT_FALSE(report.holds()) << seen;
            const std::map<std::string, int> counts = {{"braking", found.braking},
                                                       {"precedence", found.precedence},
                                                       {"release", found.release},
                                                       {"heading", found.heading},
                                                       {"thin", found.thin}};
            for (const std::string& cause : c.causes) {
                EXPECT_GT(counts.at(cause), 0) << cause << " in " << seen;
            }
            // Matched figures: braking is never the cause.
            EXPECT_EQ(found.braking, 0) << seen;
            EXPECT_EQ(found.precedenceZones, c.precedenceZones) << seen;
            if (!c.releaseZones.empty()) {
                EXPECT_EQ(found.releaseZones, c.releaseZones) << seen;
            }
            std::cout << "[ layouts ] " << seen << "\n";
        }
    }
}

TEST(ZoneCheck, AThinZoneIsEnteredBetweenTwoSamplesAndJudged) {
    const std::string script = monitor("thin");
    const std::vector<Zone> zones = readMonitorPlan(script).zones;
    ASSERT_EQ(zones.size(), 1u);
    CheckOptions options;
    options.deceleration = 0.3;  // far softer than planned: entries above the limit
    options.approaches = 40;
    // Some of these approaches have no control cycle ending inside the sheet.
    int unsampled = 0;
    for (int i = 0; i < options.approaches; ++i) {
        SimulatorOptions simulation;
        simulation.idleCyclesAfter = 1;
        Simulator simulator(sampleApproach(zones, 0, options, i).program, script, simulation);
        const RunResult result = simulator.run();
        ASSERT_TRUE(result.ok()) << result.error;
        // The run's own entries find it too, between the two samples.
        ASSERT_FALSE(result.zoneEntries.empty()) << i;
        unsampled += result.zoneEntries.front().betweenCycles ? 1 : 0;
        EXPECT_TRUE(firstCrossing(result.trace, zones[0])) << i;
    }
    EXPECT_GT(unsampled, 0);
    const CheckReport report = checkZones(script, options);
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].entered, options.approaches);
    EXPECT_GT(report.rows[0].causes.braking, 0);
    EXPECT_FALSE(report.holds());
}

TEST(ParseMonitorBraking, ReadsTheFiguresTheScriptPlansWith) {
    const MonitorBraking braking =
        readMonitorPlan(readText(sourceFile("tests/controller/data/monitor_one_zone.lua"))).braking;
    EXPECT_EQ(braking.deceleration, 2.0);
    EXPECT_EQ(braking.reaction, 0.01);
    EXPECT_EQ(braking.margin, 0.01);
    const MonitorBraking partial =
        readMonitorPlan("    local braking_acc = 0.5\n    local delay_compensation = x\n").braking;
    EXPECT_EQ(partial.deceleration, 0.5);
    EXPECT_FALSE(partial.reaction);
    EXPECT_FALSE(partial.margin);
}

struct SlowDownCase {
    const char* name;
    MonitorBraking braking;
    double speed;
    double distance;
};

// The shell's distance: v²/(2a) + v·t + m, the script's figures or the monitor's defaults.
TEST(SlowDownDistance, IsTheMonitorsBrakingDistanceAtThatSpeed) {
    const SlowDownCase cases[] = {
        {"at rest only the margin", {2.0, 0.01, 0.03}, 0.0, 0.03},
        {"1 m/s, 2 m/s², 10 ms, 1 cm", {2.0, 0.01, 0.01}, 1.0, 0.25 + 0.01 + 0.01},
        {"1.5 m/s, 0.5 m/s², 0.1 s, 0", {0.5, 0.1, 0.0}, 1.5, 2.25 + 0.15},
        {"defaults where the script has none", {}, 1.0, 0.25 + 0.01 + 0.01},
        {"no braking term without a deceleration", {0.0, 0.02, 0.01}, 2.0, 0.04 + 0.01},
    };
    for (const SlowDownCase& c : cases) {
        EXPECT_NEAR(slowDownDistance(c.braking, c.speed), c.distance, 1e-12) << c.name;
    }
    // Lowering the deceleration moves the shell out.
    EXPECT_GT(slowDownDistance({1.0, 0.01, 0.01}, 1.0), slowDownDistance({2.0, 0.01, 0.01}, 1.0));
}

}  // namespace
}  // namespace controller
}  // namespace quarvel

namespace quarvel {
namespace controller {
namespace {

// A cancel ends the approach under way at its next control cycle: one that would run for the
// simulator's whole time limit (the script holds the TCP at 1 µm/s and works in every cycle) is
// cut, not run to its end,
// and is not counted.
TEST(ZoneCheck, ACancelEndsTheApproachUnderWay) {
    const std::string script =
        "local center1 = {0.500000, 0.000000, 0.300000, 0.000000, 0.000000, 0.000000}\n"
        "local size1 = {0.200000, 0.200000, 0.200000}\n"
        "local speed1 = 0.25 - 0.01\n"
        "setTcpMaxLinearVelocity(0.000001)\n"
        // Work in every cycle: run to its end the approach would take seconds.
        "busy = thread(function()\n"
        "    while true do\n"
        "        for i = 1, 3000 do end\n"
        "        sync()\n"
        "    end\n"
        "end)\n"
        "run(busy)\n";
    CheckOptions options;
    options.approaches = 1;
    options.threads = 1;
    // Cancelled at the second progress call, 0.1 s into the check: the approach is under way.
    std::atomic<bool> cancel{false};
    int calls = 0;
    const CheckReport report = checkZones(
        script, options, [&](int, int) { cancel = ++calls >= 2; }, &cancel);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.error, "");
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].approaches, 0);
    EXPECT_FALSE(report.holds());
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
