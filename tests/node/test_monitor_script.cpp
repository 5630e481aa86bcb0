// The monitor fragment the node writes, as text and as it behaves on the controller.
#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>

#include <QLocale>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <iostream>
#include <lua.hpp>
#include <map>
#include <numeric>
#include <random>

#include "node_fixture.h"
#include "sampled_paths.h"

using nlohmann::json;
using quarvel::host::HostScriptWriter;

namespace {

// A zone on "Base" with its centre, half sizes and speed.
json zone(const std::string& name, std::vector<double> pose, double half, double speed,
          bool disable = false, const std::string& frame = "Base") {
    return {{"name", name},     {"feature_name", frame}, {"pose", pose},     {"x_plus", half},
            {"x_minus", -half}, {"y_plus", half},        {"y_minus", -half}, {"z_plus", half},
            {"z_minus", -half}, {"disable", disable},    {"speed", speed}};
}

int count(const HostScriptWriter& writer, bool feeds) {
    return static_cast<int>(std::count_if(writer.lines().begin(), writer.lines().end(),
                                          [&](const auto& line) { return line.feed == feeds; }));
}

bool hasLine(const HostScriptWriter& writer, const std::string& text) {
    return std::any_of(writer.lines().begin(), writer.lines().end(),
                       [&](const auto& line) { return !line.feed && line.text == text; });
}

int indexOf(const HostScriptWriter& writer, const std::string& text) {
    for (std::size_t i = 0; i < writer.lines().size(); ++i) {
        if (writer.lines()[i].text == text) return static_cast<int>(i);
    }
    return -1;
}

class MonitorScript : public NodeTest {
protected:
    HostScriptWriter generate(const json& zones) {
        const std::string text = zones.dump();
        node = makeNode(&text, 1);
        auto writer = std::make_shared<HostScriptWriter>();
        node->generateScript(writer);
        return *writer;
    }
    std::shared_ptr<ReduceInstallationNode> node;
};

}  // namespace

TEST_F(MonitorScript, WritesNothingWithoutAUsableZone) {
    auto empty = makeNode();
    empty->generateScript(nullptr);  // no writer: nothing to do, no failure
    const json big = zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.2);
    std::vector<std::pair<const char*, json>> cases = {
        {"no zones", json::array()},
        {"disabled", json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.2, true)})},
        {"no frame", json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.2, false, "Gone")})},
        {"short pose", json::array({zone("A", {0.5, 0, 0.3, 0, 0}, 0.1, 0.2)})},
        {"flat", json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.0, 0.2)})},
    };
    json flatZ = big;
    flatZ["z_plus"] = flatZ["z_minus"];
    cases.push_back({"flat in z", json::array({flatZ})});
    for (const auto& c : cases) {
        EXPECT_TRUE(generate(c.second).lines().empty()) << c.first;
    }

    // Faces far apart overflow the size to infinity; "inf" in the script would be an
    // undefined variable to the controller and stop the monitor thread.
    json huge = big;
    huge["x_plus"] = 1e308;
    huge["x_minus"] = -1e308;
    EXPECT_TRUE(generate(json::array({huge})).lines().empty());
    const std::string usable = json::array({big}).dump();
    EXPECT_FALSE(generate(json::parse(usable)).lines().empty());
}

TEST_F(MonitorScript, LineCountsGrowPerZone) {
    json zones = json::array();
    for (int n = 1; n <= 5; ++n) {
        zones.push_back(zone("Z" + std::to_string(n), {0.1 * n, 0, 0.3, 0, 0, 0}, 0.05, 0.2));
        const HostScriptWriter writer = generate(zones);
        EXPECT_EQ(count(writer, false), 109 + 35 * n) << n;
        EXPECT_EQ(count(writer, true), 15 + 2 * n) << n;
    }
}

TEST_F(MonitorScript, OneZoneUsesTheTwelveSpacePrefixAndHoldsBraking) {
    const HostScriptWriter writer =
        generate(json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.2)}));
    EXPECT_EQ(count(writer, false), 144);
    EXPECT_EQ(count(writer, true), 17);
    EXPECT_TRUE(writer.lines().front().feed);
    EXPECT_TRUE(writer.lines().back().feed);
    EXPECT_EQ(writer.lines()[1].text, "function p_check_robot_pose()");
    for (const char* line : {
             "    local center1 = {0.500000, 0.000000, 0.300000, 0.000000, 0.000000, 0.000000}",
             "    local size1 = {0.200000, 0.200000, 0.200000}",
             "    local speed1 = 0.200000 - 0.01",
             "    if (speed1 < 0.01) then speed1 = 0.01 end",
             "    local cubic1_braking = false",
             "            in_cubic1 = isInCubic(tcp_pose, center1, size1)",
             "            if (in_cubic1 or cubic1_braking) then",
             "                    textmsg(\"[Cube] Enter cubic1\")",
             "            cubic1_braking = (cubic1_approaching and (cubic1_braking or "
             "cubic1_distance "
             "<= brake_distance)) or (cubic1_braking and cubic1_distance <= distance_margin)",
             "end, \"check_robot_pose\")",
             "run(handler_check_robot_pose)",
         }) {
        EXPECT_TRUE(hasLine(writer, line)) << line;
    }
    EXPECT_EQ(indexOf(writer, "            -- 只有前面的立方体都未命中时，才判断立方体1"), -1);
    // The braking update follows every approach line and precedes the decisions.
    EXPECT_LT(indexOf(writer,
                      "            local cubic1_approaching = isApproachingCubic(tcp_pose, "
                      "tcp_speed, center1, size1)"),
              indexOf(writer,
                      "            cubic1_braking = (cubic1_approaching and (cubic1_braking "
                      "or cubic1_distance <= brake_distance)) or (cubic1_braking and "
                      "cubic1_distance <= distance_margin)"));
}

