#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace testfiles {

// An installation of the window tests: frames Base and Table, one zone "Cell" (0.2 m wide,
// 0.2 m high, 0.2 m/s) on Table, or the stored zone list `cubes` (JSON text) instead, and the
// braking settings `monitor` as stored (none: the page's defaults).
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
    if (!monitor.empty()) reduce["monitor"] = monitor;
    const nlohmann::json doc = {{"unit", unit},
                                {"features",
                                 {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}},
                                  {{"name", "Table"}, {"pose", {0.5, 0.1, 0.0, 0, 0, 0.3}}}}},
                                {"nodes", {{"Reduce", reduce}}}};
    return doc.dump(2);
}

}  // namespace testfiles
