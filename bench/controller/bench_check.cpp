// The simulated controller running the monitor of five zones: control cycles per second of one
// run under each rule for zones that lie together (argument 0: the zone-number rule, 1: the
// lowest limit), and the time of a whole zone check (5 zones x 200 approaches, on every core).
#include <benchmark/benchmark.h>
#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>

#include "node/reduce_installation_node.h"
#include "quarvel/host/sdk/host_sdk.h"

namespace {

using namespace quarvel::controller;

// The fragment the node writes for five zones of 0.2 m on the base frame, spread around the
// robot at 0.25 m/s.
std::string fiveZoneMonitor(MonitorSettings::Precedence precedence) {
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
    const double places[5][2] = {{0.5, 0.0}, {0.3, 0.4}, {-0.1, 0.5}, {0.3, -0.4}, {-0.1, -0.5}};
    for (const auto& place : places) {
        const QString name = node.addCube().name;
        node.setCube(name, "Base");
        node.setCubeXPlus(name, place[0] + 0.1);
        node.setCubeXMinus(name, place[0] - 0.1);
        node.setCubeYPlus(name, place[1] + 0.1);
        node.setCubeYMinus(name, place[1] - 0.1);
        node.setCubeZPlus(name, 0.4);
        node.setCubeZMinus(name, 0.2);
        node.setCubeSpeed(name, 0.25);
    }
    auto writer = std::make_shared<quarvel::host::HostScriptWriter>();
    node.generateScript(writer);
    return writer->text();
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

}  // namespace
