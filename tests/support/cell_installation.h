#pragma once

#include <QCoreApplication>
#include <QDir>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/pendant_window.h"

namespace testfiles {

// The braking settings a node created afresh stores: the page's default figures under the rule
// that the lowest limit applies.
constexpr const char* kNewNodeMonitor =
    R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})";
// The same figures under the rule that the lower-numbered zone applies.
constexpr const char* kNumberRuleMonitor =
    R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01})";

// An installation of the window tests: frames Base and Table, one zone "Cell" (0.2 m wide,
// 0.2 m high, 0.2 m/s) on Table, or the stored zone list `cubes` (JSON text) instead, and the
// braking settings `monitor` as stored (none: those of a node created afresh).
inline std::string cellInstallation(int unit = 0, const std::string& monitor = {},
                                    const std::string& cubes = {}) {
    const nlohmann::json cell = {
        {"name", "Cell"},   {"feature_name", "Table"}, {"pose", {0.5, 0.1, 0.1, 0.0, 0.0, 0.3}},
        {"x_plus", 0.1},    {"x_minus", -0.1},         {"y_plus", 0.1},
        {"y_minus", -0.1},  {"z_plus", 0.2},           {"z_minus", 0.0},
        {"disable", false}, {"visible", true},         {"color_idx", 0},
        {"speed", 0.2}};
    nlohmann::json reduce = {
        {"cubes", cubes.empty() ? nlohmann::json::array({cell}).dump() : cubes}};
    reduce["monitor"] = monitor.empty() ? std::string(kNewNodeMonitor) : monitor;
    const nlohmann::json doc = {{"unit", unit},
                                {"features",
                                 {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}},
                                  {{"name", "Table"}, {"pose", {0.5, 0.1, 0.0, 0, 0, 0.3}}}}},
                                {"nodes", {{"Reduce", reduce}}}};
    return doc.dump(2);
}

// The window of the built bundle on cellInstallation(unit, monitor, cubes), saved as
// "installation.json" in `dir`, shown and with its first events handled.
inline std::unique_ptr<quarvel::host::PendantWindow> openCellWindow(const QString& dir,
                                                                    int unit = 0,
                                                                    const std::string& monitor = {},
                                                                    const std::string& cubes = {}) {
    const QString path = QDir(dir).filePath("installation.json");
    std::ofstream(path.toStdString()) << cellInstallation(unit, monitor, cubes);
    auto window = std::make_unique<quarvel::host::PendantWindow>(
        loadedBundle(),
        std::make_shared<quarvel::host::InstallationDocument>(
            quarvel::host::InstallationDocument::load(path.toStdString())),
        path);
    window->show();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window;
}

}  // namespace testfiles
