#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "robot_spec.h"

namespace quarvel {
namespace host {

// A problem the pendant reports to its user and stops on; the message names the file.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FeatureSpec {
    std::string name;
    std::vector<double> pose = std::vector<double>(6, 0.0);  // base frame, m and rad
    bool joggable = true;
    bool defined = true;
    bool resolvable = true;
};

// The installation as the pendant keeps it on disk:
//   { "unit": 0|1, "features": [{"name", "pose", "joggable", "defined", "resolvable"}],
//     "nodes": { "<node title>": { "<key>": "<text>" } },
//     "robot": { ... } }   optional, see RobotSpec
struct InstallationDocument {
    int unit = 0;  // 0 millimetres, 1 inches
    std::vector<FeatureSpec> features;
    // The installation's arm; none when the file names none (it is then saved without one).
    std::optional<RobotSpec> robot;
    nlohmann::json nodes = nlohmann::json::object();

    // Throws HostError naming `sourceName` and the problem (line and column for bad JSON).
    static InstallationDocument parse(const std::string& text, const std::string& sourceName);
    static InstallationDocument load(const std::string& path);
    nlohmann::json toJson() const;
    // Writes through a temporary file and a rename: the file is either the old or the
    // new document, never half written. Throws HostError.
    void save(const std::string& path) const;
};

}  // namespace host
}  // namespace quarvel
