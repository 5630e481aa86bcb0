// Cost of a face edit (which stores the whole zone list) and of loading, by zone count.
#include <benchmark/benchmark.h>

#include <QtGlobal>

#include "node/reduce_installation_node.h"
#include "quarvel/host/sdk/host_sdk.h"

namespace {

// Nodes made by node() are all handed this one data model and api. The document is created by its
// member initialiser, so it already exists when the constructor body builds the data model and
// feature model on it.
struct Fixture {
    std::shared_ptr<quarvel::host::InstallationDocument> document =
        std::make_shared<quarvel::host::InstallationDocument>();
    std::shared_ptr<quarvel::host::HostDataModel> dataModel;
    std::shared_ptr<lumo::tarv_scope::InstallationApiProvider> api;

    Fixture() {
        document->features = {{"Base", {0, 0, 0, 0, 0, 0}}, {"Table", {0.5, 0.1, 0, 0, 0, 0.3}}};
        dataModel = std::make_shared<quarvel::host::HostDataModel>(document, "Reduce");
        auto proxy = std::make_shared<quarvel::host::HostRobotProxy>(
            std::make_shared<quarvel::host::HostMotionControl>());
        api = std::make_shared<quarvel::host::HostInstallationApiProvider>(
            std::make_shared<quarvel::host::HostApplicationApi>(
                proxy, std::make_shared<quarvel::host::HostFeatureModel>(document)));
    }

    std::shared_ptr<ReduceInstallationNode> node(int type) {
        return std::make_shared<ReduceInstallationNode>(
            api, nullptr, dataModel, std::make_shared<quarvel::host::HostCreationContext>(type));
    }

    // A node holding `count` framed zones of non-zero size.
    std::shared_ptr<ReduceInstallationNode> filled(int count) {
        auto n = node(0);
        for (int i = 0; i < count; ++i) {
            // The setters find the zone by the name that addCube returns. No call sets the lower z
            // face, which keeps the value addCube gave it.
            const QString name = n->addCube().name;
            n->setCube(name, "Table");
            n->setCubeXPlus(name, 0.1);
            n->setCubeXMinus(name, -0.1);
            n->setCubeYPlus(name, 0.1);
            n->setCubeYMinus(name, -0.1);
            n->setCubeZPlus(name, 0.2);
        }
        return n;
    }
};

// Discards Qt messages, so that writing them to the console does not count in the timings.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void BM_SetCubeXPlusWithStore(benchmark::State& state) {
    // Installed before the fixture, so that messages from filling the node are dropped too. The
    // handler is process-wide and stays in place afterwards.
    qInstallMessageHandler(quiet);
    Fixture fixture;
    auto node = fixture.filled(static_cast<int>(state.range(0)));
    // back() needs at least one zone; the smallest registered count is 5.
    const QString last = node->getCubeNames().back();
    double value = 0.1;
    for (auto _ : state) {
        // Each pass stores a value different from the one before: 0.1 becomes 0.101, and so on
        // until it exceeds 0.5 and returns to 0.1. The face thus stays above the lower one at
        // -0.1.
        value = value > 0.5 ? 0.1 : value + 0.001;
        node->setCubeXPlus(last, value);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetCubeXPlusWithStore)->Arg(5)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

void BM_ParseProjects(benchmark::State& state) {
    qInstallMessageHandler(quiet);
    Fixture fixture;
    auto node = fixture.filled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        node->parseProjects();
        benchmark::DoNotOptimize(node->getCubes().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseProjects)->Arg(5)->Arg(1000)->Complexity(benchmark::oN);

}  // namespace