TEST_F(MonitorScript, NumbersEmittedZonesWithoutGapsAndWrapsLaterDecisions) {
    const HostScriptWriter writer = generate(json::array({
        zone("A", {0.1, 0, 0, 0, 0, 0}, 0.1, 0.2),
        zone("B", {0.2, 0, 0, 0, 0, 0}, 0.1, 0.2, true),
        zone("C", {0.3, 0, 0, 0, 0, 0}, 0.1, 0.7),
    }));
    EXPECT_TRUE(hasLine(writer, "    local speed2 = 0.700000 - 0.01"));
    EXPECT_FALSE(hasLine(writer, "    local speed3 = 0.200000 - 0.01"));
    const int open = indexOf(writer, "            if (not hit_any_cubic) then");
    ASSERT_GT(open, 0);
    EXPECT_EQ(writer.lines()[open + 1].text,
              "                in_cubic2 = isInCubic(tcp_pose, center2, size2)");
    EXPECT_EQ(writer.lines()[open + 13].text,
              "                if (in_cubic2 or cubic2_braking) then");
    EXPECT_EQ(writer.lines()[open + 17].text, "            end");
    EXPECT_TRUE(writer.lines()[open + 18].feed);
}

TEST_F(MonitorScript, FormatsValuesWithSixDecimalsWhateverTheLocale) {
    QLocale::setDefault(QLocale(QLocale::German));
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    json a = zone("A", {0.5, -0.2, 0.3, 0, 0, 1.5707963, 9.0}, 0.1, 0.005);
    a["y_plus"] = 0.15;
    a["y_minus"] = -0.05;
    a["z_plus"] = 0.0;
    a["z_minus"] = 0.2;  // faces entered in reverse
    const HostScriptWriter writer = generate(json::array({a}));
    QLocale::setDefault(QLocale::c());
    if (previous != nullptr) std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(hasLine(
        writer,
        "    local center1 = {0.500000, -0.200000, 0.300000, 0.000000, 0.000000, 1.570796}"));
    EXPECT_TRUE(hasLine(writer, "    local size1 = {0.200000, 0.200000, 0.200000}"));
    EXPECT_TRUE(hasLine(writer, "    local speed1 = 0.005000 - 0.01"));
}

// ---- on the controller ----

namespace {

using namespace quarvel::controller;

Program straightLine(const std::array<double, 3>& from, const std::array<double, 3>& to,
                     double speed, double acceleration, double cycle) {
    Program program;
    program.cycle = cycle;
    program.acceleration = acceleration;
    program.start = {from[0], from[1], from[2], 0, 0, 0};
    program.moves.push_back({{to[0], to[1], to[2], 0, 0, 0}, speed});
    return program;
}

RunResult simulate(const std::string& script, const Program& program) {
    Simulator simulator(program, script);
    simulator.setStateListener([&](RuntimeState state) {
        if (state == RuntimeState::Stopped) simulator.resetTcpMaxLinearVelocity();
    });
    return simulator.run();
}

}  // namespace

TEST_F(MonitorScript, TheFirstHitZoneSetsTheSpeed) {
    const HostScriptWriter writer = generate(json::array({
        zone("Fast", {0.5, 0, 0.3, 0, 0, 0}, 0.2, 0.5),
        zone("Slow", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.1),
    }));
    const RunResult result =
        simulate(writer.text(), straightLine({0.5, -0.6, 0.3}, {0.5, 0.6, 0.3}, 0.3, 2.5, 0.002));
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_FALSE(result.setPoints.empty());
    EXPECT_DOUBLE_EQ(result.setPoints.front().value, 0.49);
    for (const auto& point : result.setPoints) {
        EXPECT_NE(point.value, 0.09) << "zone 2 is never decisive while zone 1 is hit";
    }
}

TEST_F(MonitorScript, SlowsBeforeAZoneItApproachesNotOneItLeaves) {
    const HostScriptWriter writer =
        generate(json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.2)}));
    // Starting just outside the box and moving away: within braking distance, but no hit.
    const RunResult away =
        simulate(writer.text(), straightLine({0.5, 0.11, 0.3}, {0.5, 0.8, 0.3}, 1.0, 5, 0.002));
    ASSERT_TRUE(away.ok()) << away.error;
    EXPECT_TRUE(away.setPoints.empty());
    // Moving towards it: the limit is sent before the TCP enters.
    const RunResult towards =
        simulate(writer.text(), straightLine({0.5, -0.8, 0.3}, {0.5, 0.0, 0.3}, 1.0, 5, 0.002));
    ASSERT_TRUE(towards.ok()) << towards.error;
    ASSERT_EQ(towards.zoneEntries.size(), 1u);
    ASSERT_FALSE(towards.setPoints.empty());
    EXPECT_LT(towards.setPoints.front().time, towards.zoneEntries[0].time);
    EXPECT_LE(towards.zoneEntries[0].speed, 0.19 + 1e-9);
}

