// Inverse kinematics of the pendant's arm: reachable poses are solved to within a micrometre
// and a microradian as measured by the math library's forward kinematics, poses beyond the
// arm or its limits are reported, and a continuous path gives continuous joints.

#include <gtest/gtest.h>
#include <robot_math/robot_math.h>

#include <cmath>
#include <random>
#include <vector>

#include "quarvel/host/robot/inverse_kinematics.h"
#include "quarvel/host/robot/robot_model.h"

using quarvel::host::builtInRobot;
using quarvel::host::InverseKinematics;
using quarvel::host::RobotModel;
using quarvel::host::RobotDescription;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<double> randomJoints(const RobotModel& model, std::mt19937& rng) {
    std::vector<double> q;
    for (const auto& limit : model.description().jointLimits) {
        q.push_back(std::uniform_real_distribution<double>(limit[0], limit[1])(rng));
    }
    return q;
}

// The seed: each joint off the answer by up to `spread` radians, kept within the limits.
std::vector<double> near(const RobotModel& model, std::vector<double> q, double spread,
                         std::mt19937& rng) {
    std::uniform_real_distribution<double> off(-spread, spread);
    for (double& v : q) v += off(rng);
    return model.clamped(q);
}

double jointJump(const std::vector<double>& a, const std::vector<double>& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

class InverseKinematicsTest : public ::testing::Test {
protected:
    // The solution lands on the target as the math library computes the tool pose.
    void expectOnTarget(const std::vector<double>& joints, const std::vector<double>& target,
                        const std::string& what) {
        const auto reached = arm.toolPose(joints);
        ASSERT_EQ(reached.size(), 6u);
        EXPECT_LE(lumo::robot_math::pose_distance(reached, target), 1e-6) << what;
        EXPECT_LE(lumo::robot_math::pose_angle_distance(reached, target), 1e-6) << what;
        EXPECT_TRUE(arm.withinLimits(joints)) << what;
    }

    RobotModel arm{builtInRobot()};
    InverseKinematics solver{arm};
};

}  // namespace

TEST_F(InverseKinematicsTest, ThousandRandomReachablePosesSolvedFromANearbySeed) {
    std::mt19937 rng(2024);
    int iterations = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const auto answer = randomJoints(arm, rng);
        const auto target = arm.toolPose(answer);
        const auto result = solver.solve(target, near(arm, answer, 0.1, rng));
        ASSERT_TRUE(result.reached)
            << "trial " << trial << " after " << result.iterations << " iterations: off by "
            << result.positionError << " m, " << result.orientationError
            << " rad at q5 = " << answer[4] << ", q3 = " << answer[2];
        expectOnTarget(result.joints, target, "trial " + std::to_string(trial));
        iterations += result.iterations;
    }
    RecordProperty("mean_iterations", iterations / 1000);
}

TEST_F(InverseKinematicsTest, ToolOffsetAndOtherArmsAreSolvedAsWell) {
    // A tool off the flange's axis, and a three-joint arm that can only reach poses on its
    // own manifold: solving its own poses still works.
    RobotDescription tooled = builtInRobot();
    tooled.tool = {0.03, 0.0, 0.15, 0.0, 0.4, 0.0};
    RobotDescription planar;
    planar.name = "planar";
    planar.dh = {{0, 0, 0}, {0, 0.4, 0.3}, {0, 0, 0}, {0, 0, 0}};
    planar.jointLimits = {{-3, 3}, {-3, 3}, {-3, 3}};
    planar.home = {0, 0.5, 0.5};
    planar.tool = {0.1, 0, 0, 0, 0, 0};
    std::mt19937 rng(77);
    for (const RobotDescription& description : {tooled, planar}) {
        const RobotModel model(description);
        const InverseKinematics own(model);
        for (int trial = 0; trial < 100; ++trial) {
            const auto answer = randomJoints(model, rng);
            const auto target = model.toolPose(answer);
            const auto result = own.solve(target, near(model, answer, 0.1, rng));
            ASSERT_TRUE(result.reached) << description.name << " trial " << trial;
            EXPECT_LE(lumo::robot_math::pose_distance(model.toolPose(result.joints), target), 1e-6);
            EXPECT_LE(lumo::robot_math::pose_angle_distance(model.toolPose(result.joints), target),
                      1e-6);
        }
    }
}

