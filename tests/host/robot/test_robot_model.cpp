// The arm's frames through the math library's forward kinematics, the joint limits, and
// the cylinders the 3D view draws.

#include <gtest/gtest.h>
#include <robot_math/robot_math.h>

#include <cmath>
#include <random>
#include <vector>

#include "quarvel/host/robot/inverse_kinematics.h"
#include "quarvel/host/robot/robot_model.h"

using quarvel::host::ArmScene;
using quarvel::host::armScene;
using quarvel::host::builtInRobot;
using quarvel::host::Cylinder;
using quarvel::host::InverseKinematics;
using quarvel::host::RobotModel;
using quarvel::host::RobotDescription;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kElbow = 175.0 * kPi / 180.0;  // the built-in arm's elbow limit

Eigen::Vector3d originOf(const std::vector<double>& pose) {
    return Eigen::Vector3d(pose[0], pose[1], pose[2]);
}

Eigen::Vector3d zAxisOf(const std::vector<double>& pose) {
    return lumo::robot_math::to_matrix(pose).linear().col(2);
}

// Random joint angles within the model's limits.
std::vector<double> randomJoints(const RobotModel& model, std::mt19937& rng) {
    std::vector<double> q;
    for (const auto& limit : model.description().jointLimits) {
        q.push_back(std::uniform_real_distribution<double>(limit[0], limit[1])(rng));
    }
    return q;
}

// The built-in arm with a tool 0.1 m out along the flange's z axis and tilted.
RobotModel armWithTool() {
    RobotDescription description = builtInRobot();
    description.tool = {0.02, -0.01, 0.1, 0.3, -0.2, 0.5};
    return RobotModel(description);
}

}  // namespace

TEST(RobotModel, BuiltInArmStretchedOutHasItsFramesWhereTheTableSaysSo) {
    // All joints at zero: the arm lies along x, its offsets d4 towards -y, d5 down, d6 -y.
    const RobotModel arm(builtInRobot());
    const std::vector<double> zero(6, 0.0);
    struct Case {
        int index;
        Eigen::Vector3d origin;
        Eigen::Vector3d axis;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0.16}, {0, 0, 1}},           {1, {0, 0, 0.16}, {0, -1, 0}},
        {2, {0.425, 0, 0.16}, {0, -1, 0}},      {3, {0.815, -0.13, 0.16}, {0, -1, 0}},
        {4, {0.815, -0.13, 0.06}, {0, 0, -1}},  {5, {0.815, -0.23, 0.06}, {0, -1, 0}},
        {-1, {0.815, -0.23, 0.06}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        const auto pose = arm.framePose(zero, c.index);
        ASSERT_EQ(pose.size(), 6u) << c.index;
        EXPECT_LT((originOf(pose) - c.origin).norm(), 1e-12) << "frame " << c.index;
        EXPECT_LT((zAxisOf(pose) - c.axis).norm(), 1e-12) << "frame " << c.index;
    }
    // At home the tool points straight down, in front of the base.
    const auto home = arm.toolPose(arm.description().home);
    EXPECT_LT((zAxisOf(home) - Eigen::Vector3d(0, 0, -1)).norm(), 1e-12);
    EXPECT_GT(home[0], 0.3);
    EXPECT_GT(home[2], 0.3);
}