// Holding the early slow-down while the TCP approaches: the limit is sent once before the
// box and the TCP enters at the zone speed, whatever the speed, deceleration and cycle.
TEST_F(MonitorScript, RandomApproachesSendTheLimitOnceAndEnterAtZoneSpeed) {
    const HostScriptWriter writer =
        generate(json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.25)}));
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> speed(0.3, 1.5), deceleration(2, 20), angle(0, 2 * M_PI),
        elevation(-0.6, 0.6), distance(0.5, 0.9);
    std::uniform_int_distribution<int> cycleMs(2, 8);
    for (int run = 0; run < 60; ++run) {
        const double a = angle(rng), e = elevation(rng), d = distance(rng);
        const std::array<double, 3> dir = {std::cos(a) * std::cos(e), std::sin(a) * std::cos(e),
                                           std::sin(e)};
        const Program program = straightLine({0.5 - d * dir[0], -d * dir[1], 0.3 - d * dir[2]},
                                             {0.5 + d * dir[0], d * dir[1], 0.3 + d * dir[2]},
                                             speed(rng), deceleration(rng), cycleMs(rng) / 1000.0);
        const RunResult result = simulate(writer.text(), program);
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.zoneEntries.size(), 1u) << "run " << run;
        const ZoneEntry& entry = result.zoneEntries[0];
        const auto before = std::count_if(result.setPoints.begin(), result.setPoints.end(),
                                          [&](const SetPoint& p) { return p.time < entry.time; });
        EXPECT_EQ(before, 1) << "run " << run;
        EXPECT_LE(entry.speed, entry.limit + 1e-9) << "run " << run;
    }
}

// A zone only ever lowers the maximum in force at program start: with a maximum below the
// zone's limit the monitor sends nothing; above it, one set-point before the TCP enters.
TEST_F(MonitorScript, AZoneNeverRaisesTheMaximumInForce) {
    const HostScriptWriter writer =
        generate(json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.25)}));
    EXPECT_TRUE(hasLine(
        writer, "                target_tcp_linear = math.min(speed1, tcp_linear_original)"));
    struct Case {
        double maximum;
        int setPointsBeforeEntry;
    };
    for (const Case c : {Case{0.2, 0}, Case{0.24, 0}, Case{0.3, 1}, Case{1.5, 1}}) {
        Program program = straightLine({0.5, -0.8, 0.3}, {0.5, 0.8, 0.3}, 1.0, 2.5, 0.002);
        program.maxLinearVelocity = c.maximum;
        const RunResult result = simulate(writer.text(), program);
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.zoneEntries.size(), 1u) << c.maximum;
        const ZoneEntry& entry = result.zoneEntries[0];
        EXPECT_LE(entry.speed, std::min(c.maximum, 0.24) + 1e-9) << c.maximum;
        if (c.setPointsBeforeEntry == 0) {
            EXPECT_TRUE(result.setPoints.empty()) << c.maximum;
            continue;
        }
        // The limit before the zone, the maximum back once the TCP has left it.
        ASSERT_EQ(result.setPoints.size(), 2u) << c.maximum;
        EXPECT_LT(result.setPoints[0].time, entry.time);
        EXPECT_DOUBLE_EQ(result.setPoints[0].value, 0.24);
        EXPECT_DOUBLE_EQ(result.setPoints[1].value, c.maximum);
    }
}

namespace {

// What the controller's language makes of the text: empty when it compiles.
std::string loadError(const std::string& text) {
    lua_State* state = luaL_newstate();
    const int status = luaL_loadbuffer(state, text.data(), text.size(), "fragment");
    const std::string error = status == LUA_OK ? "" : lua_tostring(state, -1);
    lua_close(state);
    return error;
}

}  // namespace

TEST_F(MonitorScript, HoldsTwentyThreeZonesAndWarnsOnceAboveThat) {
    json zones = json::array();
    for (int n = 1; n <= 23; ++n) {
        zones.push_back(zone("Z" + std::to_string(n), {0.01 * n, 0, 0.3, 0, 0, 0}, 0.05, 0.2));
    }
    {
        LogCapture log;
        EXPECT_EQ(loadError(generate(zones).text()), "");
        EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join("\n").toStdString();
    }
    // A disabled zone is not written and does not count.
    zones.push_back(zone("Off", {0.5, 0, 0.3, 0, 0, 0}, 0.05, 0.2, true));
    {
        LogCapture log;
        EXPECT_EQ(loadError(generate(zones).text()), "");
        EXPECT_TRUE(log.warnings().isEmpty());
    }
    zones.push_back(zone("Z24", {0.5, 0, 0.3, 0, 0, 0}, 0.05, 0.2));
    LogCapture log;
    const HostScriptWriter writer = generate(zones);
    // The text stays as written for any count.
    EXPECT_EQ(count(writer, false), 109 + 35 * 24);
    EXPECT_NE(loadError(writer.text()).find("too many local variables (limit is 200)"),
              std::string::npos)
        << loadError(writer.text());
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings()[0].startsWith("[Reduce]->"));
    EXPECT_TRUE(log.warnings()[0].endsWith(
        "ReduceInstallationNode::generateScript(std::shared_ptr<lumo::tarv_scope::ScriptWriter>) "
        "24 zones exceed the 23 that one program can monitor (the controller allows 200 local "
        "variables in one function): the controller will not load the monitor"))
        << log.warnings()[0].toStdString();
}

