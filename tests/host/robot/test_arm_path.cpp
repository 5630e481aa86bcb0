// The arm along a program run on the controller simulator: on the TCP wherever it can be,
// moving continuously, and staying at its last reachable pose where the TCP is out of reach.

#include <gtest/gtest.h>
#include <quarvel/controller/simulator.h>
#include <robot_math/robot_math.h>

#include <cmath>
#include <vector>

#include "quarvel/host/robot/arm_path.h"

using quarvel::controller::Program;
using quarvel::controller::RunResult;
using quarvel::controller::Simulator;
using quarvel::controller::SimulatorOptions;
using quarvel::host::ArmPath;
using quarvel::host::builtInRobot;
using quarvel::host::followPath;
using quarvel::host::followTrace;
using quarvel::host::InverseKinematics;
using quarvel::host::RobotModel;

namespace {

constexpr double kPi = 3.14159265358979323846;

RunResult simulate(const Program& program) {
    SimulatorOptions options;
    options.scriptName = "none";
    Simulator simulator(program, "", options);
    const RunResult result = simulator.run();
    EXPECT_TRUE(result.ok()) << result.error;
    return result;
}

// Straight moves, the tool pointing down and turning about its axis as it goes.
Program program(const std::vector<std::array<double, 3>>& points) {
    Program p;
    p.start = {points[0][0], points[0][1], points[0][2], kPi, 0.0, 0.0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        p.moves.push_back({{points[i][0], points[i][1], points[i][2], kPi, 0.0, 0.3 * i}, 0.5});
    }
    return p;
}

std::vector<double> poseOf(const quarvel::controller::TraceRow& row) {
    return {row.position[0], row.position[1], row.position[2],
            row.angles[0],   row.angles[1],   row.angles[2]};
}

double largestChange(const std::vector<double>& a, const std::vector<double>& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

class ArmPathTest : public ::testing::Test {
protected:
    RobotModel arm{builtInRobot()};
    InverseKinematics solver{arm};
};

}  // namespace

TEST_F(ArmPathTest, ArmStaysOnTheSimulatedTcpAndMovesContinuously) {
    // Round a rectangle in front of the arm, starting away from home.
    const RunResult run = simulate(program(
        {{0.5, -0.5, 0.3}, {0.5, 0.2, 0.3}, {0.3, 0.3, 0.1}, {0.3, -0.4, 0.1}, {0.5, -0.5, 0.3}}));
    ASSERT_GT(run.trace.size(), 1000u);
    const ArmPath path = followTrace(solver, arm.description().home, run.trace);
    ASSERT_EQ(path.joints.size(), run.trace.size());
    EXPECT_FALSE(path.firstLost.has_value()) << "lost at row " << *path.firstLost;

    double largestStep = 0.0;
    for (std::size_t i = 0; i < run.trace.size(); ++i) {
        ASSERT_TRUE(path.reached[i]) << "row " << i;
        const auto tool = arm.toolPose(path.joints[i]);
        const auto target = poseOf(run.trace[i]);
        ASSERT_LE(lumo::robot_math::pose_distance(tool, target), 1e-4) << "row " << i;
        ASSERT_LE(lumo::robot_math::pose_angle_distance(tool, target), 1e-4) << "row " << i;
        EXPECT_TRUE(arm.withinLimits(path.joints[i]));
        if (i > 0)
            largestStep = std::max(largestStep, largestChange(path.joints[i - 1], path.joints[i]));
    }
    // At most 1 mm of TCP motion per 2 ms cycle: the joints move by milliradians.
    EXPECT_LT(largestStep, 0.02);
}

TEST_F(ArmPathTest, OutOfReachTheArmStaysAtItsLastReachablePoseAndRejoinsLater) {
    // Out to 1.3 m from the base, far beyond the arm, and back.
    const RunResult run = simulate(program({{0.4, 0.0, 0.3}, {1.3, 0.0, 0.3}, {0.4, 0.0, 0.3}}));
    const ArmPath path = followTrace(solver, arm.description().home, run.trace);
    ASSERT_TRUE(path.firstLost.has_value());
    const std::size_t lost = *path.firstLost;
    ASSERT_GT(lost, 0u);
    EXPECT_TRUE(path.reached[lost - 1]);
    // Lost no later than where the TCP passes the arm's outermost reach.
    EXPECT_LT(run.trace[lost].position[0], arm.linkLengthSum());

    bool rejoined = false;
    for (std::size_t i = lost; i < run.trace.size(); ++i) {
        if (!path.reached[i]) {
            // Where it was: the joints of the last row it reached.
            EXPECT_EQ(path.joints[i], path.joints[i - 1]) << "row " << i;
            EXPECT_EQ(path.joints[i], path.joints[lost - 1]) << "row " << i;
            ASSERT_FALSE(rejoined) << "lost again at row " << i;
        } else {
            rejoined = true;
            const auto tool = arm.toolPose(path.joints[i]);
            EXPECT_LE(lumo::robot_math::pose_distance(tool, poseOf(run.trace[i])), 1e-4);
        }
    }
    EXPECT_TRUE(rejoined);
    EXPECT_TRUE(path.reached.back());
}

TEST_F(ArmPathTest, AJointChangeBeyondTheStepLimitIsNotTakenForMotion) {
    // Poses 5 mm apart: each needs more than a milliradian. With that limit every second
    // pose is refused as a jump and the next one rejoins.
    std::vector<std::vector<double>> poses;
    const auto home = arm.toolPose(arm.description().home);
    for (int k = 0; k < 6; ++k) {
        auto pose = home;
        pose[1] += 0.005 * k;
        poses.push_back(pose);
    }
    const ArmPath path = followPath(solver, arm.description().home, poses, 0.001, 1);
    EXPECT_EQ(path.reached, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(path.joints[1], path.joints[0]);
    EXPECT_EQ(path.firstLost, std::optional<std::size_t>(1));
}