TEST(RobotModel, FramesAreTheMathLibrarysForwardKinematicsAndTheSolversChainAgrees) {
    const RobotModel arm = armWithTool();
    const InverseKinematics solver(arm);
    std::mt19937 rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        const auto q = randomJoints(arm, rng);
        for (int index = -1; index < 6; ++index) {
            std::vector<double> expected;
            ASSERT_EQ(lumo::robot_math::forwardKinematics(expected, q, arm.description().tool,
                                                          arm.description().dh, {}, index),
                      0);
            EXPECT_EQ(arm.framePose(q, index), expected);
        }
        EXPECT_EQ(arm.flangePose(q), arm.framePose(q, 5));
        EXPECT_EQ(arm.toolPose(q), arm.framePose(q, -1));
        const auto joints = arm.jointPoses(q);
        ASSERT_EQ(joints.size(), 6u);
        EXPECT_EQ(joints[3], arm.framePose(q, 3));
        // The solver's own chain: the same transform to rounding.
        const Eigen::Isometry3d viaLibrary(lumo::robot_math::to_matrix(arm.toolPose(q)).matrix());
        EXPECT_LT((solver.toolTransform(q).matrix() - viaLibrary.matrix()).cwiseAbs().maxCoeff(),
                  1e-12);
    }
}

TEST(RobotModel, WrongJointCountOrIndexGivesNothing) {
    const RobotModel arm(builtInRobot());
    const std::vector<double> five(5, 0.0);
    const std::vector<double> six(6, 0.0);
    EXPECT_TRUE(arm.framePose(five, 0).empty());
    EXPECT_TRUE(arm.framePose(six, 6).empty());
    EXPECT_TRUE(arm.framePose(six, -2).empty());
    EXPECT_TRUE(arm.jointPoses(five).empty());
    EXPECT_TRUE(arm.toolPose({}).empty());
    const ArmScene scene = armScene(arm, five);
    EXPECT_TRUE(scene.links.empty());
    EXPECT_TRUE(scene.housings.empty());
    EXPECT_TRUE(scene.toolPose.empty());
}

TEST(RobotModel, LimitsIncludeTheirEndsAndClampingMovesIntoThem) {
    const RobotModel arm(builtInRobot());
    struct Case {
        std::vector<double> q;
        bool within;
        std::vector<double> clamped;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0, 0, 0}, true, {0, 0, 0, 0, 0, 0}},
        {{0, 0, kElbow, 0, 0, 0}, true, {0, 0, kElbow, 0, 0, 0}},
        {{0, 0, 3.1, 0, 0, 0}, false, {0, 0, kElbow, 0, 0, 0}},
        {{-7, 0, -3.1, 0, 0, 7}, false, {-2 * kPi, 0, -kElbow, 0, 0, 2 * kPi}},
        {{0, NAN, 0, 0, 0, 0}, false, {}},
        {{0, 0, 0}, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arm.withinLimits(c.q), c.within);
        if (!c.clamped.empty()) {
            EXPECT_EQ(arm.clamped(c.q), c.clamped);
        }
    }
}

TEST(RobotModel, NoJointAnglesTakeTheFlangeBeyondTheSumOfTheLinkLengths) {
    const RobotModel arm(builtInRobot());
    EXPECT_NEAR(arm.linkLengthSum(), 0.16 + 0.425 + std::hypot(0.39, 0.13) + 0.1 + 0.1, 1e-12);
    std::mt19937 rng(8);
    double farthest = 0.0;
    for (int trial = 0; trial < 2000; ++trial) {
        farthest = std::max(farthest, originOf(arm.flangePose(randomJoints(arm, rng))).norm());
    }
    EXPECT_LE(farthest, arm.linkLengthSum());
    // The arm is of collaborative-robot size: the flange gets over 0.8 m from the shoulder.
    const auto stretched = arm.jointPoses(std::vector<double>(6, 0.0));
    EXPECT_GT((originOf(stretched[5]) - originOf(stretched[1])).norm(), 0.8);
}

