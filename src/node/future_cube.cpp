#include "node/future_cube.h"

#include <cmath>
#include <exception>

#include "node/reduce_log.h"

namespace {
constexpr double kTolerance = 1e-5;

bool near(double a, double b) { return std::abs(a - b) <= kTolerance; }
}  // namespace

bool FutureCube::operator==(const FutureCube& other) const {
    if (name != other.name || feature != other.feature || pose.size() != other.pose.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pose.size(); ++i) {
        if (!near(pose[i], other.pose[i])) {
            return false;
        }
    }
    return near(speed, other.speed) && near(x_plus, other.x_plus) && near(x_minus, other.x_minus) &&
           near(y_plus, other.y_plus) && near(y_minus, other.y_minus) &&
           near(z_plus, other.z_plus) && near(z_minus, other.z_minus) && disable == other.disable;
}

void to_json(nlohmann::json& j, const FutureCube& cube) {
    try {
        nlohmann::json out = nlohmann::json::object();
        out["name"] = cube.name.toStdString();
        out["feature_name"] = cube.feature ? cube.feature->getDisplayName() : std::string();
        out["pose"] = cube.pose;
        out["x_plus"] = cube.x_plus;
        out["x_minus"] = cube.x_minus;
        out["y_plus"] = cube.y_plus;
        out["y_minus"] = cube.y_minus;
        out["z_plus"] = cube.z_plus;
        out["z_minus"] = cube.z_minus;
        out["disable"] = cube.disable;
        out["visible"] = cube.visible;
        out["color_idx"] = cube.color_idx;
        out["speed"] = cube.speed;
        j = std::move(out);
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("FutureCube to_json error: %1").arg(e.what());
    }
}

void from_json(const nlohmann::json& j, FutureCube& cube) {
    // Member by member, so that a bad member keeps what was read before it.
    try {
        cube.name = QString::fromStdString(j.value("name", std::string()));
        cube.feature.reset();
        cube.feature_name = j.value("feature_name", std::string());
        cube.pose = j.value("pose", cube.pose);
        cube.x_plus = j.value("x_plus", cube.x_plus);
        cube.x_minus = j.value("x_minus", cube.x_minus);
        cube.y_plus = j.value("y_plus", cube.y_plus);
        cube.y_minus = j.value("y_minus", cube.y_minus);
        cube.z_plus = j.value("z_plus", cube.z_plus);
        cube.z_minus = j.value("z_minus", cube.z_minus);
        cube.disable = j.value("disable", cube.disable);
        cube.visible = j.value("visible", cube.visible);
        cube.color_idx = j.value("color_idx", cube.color_idx);
        cube.speed = j.value("speed", cube.speed);
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("FutureCube from_json error: %1").arg(e.what());
    }
}

void to_json(nlohmann::json& j, const QList<FutureCube>& cubes) {
    j = nlohmann::json::array();
    try {
        for (const auto& cube : cubes) {
            nlohmann::json element;
            to_json(element, cube);
            j.push_back(std::move(element));
        }
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("QList<FutureCube> to_json error: %1").arg(e.what());
    }
}

void from_json(const nlohmann::json& j, QList<FutureCube>& cubes) {
    cubes.clear();
    try {
        const auto readOne = [&cubes](const nlohmann::json& element) {
            FutureCube cube;
            from_json(element, cube);
            cubes.append(cube);
        };
        if (j.is_array() || j.is_object()) {
            // Objects are walked by their member values, in key order.
            for (const auto& element : j) {
                readOne(element);
            }
        } else if (!j.is_null()) {
            readOne(j);
        }
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("QList<FutureCube> from_json error: %1").arg(e.what());
    }
}