TEST_F(MonitorScript, WritesTheBrakingSettingsInTheirShortestForm) {
    struct Case {
        const char* stored;  // nullptr: no "monitor" entry
        const char* acc;
        const char* delay;
        const char* margin;
    };
    const Case cases[] = {
        {nullptr, "2", "0.01", "0.01"},
        {R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01})", "2", "0.01",
         "0.01"},
        {R"({"braking_acc":0.5})", "0.5", "0.01", "0.01"},
        {R"({"braking_acc":12.75,"delay_compensation":0,"distance_margin":0.125})", "12.75", "0",
         "0.125"},
        {R"({"delay_compensation":0.00001})", "2", "1e-05", "0.01"},
        {R"({"braking_acc":-1})", "0.1", "0.01", "0.01"},  // damaged: most cautious
    };
    for (const Case& c : cases) {
        document->nodes = json::object();
        if (c.stored != nullptr) {
            document->nodes["Reduce"]["monitor"] = c.stored;
        }
        const HostScriptWriter writer =
            generate(json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.2)}));
        const int acc = indexOf(writer, std::string("    local braking_acc = ") + c.acc);
        EXPECT_GT(acc, 0) << c.acc;
        EXPECT_EQ(indexOf(writer, std::string("    local delay_compensation = ") + c.delay),
                  acc + 2)
            << c.delay;
        EXPECT_EQ(indexOf(writer, std::string("    local distance_margin = ") + c.margin), acc + 4)
            << c.margin;
        EXPECT_EQ(count(writer, false), 144);
    }
}

// A robot that brakes at 0.5 m/s² runs into the zone above its limit while the monitor plans
// with 2 m/s², and enters at the limit once the installation holds its figure.
TEST_F(MonitorScript, BrakingSettingsMatchedToTheRobotKeepItsEntryAtTheLimit) {
    Program program = straightLine({0.5, -2.6, 0.3}, {0.5, 0.0, 0.3}, 1.5, 5, 0.002);
    program.deceleration = 0.5;
    const json zones = json::array({zone("A", {0.5, 0, 0.3, 0, 0, 0}, 0.1, 0.25)});

    const RunResult planned2 = simulate(generate(zones).text(), program);
    ASSERT_TRUE(planned2.ok()) << planned2.error;
    ASSERT_EQ(planned2.zoneEntries.size(), 1u);
    EXPECT_GT(planned2.zoneEntries[0].speed, 2 * planned2.zoneEntries[0].limit);

    document->nodes["Reduce"]["monitor"] = R"({"braking_acc":0.5})";
    const RunResult planned05 = simulate(generate(zones).text(), program);
    ASSERT_TRUE(planned05.ok()) << planned05.error;
    ASSERT_EQ(planned05.zoneEntries.size(), 1u);
    EXPECT_LE(planned05.zoneEntries[0].speed, planned05.zoneEntries[0].limit + 1e-9);
    // The slow-down starts earlier: about 2.2 m before the zone instead of 0.6 m.
    ASSERT_FALSE(planned05.setPoints.empty());
    EXPECT_LT(planned05.setPoints.front().time + 0.8, planned2.setPoints.front().time);
}

// ---- zones that lie together ----

namespace {

constexpr const char* kLowestLimit =
    R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})";

// A box on "Base" centred at `centre` with half sizes per axis.
json box(const std::string& name, const std::array<double, 3>& centre,
         const std::array<double, 3>& half, double speed) {
    json z = zone(name, {centre[0], centre[1], centre[2], 0, 0, 0}, 0.0, speed);
    const char* faces[3][2] = {{"x_minus", "x_plus"}, {"y_minus", "y_plus"}, {"z_minus", "z_plus"}};
    for (int i = 0; i < 3; ++i) {
        z[faces[i][0]] = -half[i];
        z[faces[i][1]] = half[i];
    }
    return z;
}

// The robot brakes as the installation's default figures say: 2 m/s² after 0.01 s.
Program matchedLine(const std::array<double, 3>& from, const std::array<double, 3>& to,
                    double speed) {
    Program program = straightLine(from, to, speed, 10.0, 0.002);
    program.deceleration = 2.0;
    program.latency = 0.01;
    return program;
}

double entrySpeed(const RunResult& result, int zone) {
    for (const ZoneEntry& entry : result.zoneEntries) {
        if (entry.zone == zone) return entry.speed;
    }
    return -1.0;
}

}  // namespace

