// The simulated controller running the monitor of five zones: control cycles per second of one
// run under each rule for zones that lie together (argument 0: the zone-number rule, 1: the
// lowest limit), and the time of a whole zone check (5 zones x 200 approaches, on every core
// and on two). The window's automatic check: its first pass and full check of five zones, and
// the first pass of 23 zones, on one core.
#include <benchmark/benchmark.h>
#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>

#include <vector>

#include "node/reduce_installation_node.h"
#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/window/zone_verdicts.h"

namespace {

using namespace quarvel::controller;

// A zone of 0.2 m x 0.2 m, from 0.2 m to 0.4 m high, on the base frame.
struct Box {
    double x = 0.0;  // centre, m
    double y = 0.0;
    double speed = 0.25;  // m/s
};

// The fragment the node writes for the zones.
std::string monitorOf(const std::vector<Box>& boxes, MonitorSettings::Precedence precedence) {
    auto document = std::make_shared<quarvel::host::InstallationDocument>();
    document->features = {{"Base", {0, 0, 0, 0, 0, 0}}};
    auto dataModel = std::make_shared<quarvel::host::HostDataModel>(document, "Reduce");
    auto proxy = std::make_shared<quarvel::host::HostRobotProxy>(
        std::make_shared<quarvel::host::HostMotionControl>());
    auto api = std::make_shared<quarvel::host::HostInstallationApiProvider>(
        std::make_shared<quarvel::host::HostApplicationApi>(
            proxy, std::make_shared<quarvel::host::HostFeatureModel>(document)));
    ReduceInstallationNode node(api, nullptr, dataModel,
                                std::make_shared<quarvel::host::HostCreationContext>(0));
    node.setPrecedence(precedence);
    for (const Box& box : boxes) {
        const QString name = node.addCube().name;
        node.setCube(name, "Base");
        node.setCubeXPlus(name, box.x + 0.1);
        node.setCubeXMinus(name, box.x - 0.1);
        node.setCubeYPlus(name, box.y + 0.1);
        node.setCubeYMinus(name, box.y - 0.1);
        node.setCubeZPlus(name, 0.4);
        node.setCubeZMinus(name, 0.2);
        node.setCubeSpeed(name, box.speed);
    }
    auto writer = std::make_shared<quarvel::host::HostScriptWriter>();
    node.generateScript(writer);
    return writer->text();
}

// Five zones spread around the robot at 0.25 m/s.
std::string fiveZoneMonitor(MonitorSettings::Precedence precedence) {
    return monitorOf({{0.5, 0.0}, {0.3, 0.4}, {-0.1, 0.5}, {0.3, -0.4}, {-0.1, -0.5}}, precedence);
}

// A cell of 23 zones: a grid 0.3 m apart around the robot (none over its base, none at one
// corner), at 0.1 to 0.4 m/s.
std::string twentyThreeZoneMonitor(MonitorSettings::Precedence precedence) {
    const double speeds[] = {0.25, 0.1, 0.4, 0.2};
    std::vector<Box> boxes;
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            if ((i == 0 && j == 0) || (i == -2 && j == -2)) {
                continue;
            }
            boxes.push_back({0.3 * i, 0.3 * j, speeds[boxes.size() % 4]});
        }
    }
    return monitorOf(boxes, precedence);
}

// A tour past the zones at 0.5 m/s: about 20,000 cycles of 2 ms.
Program tour() {
    Program program;
    program.start = {0.7, 0.0, 0.6, 3.14159, 0, 0};
    const double corners[][3] = {{0.7, 0.7, 0.6},  {-0.4, 0.7, 0.6}, {-0.4, -0.7, 0.6},
                                 {0.7, -0.7, 0.6}, {0.7, 0.0, 0.3},  {0.0, 0.0, 0.3}};
    for (const auto& c : corners) {
        program.moves.push_back({{c[0], c[1], c[2], 3.14159, 0, 0}, 0.5});
    }
    return program;
}

MonitorSettings::Precedence rule(const benchmark::State& state) {
    return state.range(0) == 1 ? MonitorSettings::Precedence::LowestLimit
                               : MonitorSettings::Precedence::ZoneNumber;
}

void BM_SimulatedCyclesFiveZones(benchmark::State& state) {
    const std::string script = fiveZoneMonitor(rule(state));
    std::size_t cycles = 0;
    for (auto _ : state) {
        Simulator simulator(tour(), script);
        const RunResult result = simulator.run();
        if (!result.ok()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        cycles += result.trace.size();
    }
    state.counters["cycles_per_second"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedCyclesFiveZones)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CheckFiveZones(benchmark::State& state) {
    const std::string script = fiveZoneMonitor(rule(state));
    CheckOptions options;
    options.approaches = 200;
    for (auto _ : state) {
        const CheckReport report = checkZones(script, options);
        benchmark::DoNotOptimize(report.rows.size());
    }
}
BENCHMARK(BM_CheckFiveZones)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The whole check of five zones on two worker threads, as on a machine of two cores.
void BM_CheckFiveZonesTwoCores(benchmark::State& state) {
    const std::string script = fiveZoneMonitor(rule(state));
    CheckOptions options;
    options.approaches = 200;
    options.threads = 2;
    for (auto _ : state) {
        const CheckReport report = checkZones(script, options);
        benchmark::DoNotOptimize(report.rows.size());
    }
}
BENCHMARK(BM_CheckFiveZonesTwoCores)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The window's automatic check: one core, its first pass (20 approaches per zone) and the full
// check (200) of five zones; its first verdict comes this long after the edits settle (0.3 s).
void BM_AutomaticCheckOneCore(benchmark::State& state) {
    const std::string script = fiveZoneMonitor(rule(state));
    CheckOptions options;
    options.approaches = static_cast<int>(state.range(1));
    options.threads = 1;
    for (auto _ : state) {
        const CheckReport report = checkZones(script, options);
        benchmark::DoNotOptimize(report.rows.size());
    }
}
BENCHMARK(BM_AutomaticCheckOneCore)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Args({0, 200})
    ->Args({1, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The window's automatic check of 23 zones on one core: its first pass, with as many approaches
// per zone as the window runs for 23 zones, whose verdict is due within a second of the last
// edit (0.3 s of which go to the edits' settling).
void BM_FirstPassTwentyThreeZones(benchmark::State& state) {
    const std::string script = twentyThreeZoneMonitor(rule(state));
    CheckOptions options;
    options.approaches = quarvel::host::ZoneVerdicts::firstPassApproaches(23);
    options.threads = 1;
    for (auto _ : state) {
        const CheckReport report = checkZones(script, options);
        benchmark::DoNotOptimize(report.rows.size());
    }
    state.counters["approaches_per_zone"] = options.approaches;
}
BENCHMARK(BM_FirstPassTwentyThreeZones)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
