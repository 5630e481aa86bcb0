#include "quarvel/host/sdk/installation_document.h"

#include <quarvel/json_input.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSaveFile>
#include <QString>
#include <cmath>

#include "quarvel/host/sdk/input_file.h"

namespace quarvel {
namespace host {
namespace {

[[noreturn]] void fail(const std::string& source, const std::string& problem) {
    throw HostError(source + ": " + problem);
}

// nlohmann reports a byte offset; people read lines and columns.
std::string position(const std::string& text, std::size_t byte) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QCoreApplication::translate("InstallationDocument", "line %1, column %2")
        .arg(line)
        .arg(column)
        .toStdString();
}

bool readFlag(const nlohmann::json& feature, const char* key, const std::string& where,
              const std::string& source) {
    const auto it = feature.find(key);
    if (it == feature.end()) {
        return true;
    }
    if (!it->is_boolean()) {
        fail(source, where + "." + key + " must be true or false");
    }
    return it->get<bool>();
}

}  // namespace

InstallationDocument InstallationDocument::parse(const std::string& text,
                                                 const std::string& source) {
    nlohmann::json root;
    try {
        root = parseJsonInput(text);
    } catch (const JsonInputError& e) {
        if (e.kind == JsonInputError::Kind::NumberOutOfRange) {
            fail(source, (e.path.empty() ? std::string("the document") : e.path) + ": " + e.what());
        }
        // The parser's own detail stays as it gives it; the host's words around it are
        // translated.
        fail(source, QCoreApplication::translate("InstallationDocument", "not valid JSON at %1: %2")
                         .arg(QString::fromStdString(position(text, e.byte)),
                              QString::fromStdString(e.what()))
                         .toStdString());
    }
    if (!root.is_object()) {
        fail(source, "the installation must be a JSON object");
    }

    InstallationDocument doc;
    if (const auto unit = root.find("unit"); unit != root.end()) {
        // Compared as the stored number, not after a conversion that could wrap it.
        if (!unit->is_number_integer() || (*unit != 0 && *unit != 1)) {
            fail(source,
                 "\"unit\" must be 0 (millimetres) or 1 (inches), got " + describeJson(*unit));
        }
        doc.unit = *unit == 1 ? 1 : 0;
    }
    if (const auto kept = root.find("runs_kept"); kept != root.end()) {
        if (!kept->is_number_integer() || *kept < 1 || *kept > kMostRunsKept) {
            fail(source, "\"runs_kept\" must be a whole number from 1 to " +
                             std::to_string(kMostRunsKept) + ", got " + describeJson(*kept));
        }
        doc.runsKept = kept->get<int>();
    }
    if (const auto features = root.find("features"); features != root.end()) {
        if (!features->is_array()) {
            fail(source, "\"features\" must be an array");
        }
        for (std::size_t i = 0; i < features->size(); ++i) {
            const auto& f = (*features)[i];
            const std::string where = "features[" + std::to_string(i) + "]";
            if (!f.is_object()) {
                fail(source, where + " must be an object");
            }
            FeatureSpec feature;
            const auto name = f.find("name");
            if (name == f.end() || !name->is_string() || name->get<std::string>().empty()) {
                fail(source, where + ".name must be a non-empty string");
            }
            feature.name = name->get<std::string>();
            if (const auto pose = f.find("pose"); pose != f.end()) {
                if (!pose->is_array() || pose->size() != 6) {
                    fail(source, where + ".pose must be an array of six numbers");
                }
                for (std::size_t k = 0; k < 6; ++k) {
                    if (!(*pose)[k].is_number() || !std::isfinite((*pose)[k].get<double>())) {
                        fail(source, where + ".pose must be an array of six numbers");
                    }
                    feature.pose[k] = (*pose)[k].get<double>();
                }
            }
            feature.joggable = readFlag(f, "joggable", where, source);
            feature.defined = readFlag(f, "defined", where, source);
            feature.resolvable = readFlag(f, "resolvable", where, source);
            feature.stored = f;
            doc.features.push_back(feature);
        }
    }
    if (const auto nodes = root.find("nodes"); nodes != root.end()) {
        if (!nodes->is_object()) {
            fail(source, "\"nodes\" must be an object");
        }
        for (auto node = nodes->begin(); node != nodes->end(); ++node) {
            if (!node->is_object()) {
                fail(source, "nodes." + memberName(node.key()) + " must be an object");
            }
            for (auto entry = node->begin(); entry != node->end(); ++entry) {
                if (!entry->is_string()) {
                    fail(source, "nodes." + memberName(node.key()) + "." + memberName(entry.key()) +
                                     " must be a string");
                }
            }
        }
        doc.nodes = *nodes;
    }
    if (const auto robot = root.find("robot"); robot != root.end()) {
        doc.robot = RobotDescription::fromJson(*robot, source);
    }
    doc.stored = root;
    return doc;
}

InstallationDocument InstallationDocument::load(const std::string& path) {
    return parse(readInputFile(path, "installation file"), path);
}

void InstallationDocument::requireInstallationMembers(const std::string& source) const {
    if (!stored.is_object()) {
        return;
    }
    std::vector<std::string> missing;
    for (const char* member : {"features", "nodes"}) {
        if (!stored.contains(member)) {
            missing.push_back(std::string("\"") + member + "\"");
        }
    }
    if (missing.empty()) {
        return;
    }
    fail(source, "not an installation: it has no " +
                     (missing.size() == 1 ? missing[0] : missing[0] + " and no " + missing[1]) +
                     " member (an installation has \"features\", the frames, and \"nodes\", "
                     "the nodes' data)");
}

namespace {

// Whether `stored` holds `key` with a value that reads as `value`.
template <typename T>
bool storedAs(const nlohmann::json& stored, const char* key, const T& value) {
    const auto it = stored.find(key);
    if (it == stored.end()) return false;
    try {
        return it->get<T>() == value;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Sets `key` of `object` unless it already holds that value as stored, or is absent and
// the value is the default.
template <typename T>
void keep(nlohmann::json& object, const char* key, const T& value, const T& fallback) {
    if (storedAs(object, key, value)) return;
    if (!object.contains(key) && value == fallback) return;
    object[key] = value;
}

}  // namespace

nlohmann::json InstallationDocument::toJson() const {
    if (!stored.is_object()) {
        nlohmann::json root = nlohmann::json::object();
        root["unit"] = unit;
        if (runsKept != kDefaultRunsKept) root["runs_kept"] = runsKept;
        root["features"] = nlohmann::json::array();
        for (const auto& f : features) {
            root["features"].push_back({{"name", f.name},
                                        {"pose", f.pose},
                                        {"joggable", f.joggable},
                                        {"defined", f.defined},
                                        {"resolvable", f.resolvable}});
        }
        root["nodes"] = nodes;
        if (robot) {
            root["robot"] = robot->toJson();
        }
        return root;
    }
    nlohmann::json root = stored;
    keep(root, "unit", unit, 0);
    keep(root, "runs_kept", runsKept, static_cast<int>(kDefaultRunsKept));
    nlohmann::json frames = nlohmann::json::array();
    for (const auto& f : features) {
        if (!f.stored.is_object()) {
            frames.push_back({{"name", f.name},
                              {"pose", f.pose},
                              {"joggable", f.joggable},
                              {"defined", f.defined},
                              {"resolvable", f.resolvable}});
            continue;
        }
        nlohmann::json frame = f.stored;
        frame["name"] = f.name;
        if (auto pose = frame.find("pose"); pose != frame.end() && pose->size() == f.pose.size()) {
            // Only the coordinates that moved are written anew.
            for (std::size_t k = 0; k < f.pose.size(); ++k) {
                if ((*pose)[k].get<double>() != f.pose[k]) (*pose)[k] = f.pose[k];
            }
        } else {
            keep(frame, "pose", f.pose, std::vector<double>(6, 0.0));
        }
        keep(frame, "joggable", f.joggable, true);
        keep(frame, "defined", f.defined, true);
        keep(frame, "resolvable", f.resolvable, true);
        frames.push_back(std::move(frame));
    }
    if (root.contains("features") || !frames.empty()) root["features"] = std::move(frames);
    if (root.contains("nodes") || !nodes.empty()) root["nodes"] = nodes;
    if (!robot) {
        root.erase("robot");
    } else if (const auto written = root.find("robot");
               written == root.end() ||
               RobotDescription::fromJson(*written, "").toJson() != robot->toJson()) {
        // The arm as the file had it while it reads the same, else as it is now.
        root["robot"] = robot->toJson();
    }
    return root;
}

void InstallationDocument::save(const std::string& path) const {
    const std::string text =
        toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        fail(path, "cannot write the installation: " + file.errorString().toStdString());
    }
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        fail(path, "cannot write the installation: " + file.errorString().toStdString());
    }
}

}  // namespace host
}  // namespace quarvel