TEST_F(MonitorScript, TheLowestLimitRuleJudgesEveryZoneEveryCycleWhateverTheHeading) {
    document->nodes["Reduce"]["monitor"] = kLowestLimit;
    json zones = json::array();
    for (int n = 1; n <= 3; ++n) {
        zones.push_back(zone("Z" + std::to_string(n), {0.2 * n, 0, 0.3, 0, 0, 0}, 0.05, 0.2));
    }
    const HostScriptWriter writer = generate(zones);
    // No zone waits for the ones before it to miss, and no heading is looked at.
    EXPECT_EQ(indexOf(writer, "            -- 只有前面的立方体都未命中时，才判断立方体2"), -1);
    EXPECT_EQ(writer.text().find("isApproachingCubic"), std::string::npos);
    EXPECT_EQ(writer.text().find("lookahead_time"), std::string::npos);
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        // The zone's lines the controller, the check and the 3D view read stay as they were.
        EXPECT_TRUE(hasLine(writer, "    local speed" + n + " = 0.200000 - 0.01"));
        EXPECT_TRUE(
            hasLine(writer, "    local center" + n + "_inverse = poseInverse(center" + n + ")"));
        EXPECT_TRUE(hasLine(writer, "            in_cubic" + n +
                                        ", cubic_allowed, cubic_bound = cubicSpeedLimit(tcp_pose, "
                                        "center" +
                                        n + "_inverse, size" + n + ", speed" + n +
                                        ", reach_speed, cycle_travel)"));
        EXPECT_TRUE(
            hasLine(writer, "                    textmsg(\"[Cube] Enter cubic" + n + "\")"));
        EXPECT_TRUE(hasLine(writer, "                binding_speed = speed" + n));
    }
    // The bound starts above every zone's each cycle; the target is taken after every zone.
    EXPECT_LT(indexOf(writer, "            local allowed_tcp_linear = math.huge"),
              indexOf(writer,
                      "            in_cubic1, cubic_allowed, cubic_bound = "
                      "cubicSpeedLimit(tcp_pose, center1_inverse, size1, speed1, "
                      "reach_speed, cycle_travel)"));
    EXPECT_GT(indexOf(writer,
                      "            target_tcp_linear = math.min(math.max(ladderStep("
                      "allowed_tcp_linear), binding_speed), tcp_linear_original)"),
              indexOf(writer, "                binding_speed = speed3"));
    EXPECT_EQ(loadError(writer.text()), "");

    // 30 zones load under this rule; the 31st is one too many, and the warning says so.
    zones = json::array();
    for (int n = 1; n <= 31; ++n) {
        zones.push_back(zone("Z" + std::to_string(n), {0.01 * n, 0, 0.3, 0, 0, 0}, 0.05, 0.2));
    }
    {
        LogCapture log;
        const std::string text = generate(zones).text();
        EXPECT_NE(loadError(text).find("too many local variables"), std::string::npos);
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(
            log.warnings()[0].contains("31 zones exceed the 30 that one program can "
                                       "monitor"))
            << log.warnings()[0].toStdString();
    }
    zones.erase(zones.end() - 1);
    LogCapture log;
    EXPECT_EQ(loadError(generate(zones).text()), "");
    EXPECT_TRUE(log.warnings().isEmpty());
}

// A slow zone inside or against a looser one numbered before it: under the number rule the
// looser limit decides and the TCP runs into the slow zone too fast; under the lowest limit it
// enters at the slow zone's limit.
TEST_F(MonitorScript, ZonesThatLieTogetherHoldUnderTheLowestLimitRule) {
    struct Layout {
        const char* name;
        json zones;
        int slow;  // number of the zone to watch
    };
    const Layout layouts[] = {
        {"nested, looser first",
         json::array({box("Big", {0.5, 0, 0.3}, {0.3, 0.3, 0.3}, 1.0),
                      box("Small", {0.5, 0, 0.3}, {0.1, 0.1, 0.1}, 0.1)}),
         2},
        {"touching, looser first",
         json::array({box("Wide", {0.5, -0.2, 0.3}, {0.1, 0.1, 0.1}, 0.8),
                      box("Slow", {0.5, 0.0, 0.3}, {0.1, 0.1, 0.1}, 0.1)}),
         2},
    };
    for (const Layout& layout : layouts) {
        for (const char* monitor : {"", kLowestLimit}) {
            document->nodes = json::object();
            if (*monitor != '\0') document->nodes["Reduce"]["monitor"] = monitor;
            const HostScriptWriter writer = generate(layout.zones);
            const RunResult result =
                simulate(writer.text(), matchedLine({0.5, -1.6, 0.3}, {0.5, 0.2, 0.3}, 1.5));
            ASSERT_TRUE(result.ok()) << result.error;
            const double entered = entrySpeed(result, layout.slow);
            ASSERT_GT(entered, 0.0) << layout.name;
            if (*monitor == '\0') {
                EXPECT_GT(entered, 2 * 0.09) << layout.name << ": the number rule";
            } else {
                EXPECT_LE(entered, 0.09 + 1e-9) << layout.name << ": the lowest limit";
            }
        }
    }
}

// Leaving a very slow zone close to a slow one: released to the program's maximum, the robot
// speeds up and runs into the next zone too fast; the lowest-limit rule releases only as far as
// it can still brake for the next zone.
TEST_F(MonitorScript, LeavingAZoneReleasesNoFasterThanTheNextZoneAllows) {
    const json zones = json::array({box("Crawl", {0.5, -0.3, 0.3}, {0.1, 0.1, 0.1}, 0.05),
                                    box("Slow", {0.5, 0.0, 0.3}, {0.1, 0.1, 0.1}, 0.1)});
    const Program program = matchedLine({0.5, -0.35, 0.3}, {0.5, 0.2, 0.3}, 1.5);
    for (const char* monitor : {"", kLowestLimit}) {
        document->nodes = json::object();
        if (*monitor != '\0') document->nodes["Reduce"]["monitor"] = monitor;
        const RunResult result = simulate(generate(zones).text(), program);
        ASSERT_TRUE(result.ok()) << result.error;
        const double entered = entrySpeed(result, 2);
        ASSERT_GT(entered, 0.0);
        if (*monitor == '\0') {
            EXPECT_GT(entered, 0.09 + 1e-6) << "the number rule releases to the maximum";
        } else {
            EXPECT_LE(entered, 0.09 + 1e-9) << "the lowest limit";
        }
    }
}

