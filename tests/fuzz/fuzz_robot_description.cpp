// Fuzz target: the reader of an installation's "robot" object (the arm's kinematic table,
// joint limits, home and tool).
//
// Any text either reads to a description the arm model can use (four rows of N values,
// N limit pairs with min <= max, a home within them, a six-value tool, everything finite),
// which writes back to an object that reads the same, or is refused with a HostError that
// names the file and the "robot" member, of bounded length. Nothing else escapes, and the
// model draws any description that reads without failing.

#include <cmath>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.h"
#include "quarvel/host/robot/robot_model.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/robot_description.h"

using quarvel::host::HostError;
using quarvel::host::RobotDescription;
using quarvel::host::RobotModel;

namespace {

bool allFinite(const std::vector<double>& values) {
    for (const double value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

void checkDescription(const RobotDescription& robot, const std::string& text) {
    using quarvel::fuzz::require;
    const std::size_t n = robot.joints();
    require(n >= 1, "at least one joint", text);
    require(robot.dh.size() == 4, "four kinematic rows", text);
    for (const auto& row : robot.dh) {
        require(row.size() == n && allFinite(row), "each row one finite value per joint", text);
    }
    require(robot.jointLimits.size() == n, "one limit pair per joint", text);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& limits = robot.jointLimits[i];
        require(std::isfinite(limits[0]) && std::isfinite(limits[1]) && limits[0] <= limits[1],
                "limits finite with min <= max", text);
        require(std::isfinite(robot.home[i]) && limits[0] <= robot.home[i] &&
                    robot.home[i] <= limits[1],
                "home within the limits", text);
    }
    require(robot.tool.size() == 6 && allFinite(robot.tool), "a finite six-value tool", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarvel::fuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded()) {
        return 0;  // not JSON: the document reader refuses it before the robot is read
    }
    RobotDescription robot;
    try {
        robot = RobotDescription::fromJson(object, "fuzz.json");
    } catch (const HostError& error) {
        const std::string message = error.what();
        require(message.rfind("fuzz.json: ", 0) == 0, "the message names the file", message);
        require(message.find("robot") != std::string::npos, "the message names the member",
                message);
        require(message.size() <= kMessageLimit, "the message is of bounded length", message);
        return 0;
    } catch (const std::exception& error) {
        require(false, "only HostError escapes the reader", error.what());
    }
    checkDescription(robot, text);

    const nlohmann::json written = robot.toJson();
    try {
        const RobotDescription again = RobotDescription::fromJson(written, "again.json");
        require(again.toJson() == written, "a written robot reads the same", written.dump());
    } catch (const std::exception& error) {
        require(false, "a written robot reads again", error.what());
    }

    // The model takes whatever the reader accepts: frames and the drawn scene at home.
    const RobotModel model(robot);
    require(model.framePose(robot.home, -1).size() == 6, "the tool pose at home", text);
    const auto scene = quarvel::host::armScene(model, robot.home);
    require(scene.housings.size() == robot.joints(), "one housing per joint", text);
    return 0;
}