TEST_F(InverseKinematicsTest, PosesOutOfReachAreReportedNotSolved) {
    const auto home = arm.description().home;
    struct Case {
        const char* what;
        std::vector<double> target;
    };
    const std::vector<Case> cases = {
        {"two metres out", {2.0, 0.0, 0.5, kPi, 0, 0}},
        {"just beyond the stretched arm", {0.0, 0.0, 0.16 + 1.0, 0, 0, 0}},
        {"within the sum of the link lengths, but farther from the shoulder than the arm stretches",
         {0.0, 0.0, -0.95, 0, 0, 0}},
        {"not a pose", {0.3, 0.1}},
        {"not finite", {0.3, 0.1, NAN, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto result = solver.solve(c.target, home);
        EXPECT_FALSE(result.reached) << c.what;
        // What comes back is where the arm was, not a pose near the target.
        EXPECT_EQ(result.joints, home) << c.what;
    }
    // A seed of the wrong length is not solved either.
    EXPECT_FALSE(solver.solve(arm.toolPose(home), {0, 0, 0}).reached);
}

TEST_F(InverseKinematicsTest, PoseReachableOnlyBeyondTheLimitsIsReported) {
    // Every joint confined to a narrow window around a known answer, except the elbow,
    // whose window stops short of it: the other solutions of the arm lie far outside
    // these windows, so no solution within the limits exists.
    std::mt19937 rng(31);
    for (int trial = 0; trial < 50; ++trial) {
        RobotDescription description = builtInRobot();
        const auto answer = randomJoints(RobotModel(description), rng);
        for (std::size_t i = 0; i < 6; ++i)
            description.jointLimits[i] = {answer[i] - 0.2, answer[i] + 0.2};
        description.jointLimits[2] = {answer[2] - 0.4, answer[2] - 0.1};
        const RobotModel confined(description);
        const InverseKinematics own(confined);
        const auto target = confined.toolPose(answer);
        const auto seed = confined.clamped(answer);
        const auto result = own.solve(target, seed);
        EXPECT_FALSE(result.reached) << "trial " << trial << ": off by " << result.positionError;
        EXPECT_EQ(result.joints, seed);
        EXPECT_TRUE(confined.withinLimits(result.joints));
    }
}

TEST_F(InverseKinematicsTest, ContinuousPathGivesContinuousJoints) {
    // The tool pointing down draws a 0.3 m square and a quarter turn about its axis in
    // 1 mm steps, each solved from the step before.
    std::vector<double> joints = arm.description().home;
    const auto start = arm.toolPose(joints);
    const std::vector<std::array<double, 3>> corners = {
        {0.0, 0.0, 0.0}, {0.0, -0.3, 0.0}, {-0.15, -0.3, -0.2}, {-0.15, 0.0, -0.2}, {0, 0, 0}};
    double largestJump = 0.0;
    int steps = 0;
    for (std::size_t side = 0; side + 1 < corners.size(); ++side) {
        for (int k = 1; k <= 300; ++k) {
            const double t = k / 300.0;
            std::vector<double> target = start;
            for (int axis = 0; axis < 3; ++axis) {
                target[axis] +=
                    corners[side][axis] + t * (corners[side + 1][axis] - corners[side][axis]);
            }
            target[5] += (side + t) * kPi / 8;
            const auto result = solver.solve(target, joints);
            ASSERT_TRUE(result.reached) << "side " << side << " step " << k;
            expectOnTarget(result.joints, target, "path step");
            largestJump = std::max(largestJump, jointJump(result.joints, joints));
            joints = result.joints;
            ++steps;
        }
    }
    // About 1 mm and 1.3 mrad of tool motion per step; away from singular configurations
    // no joint needs to move more than 0.02 rad for that.
    EXPECT_LT(largestJump, 0.02) << "over " << steps << " steps";
}