namespace {

struct ClusterOutcome {
    int approaches = 0;
    int stoppable = 0;
    int stoppableAbove = 0;      // stoppable and entered above the limit
    double worstRatio = 0.0;     // of those: entry speed / limit
    std::vector<int> setPoints;  // per approach
    int flips = 0;               // raises undone within 100 ms
};

// Raises of the maximum that a lowering follows within `within` seconds: the maximum going
// back and forth.
int raisesUndone(const std::vector<SetPoint>& points, double within) {
    int count = 0;
    for (std::size_t i = 2; i < points.size(); ++i) {
        const SetPoint &before = points[i - 2], &raised = points[i - 1], &next = points[i];
        if (raised.value > before.value && next.value < raised.value &&
            next.time - raised.time < within) {
            ++count;
        }
    }
    return count;
}

double distance3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Whether the approach could have been slowed to `limit` before `entry`: from the last point
// where the maximum in force was raised (another zone's limit stopped applying), at the speed
// the TCP had there; else from where the TCP reached its cruise speed.
bool stoppableApproach(const RunResult& result, const Program& program, double cruise, double limit,
                       double entryTime, const std::array<double, 3>& entryAt) {
    const double reaction = static_cast<double>(program.latencyCycles()) * program.cycle;
    const double deceleration = program.effectiveDeceleration();
    std::size_t from = 0;
    bool released = false;
    for (std::size_t i = 1; i < result.trace.size() && result.trace[i].time < entryTime; ++i) {
        // Once moving: the program's own maximum coming in force at its start is no release.
        if (result.trace[i - 1].speed > 0.0 &&
            result.trace[i].maxLinearVelocity > result.trace[i - 1].maxLinearVelocity + 1e-9) {
            from = i;
            released = true;
        }
    }
    if (!released) {
        for (std::size_t i = 0; i < result.trace.size(); ++i) {
            if (result.trace[i].speed >= cruise - 1e-9 || result.trace[i].time >= entryTime) {
                from = i;
                break;
            }
        }
    }
    const double speed = released ? result.trace[from].speed : cruise;
    const double run = distance3(result.trace[from].position, entryAt);
    return idealStoppable(speed, limit, run, deceleration, reaction);
}

}  // namespace

// A zone among one to four neighbours 0.1 to 0.45 m away, random limits and numbering, robots
// braking as the installation says; straight approaches from outside every zone. Under the
// lowest-limit rule no approach the robot could have slowed down for enters above the limit.
TEST_F(MonitorScript, ClusteredZonesHoldUnderTheLowestLimitRule) {
    std::mt19937 rng(25);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto uniform = [&](double low, double high) { return low + (high - low) * unit(rng); };
    constexpr int kApproaches = 300;
    ClusterOutcome outcome[2];  // [0] zone number, [1] lowest limit
    for (int a = 0; a < kApproaches; ++a) {
        // The watched zone at the centre, its neighbours along random axes.
        struct Box {
            std::array<double, 3> centre, half;
            double speed;
        };
        std::vector<Box> boxes;
        const std::array<double, 3> centre = {0.5, 0.0, 0.3};
        boxes.push_back({centre,
                         {uniform(0.05, 0.15), uniform(0.05, 0.15), uniform(0.05, 0.15)},
                         uniform(0.05, 0.5)});
        const int neighbours = 1 + static_cast<int>(unit(rng) * 4) % 4;
        for (int n = 0; n < neighbours; ++n) {
            const int axis = static_cast<int>(unit(rng) * 3) % 3;
            const double side = unit(rng) < 0.5 ? -1.0 : 1.0;
            Box b{centre,
                  {uniform(0.05, 0.15), uniform(0.05, 0.15), uniform(0.05, 0.15)},
                  uniform(0.05, 1.0)};
            b.centre[axis] += side * (boxes[0].half[axis] + uniform(0.1, 0.45) + b.half[axis]);
            boxes.push_back(b);
        }
        std::vector<int> order(boxes.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        json zones = json::array();
        int watched = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const Box& b = boxes[static_cast<std::size_t>(order[k])];
            zones.push_back(box("Z" + std::to_string(k), b.centre, b.half, b.speed));
            if (order[k] == 0) watched = static_cast<int>(k) + 1;
        }
        // A target inside the watched zone, a start 0.4 to 1.2 m back outside every zone.
        std::array<double, 3> target{}, dir{};
        for (int i = 0; i < 3; ++i) {
            target[i] = centre[i] + uniform(-0.9, 0.9) * boxes[0].half[i];
        }
        const auto inside = [&](const std::array<double, 3>& p) {
            for (const Box& b : boxes) {
                if (std::abs(p[0] - b.centre[0]) < b.half[0] &&
                    std::abs(p[1] - b.centre[1]) < b.half[1] &&
                    std::abs(p[2] - b.centre[2]) < b.half[2])
                    return true;
            }
            return false;
        };
        std::array<double, 3> start{};
        do {
            const double z = uniform(-1, 1), az = uniform(0, 2 * M_PI);
            dir = {std::sqrt(1 - z * z) * std::cos(az), std::sqrt(1 - z * z) * std::sin(az), z};
            const double back = uniform(0.4, 1.2) + 0.3;
            for (int i = 0; i < 3; ++i) start[i] = target[i] - back * dir[i];
        } while (inside(start));
        const double cruise = uniform(0.1, 1.5);
        // Where the line enters the watched box (slabs), and past it far enough that the
        // program's own stop comes after the entry.
        double enter = 0.0;
        for (int i = 0; i < 3; ++i) {
            if (std::abs(dir[i]) < 1e-12) continue;
            const double a = (centre[i] - boxes[0].half[i] - start[i]) / dir[i];
            const double b = (centre[i] + boxes[0].half[i] - start[i]) / dir[i];
            enter = std::max(enter, std::min(a, b));
        }
        std::array<double, 3> end{};
        for (int i = 0; i < 3; ++i) {
            end[i] = start[i] + (enter + cruise * cruise / 20.0 + 0.01) * dir[i];
        }
        const Program program = matchedLine(start, end, cruise);
        for (int rule = 0; rule < 2; ++rule) {
            document->nodes = json::object();
            if (rule == 1) document->nodes["Reduce"]["monitor"] = kLowestLimit;
            const RunResult result = simulate(generate(zones).text(), program);
            ASSERT_TRUE(result.ok()) << result.error;
            ClusterOutcome& o = outcome[rule];
            ++o.approaches;
            o.setPoints.push_back(static_cast<int>(result.setPoints.size()));
            o.flips += raisesUndone(result.setPoints, 0.1);
            const auto entry = std::find_if(result.zoneEntries.begin(), result.zoneEntries.end(),
                                            [&](const ZoneEntry& e) { return e.zone == watched; });
            ASSERT_NE(entry, result.zoneEntries.end()) << "approach " << a;
            const auto row = std::find_if(result.trace.begin(), result.trace.end(),
                                          [&](const TraceRow& r) { return r.time >= entry->time; });
            // The limit as the script holds it (its speeds have six decimals).
            const double limit = entry->limit;
            const bool stoppable =
                stoppableApproach(result, program, cruise, limit, entry->time, row->position);
            o.stoppable += stoppable ? 1 : 0;
            if (stoppable && entry->speed > limit + 1e-9) {
                ++o.stoppableAbove;
                o.worstRatio = std::max(o.worstRatio, entry->speed / limit);
            }
        }
    }
    const char* names[2] = {"zone_number", "lowest_limit"};
    for (int rule = 0; rule < 2; ++rule) {
        std::vector<int> points = outcome[rule].setPoints;
        std::sort(points.begin(), points.end());
        std::cout << "[ clustered ] " << names[rule] << ": " << outcome[rule].stoppable << " of "
                  << outcome[rule].approaches << " approaches stoppable, "
                  << outcome[rule].stoppableAbove << " of them entered above the limit (worst "
                  << outcome[rule].worstRatio << " times); set-points per approach: median "
                  << points[points.size() / 2] << ", max " << points.back()
                  << "; raises undone within 100 ms: " << outcome[rule].flips << "\n";
    }
    EXPECT_EQ(outcome[1].stoppableAbove, 0);
    EXPECT_EQ(outcome[1].flips, 0) << "a raised maximum holds for 0.1 s";
    EXPECT_GT(outcome[0].stoppableAbove, 0) << "the layouts no longer show what the rule mends";
}

