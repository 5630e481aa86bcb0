#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quarvel/host/sdk/robot_description.h"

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
    // The frame's object as the file held it; null for a frame made otherwise. Saving
    // keeps its members as they were and adds a member only when its value differs from
    // the default.
    nlohmann::json stored = nullptr;
};

// The installation as the pendant keeps it on disk:
//   { "unit": 0|1, "runs_kept": 1..20 (optional, default 1),
//     "features": [{"name", "pose", "joggable", "defined", "resolvable"}],
//     "nodes": { "<node title>": { "<key>": "<text>" } },
//     "robot": { ... } }   optional, see RobotDescription
struct InstallationDocument {
    int unit = 0;  // 0 millimetres, 1 inches
    // How many runs the window's run panel keeps in its log and chart, the last one
    // included; written only when it differs from the default.
    int runsKept = kDefaultRunsKept;
    static constexpr int kDefaultRunsKept = 1;
    static constexpr int kMostRunsKept = 20;
    std::vector<FeatureSpec> features;
    // The installation's arm; none when the file names none (it is then saved without one).
    std::optional<RobotDescription> robot;
    nlohmann::json nodes = nlohmann::json::object();
    // The document's object as the file held it; null for a new document, which is
    // written with every member.
    nlohmann::json stored = nullptr;

    // Throws HostError naming `sourceName` and the problem (line and column for bad JSON).
    static InstallationDocument parse(const std::string& text, const std::string& sourceName);
    // Throws HostError naming the file and the problem in plain words: a missing file,
    // a directory, a file that cannot be read (read once, at most 64 MiB), or what parse()
    // finds.
    static InstallationDocument load(const std::string& path);
    // For a document read from a file: throws HostError naming `sourceName` unless the file's
    // object has the members every installation the pendant writes has, "features" and
    // "nodes" (so that `{}` or a program file is not taken for an empty installation). A new
    // document passes.
    void requireInstallationMembers(const std::string& sourceName) const;
    // A document read from a file keeps the members the file had, with their numbers as
    // written while their values stay the same, and members the pendant does not know;
    // a member is added only when its value differs from the default.
    nlohmann::json toJson() const;
    // Writes through a temporary file and a rename: the file is either the old or the
    // new document, never half written. Throws HostError.
    void save(const std::string& path) const;
};

}  // namespace host
}  // namespace quarvel