TEST(ArmScene, LinksJoinConsecutiveJointOriginsAndHousingsSitOnTheAxes) {
    const RobotModel arm = armWithTool();
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; ++trial) {
        const auto q = randomJoints(arm, rng);
        const auto frames = arm.jointPoses(q);
        const ArmScene scene = armScene(arm, q);
        const double scale = arm.linkLengthSum();

        // Base to joint 0, then joint to joint; joints 0 and 1 share their origin, so that
        // link is left out.
        std::vector<Eigen::Vector3d> chain{Eigen::Vector3d::Zero()};
        for (const auto& f : frames) chain.push_back(originOf(f));
        const std::vector<std::pair<int, int>> joined = {{0, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
        ASSERT_EQ(scene.links.size(), joined.size());
        for (std::size_t i = 0; i < joined.size(); ++i) {
            EXPECT_LT((scene.links[i].from - chain[joined[i].first]).norm(), 1e-12) << i;
            EXPECT_LT((scene.links[i].to - chain[joined[i].second]).norm(), 1e-12) << i;
            EXPECT_LE(scene.links[i].radius, ArmScene::kLinkRadius * scale);
        }
        // The long links get the full radius; the short base column and the wrist narrower
        // parts.
        EXPECT_DOUBLE_EQ(scene.links[0].radius,
                         ArmScene::kLinkToHousing * ArmScene::kHousingToLink * 0.16);
        EXPECT_DOUBLE_EQ(scene.links[1].radius, ArmScene::kLinkRadius * scale);
        EXPECT_DOUBLE_EQ(scene.housings[1].radius, ArmScene::kHousingRadius * scale);
        EXPECT_NEAR(scene.housings[4].radius, ArmScene::kHousingToLink * 0.1, 1e-12);

        ASSERT_EQ(scene.housings.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const Cylinder& h = scene.housings[i];
            // Centred on the joint, but for the last one, which ends behind the flange.
            const Eigen::Vector3d centre = i < 5 ? h.midpoint() : h.to;
            const Eigen::Vector3d expected = i < 5 ? originOf(frames[i]) : scene.flange.from;
            EXPECT_LT((centre - expected).norm(), 1e-12) << i;
            if (i < 5) {
                EXPECT_NEAR(h.length() / h.radius,
                            ArmScene::kHousingLength / ArmScene::kHousingRadius, 1e-12);
            }
            EXPECT_LT(((h.to - h.from).normalized() - zAxisOf(frames[i])).norm(), 1e-12) << i;
        }
        // Each link is thinner than the housings at its ends, and its midpoint lies outside
        // them: the link shows there.
        const std::vector<std::pair<int, int>> ends = {{-1, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
        for (std::size_t i = 0; i < scene.links.size(); ++i) {
            const Cylinder& link = scene.links[i];
            for (int joint : {ends[i].first, ends[i].second}) {
                if (joint < 0) continue;
                const Cylinder& h = scene.housings[joint];
                EXPECT_LT(link.radius, h.radius) << "link " << i << ", joint " << joint;
                const Eigen::Vector3d axis = (h.to - h.from).normalized();
                const Eigen::Vector3d rel = link.midpoint() - h.midpoint();
                const double along = std::abs(rel.dot(axis));
                const double across = (rel - rel.dot(axis) * axis).norm();
                EXPECT_TRUE(along > h.length() / 2 || across > h.radius)
                    << "link " << i << " midpoint inside the housing of joint " << joint;
            }
        }

        // The flange disc ends at the flange's face, with nothing in front of it; the tool
        // pose is the tool's.
        EXPECT_LT((scene.flange.to - originOf(frames[5])).norm(), 1e-12);
        EXPECT_NEAR(scene.flange.length(), ArmScene::kFlangeThickness * scale, 1e-12);
        EXPECT_LE(scene.flange.radius, scene.housings[5].radius);
        for (const Eigen::Vector3d& end : {scene.housings[5].from, scene.housings[5].to}) {
            EXPECT_LT((end - originOf(frames[5])).dot(zAxisOf(frames[5])), 0.0);
        }
        EXPECT_LT(((scene.flange.to - scene.flange.from).normalized() - zAxisOf(frames[5])).norm(),
                  1e-12);
        EXPECT_EQ(scene.flangePose, frames[5]);
        EXPECT_EQ(scene.toolPose, arm.toolPose(q));
    }
}