// ---- paths that turn, start near a zone or cross a thin one ----

namespace {

using Vec = testpaths::Vec;
using testpaths::along;

// One sampled program among a cluster of zones, the zone it aims at first in the list.
struct PathCase {
    const char* kind = "";
    std::vector<testpaths::PathBox> boxes;
    Program program;
};

// A zone at (0.5, 0, 0.3) among 0 to 4 neighbours, and a program of 2 to 4 linear moves at up
// to 1.5 m/s that reaches it along one of four kinds of path. The robot brakes as the
// installation's default figures say (2 m/s² after 0.01 s).
PathCase samplePath(testpaths::PathSampler& sampler, int index) {
    const char* kinds[] = {"turn", "start near", "thin", "edge"};
    PathCase c;
    c.kind = kinds[index % 4];
    const bool thin = std::string(c.kind) == "thin";
    c.boxes = sampler.cluster(thin);
    c.program = sampler.path(c.boxes, thin ? "straight" : c.kind);
    c.program.cycle = 0.002;
    c.program.deceleration = 2.0;
    c.program.latency = 0.01;
    return c;
}

struct PathOutcome {
    int programs = 0;
    int failing = 0;  // programs with an entry above a limit
    int entriesAbove = 0;
    double worst = 0.0;  // entry speed / limit
    std::map<std::string, int> failingByKind;
    std::vector<int> setPoints;
    int flips = 0;  // a raise undone within 100 ms
};

}  // namespace

// A zone among 0 to 4 neighbours, programs of 2 to 4 moves that run along it within its
// slow-down distance and turn into it, start at rest near it, cross it when it is 1 mm to 10 cm
// thin, or clip its edges and corners; the robot brakes as the installation says. Under the
// lowest-limit rule no program enters any zone above its limit; the zone-number rule, which
// slows down only while the TCP heads for a zone, lets some through.
TEST_F(MonitorScript, TheLowestLimitHoldsOnPathsThatTurnStartNearOrCrossThinZones) {
    testpaths::PathSampler sampler(39);
    constexpr int kPrograms = 320;
    PathOutcome outcome[2];  // [0] zone number, [1] lowest limit
    for (int p = 0; p < kPrograms; ++p) {
        const PathCase c = samplePath(sampler, p);
        json zones = json::array();
        for (std::size_t k = 0; k < c.boxes.size(); ++k) {
            zones.push_back(
                box("Z" + std::to_string(k), c.boxes[k].centre, c.boxes[k].half, c.boxes[k].speed));
        }
        for (int rule = 0; rule < 2; ++rule) {
            document->nodes = json::object();
            if (rule == 1) document->nodes["Reduce"]["monitor"] = kLowestLimit;
            const RunResult result = simulate(generate(zones).text(), c.program);
            ASSERT_TRUE(result.ok()) << result.error;
            PathOutcome& o = outcome[rule];
            ++o.programs;
            o.setPoints.push_back(static_cast<int>(result.setPoints.size()));
            o.flips += raisesUndone(result.setPoints, 0.1);
            bool failed = false;
            for (const Zone& zone : result.zones) {
                const auto crossing = firstCrossing(result.trace, zone);
                if (crossing && crossing->speed > zone.limit + 1e-9) {
                    ++o.entriesAbove;
                    o.worst = std::max(o.worst, crossing->speed / zone.limit);
                    failed = true;
                    if (rule == 1) {
                        ADD_FAILURE()
                            << "program " << p << " (" << c.kind << ") enters zone " << zone.number
                            << " at " << crossing->speed << " m/s, limit " << zone.limit;
                    }
                }
            }
            if (failed) {
                ++o.failing;
                ++o.failingByKind[c.kind];
            }
        }
    }
    const char* names[2] = {"zone_number", "lowest_limit"};
    for (int rule = 0; rule < 2; ++rule) {
        const PathOutcome& o = outcome[rule];
        std::vector<int> points = o.setPoints;
        std::sort(points.begin(), points.end());
        std::cout << "[ paths ] " << names[rule] << ": " << o.failing << " of " << o.programs
                  << " programs entered a zone above its limit (" << o.entriesAbove
                  << " entries, worst " << o.worst << " times the limit;";
        for (const auto& kind : o.failingByKind)
            std::cout << " " << kind.first << " " << kind.second;
        std::cout << "); set-points per program: median " << points[points.size() / 2] << ", max "
                  << points.back() << "; raises undone within 100 ms: " << o.flips << "\n";
    }
    EXPECT_EQ(outcome[1].failing, 0);
    EXPECT_EQ(outcome[1].flips, 0) << "a raised maximum holds for 0.1 s";
    EXPECT_GT(outcome[0].failing, 0) << "the paths no longer show what the rule mends";
}

