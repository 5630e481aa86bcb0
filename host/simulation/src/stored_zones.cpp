#include "quarvel/host/simulation/stored_zones.h"

#include <quarvel/json_input.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zone_check_format.h"

namespace quarvel {
namespace host {

using namespace check_format;

namespace {

const char* const kFaces[] = {"x_plus", "x_minus", "y_plus", "y_minus", "z_plus", "z_minus"};

// A member that holds a number (nlohmann keeps integers and floats apart).
std::optional<double> numberAt(const nlohmann::json& cube, const char* key) {
    const auto it = cube.find(key);
    if (it == cube.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->get<double>();
}

// The stored zone list of the "Reduce" node, and why it cannot be read (empty when it can).
// No node or no "cubes" text, or an empty text (the node's default), is an empty list.
struct StoredList {
    nlohmann::json cubes = nlohmann::json::array();
    std::string problem;
};

StoredList storedList(const InstallationDocument& document) {
    StoredList list;
    const auto node = document.nodes.find("Reduce");
    if (node == document.nodes.end() || !node->is_object()) {
        return list;
    }
    const auto text = node->find("cubes");
    if (text == node->end() || !text->is_string()) {
        return list;
    }
    const std::string& stored = text->get_ref<const std::string&>();
    if (stored.find_first_not_of(" \t\r\n") == std::string::npos) {
        return list;
    }
    try {
        const nlohmann::json cubes = parseJsonInput(stored);
        if (cubes.is_array()) {
            list.cubes = cubes;
        } else {
            list.problem = str(QCoreApplication::translate(
                                   "ZoneCheck", "its \"cubes\" text holds %1, not a list of zones")
                                   .arg(qs(describeJson(cubes))));
        }
    } catch (const JsonInputError& e) {
        if (e.kind == JsonInputError::Kind::NumberOutOfRange) {
            // The node reads such a list, taking the number as it can, while the host reads
            // none of it: no problem of the list, and its zones are named by their numbers.
            return list;
        }
        list.problem =
            str(QCoreApplication::translate("ZoneCheck", "its \"cubes\" text is not valid JSON: %1")
                    .arg(qs(e.what())));
    }
    return list;
}

bool enabledZone(const nlohmann::json& cube) {
    if (!cube.is_object()) {
        return false;
    }
    const auto disable = cube.find("disable");
    return !(disable != cube.end() && disable->is_boolean() && disable->get<bool>());
}

// A member as the node reads it: the stored value when it has the type the node takes (through
// the same conversions), else empty and the node keeps its default.
template <typename T>
std::optional<T> readAsNode(const nlohmann::json& cube, const char* key) {
    const auto it = cube.find(key);
    if (it == cube.end()) {
        return std::nullopt;
    }
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Whether the node writes the stored zone into the program (an enabled zone on a frame it
// knows, with finite values and no face of zero size, each member read as the node reads it,
// defaults where it cannot), and whether it took every member the program uses as stored.
struct NodeReading {
    bool written = false;
    bool asStored = true;
};

bool knownFrame(const InstallationDocument& document, const std::string& name) {
    return name == "Base" || name == "Tool" ||
           std::any_of(document.features.begin(), document.features.end(),
                       [&](const FeatureSpec& feature) { return feature.name == name; });
}

NodeReading nodeReading(const InstallationDocument& document, const nlohmann::json& cube) {
    NodeReading reading;
    if (!cube.is_object()) {
        return reading;
    }
    const auto present = [&](const char* key) { return cube.find(key) != cube.end(); };
    const bool disable = readAsNode<bool>(cube, "disable").value_or(false);
    const std::string frame = readAsNode<std::string>(cube, "feature_name").value_or("");
    const auto storedPose = readAsNode<std::vector<double>>(cube, "pose");
    const std::vector<double> pose = storedPose.value_or(std::vector<double>(6, 0.0));
    reading.asStored = !present("pose") || storedPose.has_value();
    double faces[6] = {};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto face = readAsNode<double>(cube, kFaces[i]);
        faces[i] = face.value_or(0.0);
        reading.asStored = reading.asStored && (!present(kFaces[i]) || face.has_value());
    }
    const auto speed = readAsNode<double>(cube, "speed");
    reading.asStored = reading.asStored && (!present("speed") || speed.has_value());
    if (disable || pose.size() < 6 || !knownFrame(document, frame)) {
        return reading;
    }
    std::vector<double> values(pose.begin(), pose.begin() + 6);
    values.insert(values.end(), std::begin(faces), std::end(faces));
    const double sizes[3] = {std::abs(faces[0] - faces[1]), std::abs(faces[2] - faces[3]),
                             std::abs(faces[4] - faces[5])};
    values.insert(values.end(), std::begin(sizes), std::end(sizes));
    values.push_back(speed.value_or(present("speed") ? 0.01 : 0.2));
    reading.written =
        std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }) &&
        sizes[0] > 0 && sizes[1] > 0 && sizes[2] > 0;
    return reading;
}

// For each zone of the program, the index of its stored zone, or -1, and whether the node took
// that zone's values as stored. The node numbers the zones it writes in list order, so the
// program's zones are the stored zones it writes, in order; where the program holds another
// count (a script that is not the node's), none is matched.
struct StoredMatch {
    std::vector<long> index;
    std::vector<bool> asStored;
};

StoredMatch matchStored(const InstallationDocument& document, const nlohmann::json& cubes,
                        const std::vector<controller::Zone>& zones) {
    std::vector<long> written;
    std::vector<bool> asStored;
    for (std::size_t i = 0; i < cubes.size(); ++i) {
        const NodeReading reading = nodeReading(document, cubes[i]);
        if (reading.written) {
            written.push_back(static_cast<long>(i));
            asStored.push_back(reading.asStored);
        }
    }
    StoredMatch match;
    const bool same = written.size() == zones.size();
    match.index = same ? written : std::vector<long>(zones.size(), -1);
    match.asStored = same ? asStored : std::vector<bool>(zones.size(), true);
    return match;
}

std::string storedName(const nlohmann::json& cube, std::size_t index) {
    const auto stored = cube.find("name");
    if (stored != cube.end() && stored->is_string()) {
        return stored->get<std::string>();
    }
    return "#" + std::to_string(index + 1);
}

// Why an enabled stored zone is not in the program, as the node decides what it writes.
QString leftOutReason(const InstallationDocument& document, const nlohmann::json& cube) {
    const auto frame = cube.find("feature_name");
    const std::string frameName =
        frame != cube.end() && frame->is_string() ? frame->get<std::string>() : std::string();
    if (!knownFrame(document, frameName)) {
        return QCoreApplication::translate("ZoneCheck", "no frame named \"%1\"").arg(qs(frameName));
    }
    bool finite = true;
    const auto pose = cube.find("pose");
    if (pose == cube.end() || !pose->is_array() || pose->size() < 6) {
        finite = false;
    } else {
        for (const auto& value : *pose) {
            finite = finite && value.is_number() && std::isfinite(value.get<double>());
        }
    }
    std::optional<double> faces[6];
    for (std::size_t i = 0; i < 6; ++i) {
        faces[i] = numberAt(cube, kFaces[i]);
        finite = finite && faces[i] && std::isfinite(*faces[i]);
    }
    const auto speed = numberAt(cube, "speed");
    finite = finite && speed && std::isfinite(*speed);
    if (!finite) {
        return QCoreApplication::translate("ZoneCheck", "values that are not finite numbers");
    }
    for (std::size_t i = 0; i < 6; i += 2) {
        if (!(std::abs(*faces[i] - *faces[i + 1]) > 0.0) ||
            !std::isfinite(*faces[i] - *faces[i + 1])) {
            return QCoreApplication::translate("ZoneCheck", "a face of zero size");
        }
    }
    return QCoreApplication::translate("ZoneCheck", "the program does not hold it");
}

// Why stored values lie outside what the page's keypads take; empty when they do not.
QString outOfRangeReason(const nlohmann::json& cube) {
    QStringList reasons;
    const auto speed = numberAt(cube, "speed");
    if (!speed || !std::isfinite(*speed) || *speed < kPageLowestSpeed ||
        *speed > kPageHighestSpeed) {
        reasons << QCoreApplication::translate("ZoneCheck",
                                               "its speed %1 m/s is outside %2 to %3 m/s")
                       .arg(speed ? qs(figure(*speed))
                                  : QCoreApplication::translate("ZoneCheck", "(not a number)"),
                            qs(figure(kPageLowestSpeed)), qs(figure(kPageHighestSpeed)));
    }
    for (const char* face : kFaces) {
        const auto value = numberAt(cube, face);
        if (!value || !std::isfinite(*value) || std::abs(*value) > kPageFaceLimit) {
            reasons << QCoreApplication::translate(
                           "ZoneCheck", "its face %1 at %2 m is beyond %3 m of its frame")
                           .arg(QString::fromLatin1(face),
                                value ? qs(figure(*value))
                                      : QCoreApplication::translate("ZoneCheck", "(not a number)"),
                                qs(figure(kPageFaceLimit)));
        }
    }
    return reasons.join(QStringLiteral("; "));
}

}  // namespace

std::vector<std::string> zoneNames(const InstallationDocument& document,
                                   const std::vector<controller::Zone>& zones) {
    const nlohmann::json cubes = storedList(document).cubes;
    const std::vector<long> matched = matchStored(document, cubes, zones).index;
    std::vector<std::string> names;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        std::string name = "zone " + std::to_string(zones[z].number);
        if (matched[z] >= 0) {
            const auto& cube = cubes[static_cast<std::size_t>(matched[z])];
            const auto stored = cube.find("name");
            if (stored != cube.end() && stored->is_string()) {
                name = stored->get<std::string>();
            }
        }
        names.push_back(name);
    }
    return names;
}

std::vector<ZoneProblem> zoneProblems(const InstallationDocument& document,
                                      const std::vector<controller::Zone>& zones) {
    const StoredList list = storedList(document);
    const nlohmann::json& cubes = list.cubes;
    const StoredMatch match = matchStored(document, cubes, zones);
    const std::vector<long>& matched = match.index;
    std::vector<ZoneProblem> problems;
    if (!list.problem.empty()) {
        problems.push_back({std::string(), 0, list.problem});
    }
    for (std::size_t i = 0; i < cubes.size(); ++i) {
        const nlohmann::json& cube = cubes[i];
        if (!enabledZone(cube)) {
            continue;
        }
        const auto in = std::find(matched.begin(), matched.end(), static_cast<long>(i));
        ZoneProblem problem;
        problem.name = storedName(cube, i);
        if (in == matched.end()) {
            problem.reason = str(leftOutReason(document, cube));
        } else {
            const auto z = static_cast<std::size_t>(in - matched.begin());
            problem.number = zones[z].number;
            problem.reason = str(outOfRangeReason(cube));
            if (!match.asStored[z]) {
                const QString unread =
                    QCoreApplication::translate(
                        "ZoneCheck",
                        "its stored values could not all be read as they are; the program "
                        "watches it with a limit of %1 m/s")
                        .arg(qs(figure(zones[z].limit)));
                problem.reason =
                    problem.reason.empty() ? str(unread) : str(unread) + "; " + problem.reason;
            }
            if (problem.reason.empty()) {
                continue;
            }
        }
        problems.push_back(problem);
    }
    return problems;
}

std::vector<int> zonesToSkip(const std::vector<ZoneProblem>& problems) {
    std::vector<int> numbers;
    for (const ZoneProblem& problem : problems) {
        if (problem.number > 0) {
            numbers.push_back(problem.number);
        }
    }
    return numbers;
}

}  // namespace host
}  // namespace quarvel
