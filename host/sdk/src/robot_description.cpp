#include "quarvel/host/sdk/robot_description.h"

#include <cmath>

#include "quarvel/host/sdk/installation_document.h"

namespace quarvel {
namespace host {
namespace {

[[noreturn]] void fail(const std::string& source, const std::string& problem) {
    throw HostError(source + ": " + problem);
}

bool isFinite(const nlohmann::json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

// An array of `count` finite numbers (any count when `count` is 0), or nothing.
bool readNumbers(const nlohmann::json& value, std::size_t count, std::vector<double>& out) {
    if (!value.is_array() || value.empty() || (count != 0 && value.size() != count)) {
        return false;
    }
    out.clear();
    for (const auto& v : value) {
        if (!isFinite(v)) return false;
        out.push_back(v.get<double>());
    }
    return true;
}

const nlohmann::json& member(const nlohmann::json& robot, const char* key,
                             const std::string& source) {
    const auto it = robot.find(key);
    if (it == robot.end()) {
        fail(source, std::string("robot.") + key + " is missing");
    }
    return *it;
}

}  // namespace

RobotDescription RobotDescription::fromJson(const nlohmann::json& robot, const std::string& source) {
    if (!robot.is_object()) {
        fail(source, "\"robot\" must be an object");
    }
    RobotDescription description;
    const auto& name = member(robot, "name", source);
    if (!name.is_string() || name.get<std::string>().empty()) {
        fail(source, "robot.name must be a non-empty string");
    }
    description.name = name.get<std::string>();

    const auto& dh = member(robot, "dh", source);
    const char* dhShape =
        "robot.dh must be four rows (alpha, a, d, theta offset) of one number per joint";
    if (!dh.is_array() || dh.size() != 4) {
        fail(source, dhShape);
    }
    description.dh.resize(4);
    for (std::size_t row = 0; row < 4; ++row) {
        if (!readNumbers(dh[row], row == 0 ? 0 : description.dh[0].size(), description.dh[row])) {
            fail(source, dhShape);
        }
    }
    const std::size_t joints = description.dh[0].size();
    const std::string perJoint = " (" + std::to_string(joints) + " joints)";

    const auto& limits = member(robot, "joint_limits", source);
    if (!limits.is_array() || limits.size() != joints) {
        fail(source, "robot.joint_limits must hold one [min, max] pair per joint" + perJoint);
    }
    for (std::size_t i = 0; i < joints; ++i) {
        std::vector<double> pair;
        if (!readNumbers(limits[i], 2, pair) || pair[0] > pair[1]) {
            fail(source, "robot.joint_limits[" + std::to_string(i) +
                             "] must be [min, max] in radians with min <= max");
        }
        description.jointLimits.push_back({pair[0], pair[1]});
    }

    if (!readNumbers(member(robot, "home", source), joints, description.home)) {
        fail(source, "robot.home must hold one angle per joint" + perJoint);
    }
    for (std::size_t i = 0; i < joints; ++i) {
        if (description.home[i] < description.jointLimits[i][0] || description.home[i] > description.jointLimits[i][1]) {
            fail(source, "robot.home[" + std::to_string(i) + "] lies outside robot.joint_limits[" +
                             std::to_string(i) + "]");
        }
    }

    if (!readNumbers(member(robot, "tool", source), 6, description.tool)) {
        fail(source, "robot.tool must be an array of six numbers");
    }
    return description;
}

nlohmann::json RobotDescription::toJson() const {
    nlohmann::json limits = nlohmann::json::array();
    for (const auto& pair : jointLimits) {
        limits.push_back({pair[0], pair[1]});
    }
    return {{"name", name}, {"dh", dh}, {"joint_limits", limits}, {"home", home}, {"tool", tool}};
}

RobotDescription builtInRobot() {
    constexpr double kPi = 3.14159265358979323846;
    RobotDescription description;
    description.name = "Built-in six-axis arm";
    description.dh = {
        {0.0, kPi / 2, 0.0, 0.0, kPi / 2, -kPi / 2},  // alpha: twist of the preceding link
        {0.0, 0.0, 0.425, 0.39, 0.0, 0.0},            // a: length of the preceding link
        {0.16, 0.0, 0.0, 0.13, 0.10, 0.10},           // d: offset along the joint axis
        {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},               // theta offset
    };
    // Every joint turns twice round either way except the elbow, which stops 5 degrees short
    // of folding the forearm onto the upper arm.
    const double elbow = 175.0 * kPi / 180.0;
    description.jointLimits = {{-2 * kPi, 2 * kPi}, {-2 * kPi, 2 * kPi}, {-elbow, elbow},
                        {-2 * kPi, 2 * kPi}, {-2 * kPi, 2 * kPi}, {-2 * kPi, 2 * kPi}};
    // Upper arm upright, forearm forward, the tool pointing down.
    description.home = {0.0, kPi / 2, -kPi / 2, kPi / 2, kPi / 2, 0.0};
    return description;
}

}  // namespace host
}  // namespace quarvel