// Straight at a zone, the lowest-limit rule lowers the maximum rung by rung and never raises
// it before the entry, which comes at or below the limit.
TEST_F(MonitorScript, OnAStraightApproachTheLowestLimitOnlyFallsUntilTheEntry) {
    document->nodes["Reduce"]["monitor"] = kLowestLimit;
    const std::string script =
        generate(json::array({box("A", {0.5, 0, 0.3}, {0.1, 0.1, 0.1}, 0.25)})).text();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> speed(0.3, 1.5), angle(0, 2 * M_PI),
        elevation(-0.6, 0.6), distance(0.5, 1.2);
    for (int run = 0; run < 40; ++run) {
        const double a = angle(rng), e = elevation(rng), d = distance(rng);
        const Vec dir = {std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
        const RunResult result = simulate(
            script, matchedLine(along({0.5, 0, 0.3}, dir, -d), along({0.5, 0, 0.3}, dir, 0.3),
                                run % 4 == 0 ? 1.5 : speed(rng)));
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.zoneEntries.size(), 1u) << "run " << run;
        const ZoneEntry& entry = result.zoneEntries[0];
        EXPECT_LE(entry.speed, entry.limit + 1e-9) << "run " << run;
        int before = 0;
        for (std::size_t i = 0; i < result.setPoints.size(); ++i) {
            if (result.setPoints[i].time >= entry.time) break;
            ++before;
            if (i > 0) {
                EXPECT_LT(result.setPoints[i].value, result.setPoints[i - 1].value)
                    << "run " << run << ", set-point " << i;
            }
        }
        // One rung per 15 % from 1.5 m/s down to the limit, and the limit itself.
        EXPECT_LE(before, 13) << "run " << run;
    }
}

// A slab thinner than one cycle's travel times the old look-ahead: a 5 mm slab on a robot that
// brakes at 20 m/s² as the installation says, and slabs of 1 mm to 3 cm with no distance
// margin. The number rule's look-ahead passes over them; the lowest-limit rule enters each at
// or below its limit.
TEST_F(MonitorScript, ThinSlabsHoldUnderTheLowestLimitRule) {
    struct Case {
        double thickness;  // m
        double deceleration;
        double margin;
    };
    std::vector<Case> cases = {{0.005, 20.0, 0.01}};
    for (double t : {0.001, 0.002, 0.005, 0.01, 0.02, 0.03}) cases.push_back({t, 2.0, 0.0});
    for (const Case& c : cases) {
        SCOPED_TRACE("slab " + std::to_string(c.thickness) + " m, " +
                     std::to_string(c.deceleration) + " m/s2, margin " + std::to_string(c.margin));
        const json zones =
            json::array({box("Slab", {0.5, 0, 0.3}, {0.1, c.thickness / 2, 0.1}, 0.25)});
        Program program = matchedLine({0.5, -1.0, 0.3}, {0.5, 0.5, 0.3}, 1.5);
        program.deceleration = c.deceleration;
        double entered[2] = {0, 0};
        for (int rule = 0; rule < 2; ++rule) {
            json monitor = {{"braking_acc", c.deceleration},
                            {"delay_compensation", 0.01},
                            {"distance_margin", c.margin}};
            if (rule == 1) monitor["precedence"] = "lowest_limit";
            document->nodes = json::object();
            document->nodes["Reduce"]["monitor"] = monitor.dump();
            const RunResult result = simulate(generate(zones).text(), program);
            ASSERT_TRUE(result.ok()) << result.error;
            ASSERT_EQ(result.zones.size(), 1u);
            const auto crossing = firstCrossing(result.trace, result.zones[0]);
            ASSERT_TRUE(crossing.has_value());
            entered[rule] = crossing->speed;
        }
        EXPECT_LE(entered[1], 0.24 + 1e-9) << "the lowest limit";
        if (c.deceleration == 20.0) {
            EXPECT_GT(entered[0], 2 * 0.24) << "the number rule's look-ahead passes over it";
        }
    }
}
