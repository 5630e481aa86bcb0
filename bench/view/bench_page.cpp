// The node's page through the real bundle: opening the node (list rebuild, scene drawing
// and the re-selection that fills the panel) by zone count, and one face typed on the
// keypad with its store and redraw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "recording_services.h"

namespace {

using quarvel::host::FeatureSpec;
using quarvel::host::InstallationDocument;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

quarvel::host::PluginHost& host() {
    // The bundle is loaded on the first call and shared by all benchmarks, so its loading is not
    // repeated for each page. The host is never deleted, so no static destructor runs it down
    // after main's QApplication is gone. That application must exist before the first call,
    // because applicationDirPath depends on it.
    static quarvel::host::PluginHost* instance = [] {
        auto* h = new quarvel::host::PluginHost();
        h->loadBundle(QCoreApplication::applicationDirPath().toStdString() + "/Quarvel.so");
        return h;
    }();
    return *instance;
}

// An opened page with the keyboards it registered.
struct OpenPage {
    std::shared_ptr<testfiles::RecordingKeyboardManager> keyboards =
        std::make_shared<testfiles::RecordingKeyboardManager>();
    std::unique_ptr<quarvel::host::OpenInstallation> installation;
};

// Writes the zones into the document before opening it, so the page starts from stored data rather
// than from edits.
OpenPage openWithZones(int count) {
    auto doc = std::make_shared<InstallationDocument>();
    doc->features = {FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}},
                     FeatureSpec{"Table", {0.5, 0.1, 0.0, 0, 0, 0.3}}};
    nlohmann::json zones = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        // The zones coincide and differ only in name and colour index, which cycles through 0 to
        // 4: zone 7 gets 2. The pose is that of Table, raised by 0.1 m.
        zones.push_back({{"name", "Zone_" + std::to_string(i)},
                         {"feature_name", "Table"},
                         {"pose", {0.5, 0.1, 0.1, 0, 0, 0.3}},
                         {"x_plus", 0.1},
                         {"x_minus", -0.1},
                         {"y_plus", 0.1},
                         {"y_minus", -0.1},
                         {"z_plus", 0.2},
                         {"z_minus", 0.0},
                         {"disable", false},
                         {"visible", true},
                         {"color_idx", i % 5},
                         {"speed", 0.2}});
    }
    // The list is stored as JSON text, not as a JSON value; a count of 0 would store "[]".
    doc->nodes["Reduce"]["cubes"] = zones.dump();
    OpenPage page;
    page.installation = host().open(
        doc, quarvel::host::HostServices{std::make_shared<testfiles::RecordingRenderInterface>(),
                                         page.keyboards});
    page.installation->container->resize(1109, 809);
    page.installation->container->show();
    // Handles the events pending from the resize and show here, so that they do not fall into the
    // first timed pass.
    QCoreApplication::processEvents();
    return page;
}

void BM_OpenNode(benchmark::State& state) {
    qInstallMessageHandler(quiet);
    auto page = openWithZones(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Repeats the opening on one page with no closing call in between.
        page.installation->node->openView();
        QCoreApplication::processEvents();  // the posted re-selection fills the panel
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenNode)
    ->Arg(5)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_FaceEntryOnKeypad(benchmark::State& state) {
    qInstallMessageHandler(quiet);
    auto page = openWithZones(5);
    // The field is looked up by its object name, which must match the page's; findChild returns
    // null when nothing does.
    auto* face = page.installation->container->findChild<QLineEdit*>("le_x_plus");
    auto& keypad = *page.keyboards;
    int step = 0;
    for (auto _ : state) {
        // Types 101, 102 and so on to 499, then 100, so that each entry differs from the one
        // before.
        step = (step + 1) % 400;
        keypad.type(face, std::to_string(100 + step));
    }
}
BENCHMARK(BM_FaceEntryOnKeypad)->Unit(benchmark::kMicrosecond);

}  // namespace

// A main of its own, because the QApplication must exist before a benchmark creates widgets.
int main(int argc, char** argv) {
    // Qt picks its platform when the application is constructed, so the variable must be set
    // before that. A value already in the environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
