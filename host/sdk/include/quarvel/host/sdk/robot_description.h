#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quarvel {
namespace host {

// The robot arm of an installation, as the "robot" object of the installation file:
//   { "name": "<text>",
//     "dh": [[alpha...], [a...], [d...], [theta offset...]],   one value per joint
//     "joint_limits": [[min, max], ...],                        one pair per joint
//     "home": [q...],                                           one angle per joint
//     "tool": [x, y, z, rx, ry, rz] }                           the tool on the flange
// The kinematic table uses the modified Denavit-Hartenberg convention: the link transform
// of joint i is Rx(alpha_i) * Trans(a_i, 0, d_i) * Rz(theta offset_i + q_i). Lengths in
// metres, angles in radians. All five members are required.
struct RobotDescription {
    std::string name;
    std::vector<std::vector<double>> dh;  // four rows of joints() values
    std::vector<std::array<double, 2>> jointLimits;
    std::vector<double> home;
    std::vector<double> tool = std::vector<double>(6, 0.0);

    std::size_t joints() const { return home.size(); }

    // Reads the "robot" object. Throws HostError naming `sourceName` and the member at
    // fault ("robot.joint_limits[2] ..."). The result has four dh rows of equal length N
    // (N >= 1), N limit pairs with min <= max, a home within them and a six-value tool, all
    // finite.
    static RobotDescription fromJson(const nlohmann::json& robot, const std::string& sourceName);
    // The object fromJson reads: fromJson(toJson()) gives the same description.
    nlohmann::json toJson() const;
};

// The arm drawn when an installation names none: a six-axis arm of collaborative-robot
// size, about 0.85 m from the shoulder to the flange when stretched out (table in the
// README).
RobotDescription builtInRobot();

}  // namespace host
}  // namespace quarvel
