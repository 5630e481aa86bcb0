// The monitor fragment the node writes, as text and as it behaves on the controller.
#include <quarvel/controller/simulator.h>

#include <QLocale>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <lua.hpp>
#include <random>

#include "node_fixture.h"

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
        EXPECT_TRUE(log.warnings.isEmpty()) << log.warnings.join("\n").toStdString();
    }
    // A disabled zone is not written and does not count.
    zones.push_back(zone("Off", {0.5, 0, 0.3, 0, 0, 0}, 0.05, 0.2, true));
    {
        LogCapture log;
        EXPECT_EQ(loadError(generate(zones).text()), "");
        EXPECT_TRUE(log.warnings.isEmpty());
    }
    zones.push_back(zone("Z24", {0.5, 0, 0.3, 0, 0, 0}, 0.05, 0.2));
    LogCapture log;
    const HostScriptWriter writer = generate(zones);
    // The text stays as written for any count.
    EXPECT_EQ(count(writer, false), 109 + 35 * 24);
    EXPECT_NE(loadError(writer.text()).find("too many local variables (limit is 200)"),
              std::string::npos)
        << loadError(writer.text());
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings[0].startsWith("[Reduce]->"));
    EXPECT_TRUE(log.warnings[0].endsWith(
        "ReduceInstallationNode::generateScript(std::shared_ptr<lumo::tarv_scope::ScriptWriter>) "
        "24 zones exceed the 23 that one program can monitor (the controller allows 200 local "
        "variables in one function): the controller will not load the monitor"))
        << log.warnings[0].toStdString();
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
