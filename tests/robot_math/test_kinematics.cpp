// Forward kinematics, joint stiffness ratios and mass properties of lumo::robot_math.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "expect_near.h"
#include "robot_math/robot_math.h"

namespace rm = lumo::robot_math;
using namespace robot_math_test;

namespace {

using Table = std::vector<std::vector<double>>;

// N is deduced from both arguments, so arrays of different lengths do not compile. EXPECT_NEAR
// lets the loop go on after a mismatch and report the remaining indices too.
template <std::size_t N>
void expectArrayNear(const std::array<double, N>& actual, const std::array<double, N>& expected,
                     double tol) {
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tol) << "index " << i;
    }
}

// One joint: alpha 0, a 1, d 0, theta offset 0.
const Table kOneJoint = {{0}, {1}, {0}, {0}};

// A six-joint arm in the modified convention (metres, radians).
const Table kSixJoints = {
    {0, -kPi / 2, 0, -kPi / 2, kPi / 2, -kPi / 2},  // alpha
    {0, 0, 0.4, 0.05, 0, 0},                        // a
    {0.3, 0, 0, 0.38, 0, 0.08},                     // d
    {0, -kPi / 2, 0, 0, 0, 0},                      // theta offset
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// forwardKinematics

TEST(ForwardKinematics, OneJointWithAndWithoutTheTool) {
    // An index of -1 asks for the flange with the tool applied. An index from 0 up asks for the
    // frame of that joint, without the tool.
    struct Case {
        std::string name;
        Vec q;
        Vec tool;
        Table params, corrections;
        int index;
        Vec expected;
    };
    const Vec noTool = {0, 0, 0, 0, 0, 0};
    const Vec tool = {0.5, 0, 0, 0, 0, 0};
    // With the joint at pi/2 the link ends at (1, 0) and its X axis points along the base Y, so a
    // tool of 0.5 along X moves the flange to (1, 0.5). In the corrections case 0.9 + 0.1 restores
    // the length 1 and 0.1 - 0.1 cancels the angle offset.
    const Case cases[] = {
        {"flange", {kPi / 2}, noTool, kOneJoint, {}, -1, {1, 0, 0, 0, 0, kPi / 2}},
        {"flange with tool", {kPi / 2}, tool, kOneJoint, {}, -1, {1, 0.5, 0, 0, 0, kPi / 2}},
        {"joint 0: the tool is not applied",
         {kPi / 2},
         tool,
         kOneJoint,
         {},
         0,
         {1, 0, 0, 0, 0, kPi / 2}},
        {"corrections are added",
         {kPi / 2},
         noTool,
         {{0}, {0.9}, {0}, {0.1}},
         {{0}, {0.1}, {0}, {-0.1}},
         -1,
         {1, 0, 0, 0, 0, kPi / 2}},
        // The tool is composed as pose_trans composes: another length gives six zeros.
        {"tool of five values", {kPi / 2}, {0.5, 0, 0, 0, 0}, kOneJoint, {}, -1, noTool},
        // Twist first: Rx(pi/2) takes the link offset d along -Y.
        {"twist then offset",
         {0},
         noTool,
         {{kPi / 2}, {0}, {1}, {0}},
         {},
         -1,
         {0, -1, 0, kPi / 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec out = {9};
        // The return code is 0 even for the tool of wrong length: that case shows up only as six
        // zeros in the output.
        ASSERT_EQ(rm::forwardKinematics(out, c.q, c.tool, c.params, c.corrections, c.index), 0);
        expectPoseNear(out, c.expected, 1e-12);
    }
}

TEST(ForwardKinematics, PlanarTwoLinkArm) {
    // Link lengths 0.7 and 0.4 (the second as the tool): the textbook planar arm.
    const Table params = {{0, 0}, {0, 0.7}, {0, 0}, {0, 0}};
    // In the modified convention a link length is applied before its joint turns. The 0.7
    // therefore sits in the second joint's column, and the last length has no column left and must
    // come in as the tool.
    const Vec tool = {0.4, 0, 0, 0, 0, 0};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    for (int k = 0; k < 50; ++k) {
        // q1 + q2 can pass pi in either direction, so the expected yaw may differ by a full turn
        // from an angle within that range.
        const double q1 = angle(rng), q2 = angle(rng);
        Vec out;
        ASSERT_EQ(rm::forwardKinematics(out, {q1, q2}, tool, params, {}, -1), 0);
        expectPoseNear(out,
                       {0.7 * std::cos(q1) + 0.4 * std::cos(q1 + q2),
                        0.7 * std::sin(q1) + 0.4 * std::sin(q1 + q2), 0, 0, 0, q1 + q2},
                       1e-12);
    }
}

TEST(ForwardKinematics, JointFramesChainUpToTheFlange) {
    // No joint is at zero, so dropping or swapping one changes the pose.
    const Vec q = {0.1, -0.4, 0.7, 1.2, -0.5, 0.9};
    const Vec tool = {0, 0, 0.1, 0, 0, 0};
    Vec frame;
    ASSERT_EQ(rm::forwardKinematics(frame, q, tool, kSixJoints, {}, 4), 0);
    // Joint 5 is joint 4 followed by link 5 alone.
    Table link5(4);
    for (int r = 0; r < 4; ++r) {
        // Takes column 5 out of the four rows, which gives a valid parameter table for an arm with
        // a single joint.
        link5[r] = {kSixJoints[r][5]};
    }
    Vec last;
    // Index 0 keeps the tool out of this partial result. With -1 it would already be applied here,
    // and the product below would no longer be the bare frame of joint 5.
    ASSERT_EQ(rm::forwardKinematics(last, {q[5]}, tool, link5, {}, 0), 0);
    Vec joint5;
    ASSERT_EQ(rm::forwardKinematics(joint5, q, tool, kSixJoints, {}, 5), 0);
    expectPoseNear(joint5, rm::pose_trans(frame, last), 1e-12);
    Vec flange;
    ASSERT_EQ(rm::forwardKinematics(flange, q, tool, kSixJoints, {}, -1), 0);
    // Index 5 is the last joint, so -1 differs from it only by the tool, composed on the right and
    // thus along the joint's own axes.
    expectPoseNear(flange, rm::pose_trans(joint5, tool), 1e-12);
}

// Code -1 stands for no joints or no parameters, -2 for a table of the wrong shape and -4 for an
// index outside -1 to the number of joints less one.
TEST(ForwardKinematics, FailureCodesLeaveTheOutputUntouched) {
    const Table threeRows = {{0}, {1}, {0}};
    const Table fiveRows = {{0}, {1}, {0}, {0}, {0}};
    struct Case {
        std::string name;
        Vec q;
        Table params, corrections;
        int index;
        int code;
    };
    // An empty corrections table is valid and means no corrections, but a non-empty one must meet
    // the same shape rules as the parameters. The last case breaks two rules at once, three rows
    // and index 5, and so fixes which code wins.
    const Case cases[] = {
        {"no joints", {}, kOneJoint, {}, -1, -1},
        {"no parameters", {0}, {}, {}, -1, -1},
        {"parameters of three rows", {0}, threeRows, {}, -1, -2},
        {"parameters of five rows", {0}, fiveRows, {}, -1, -2},
        {"corrections of three rows", {0}, kOneJoint, threeRows, -1, -2},
        {"parameter row too short", {0, 0}, kOneJoint, {}, -1, -2},
        {"correction row too short",
         {0, 0},
         {{0, 0}, {1, 1}, {0, 0}, {0, 0}},
         {{0, 0}, {0}, {0, 0}, {0, 0}},
         -1,
         -2},
        {"index equal to the joints", {0}, kOneJoint, {}, 1, -4},
        {"index below -1", {0}, kOneJoint, {}, -2, -4},
        {"rows checked before the index", {0}, threeRows, {}, 5, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single seven is unlike any pose, so a write made before the checks are finished would
        // show.
        Vec out = {7};
        EXPECT_EQ(
            rm::forwardKinematics(out, c.q, {0, 0, 0, 0, 0, 0}, c.params, c.corrections, c.index),
            c.code);
        EXPECT_EQ(out, Vec({7}));
    }
}

TEST(ForwardKinematics, RowsNeedOnlyTheJointsInUse) {
    // Index 0 reads only the first column, so a table of one column serves a two-joint arm.
    Vec out;
    // The same table with two joints and index -1 is refused with -2 in the failure cases above:
    // the row length needed follows from the index, not from the size of q.
    EXPECT_EQ(rm::forwardKinematics(out, {kPi / 2, 0}, {0, 0, 0, 0, 0, 0}, kOneJoint, {}, 0), 0);
    expectPoseNear(out, {1, 0, 0, 0, 0, kPi / 2}, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// calJointStiffRatio

TEST(CalJointStiffRatio, PiecewiseLinearCurveInTwoEqualRows) {
    // The curve has its corners at 0, 0.1, 0.4, 0.55, 0.8 and 1, with the values 0.01, 0.05, 0.1,
    // 0.2, 0.6 and 1. The other ratios inside the range are midpoints: 0.25 lies halfway from 0.1
    // to 0.4 and gives 0.075. Ratios outside 0 to 1 give 0 and are not clamped to the nearest end,
    // so 1.2 does not give 1.
    const Vec ratios = {0, 0.05, 0.55, 1, 1.2, -0.1, 0.1, 0.4, 0.8, 0.25, 0.675, 0.9};
    const Vec expected = {0.01, 0.03, 0.2, 1, 0, 0, 0.05, 0.1, 0.6, 0.075, 0.4, 0.8};
    const Table rows = rm::calJointStiffRatio(ratios);
    ASSERT_EQ(rows.size(), 2u);
    for (const Vec& row : rows) {
        // The length is asserted first because the loop indexes expected and ratios by the row's
        // size.
        ASSERT_EQ(row.size(), ratios.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_NEAR(row[i], expected[i], 1e-15) << "ratio " << ratios[i];
        }
    }
    // Without ratios there are still two rows, both empty, so a caller can index them.
    EXPECT_EQ(rm::calJointStiffRatio({}), Table(2));
    // A NaN fails any range comparison and must end up at 0 like a ratio out of range, instead of
    // spreading into the result.
    EXPECT_EQ(rm::calJointStiffRatio({std::nan("")}), Table(2, Vec{0.0}));
}

// ---------------------------------------------------------------------------------------------
// Mass properties

TEST(CombineCenterOfMass, WeightedMean) {
    struct Case {
        double m1;
        std::array<double, 3> c1;
        double m2;
        std::array<double, 3> c2;
        std::array<double, 3> expected;
    };
    // First case: (1 * 0 + 3 * 4) / 4 = 3. The last two have totals of 0 and -1, where a division
    // would give NaN or a centre without meaning.
    const Case cases[] = {
        {1, {0, 0, 0}, 3, {4, 0, 0}, {3, 0, 0}},
        {2, {1, 2, 3}, 2, {3, 2, 1}, {2, 2, 2}},
        {0, {5, 5, 5}, 1, {1, 2, 3}, {1, 2, 3}},
        {0, {1, 1, 1}, 0, {2, 2, 2}, {0, 0, 0}},   // no mass: the origin
        {1, {1, 1, 1}, -2, {2, 2, 2}, {0, 0, 0}},  // negative total: the origin
    };
    for (const Case& c : cases) {
        expectArrayNear(rm::combineCenterOfMass(c.m1, c.c1, c.m2, c.c2), c.expected, 1e-15);
    }
}

TEST(SkewSymmetricMatrixFromVector, IsTheCrossProductMatrixColumnMajor) {
    const std::array<double, 9> s = rm::skewSymmetricMatrixFromVector({1, 2, 3});
    // Read in threes these are columns: (0, 3, -2) is the first one. The transpose would hold the
    // same numbers with the signs swapped and give u x v instead of v x u.
    EXPECT_EQ(s, (std::array<double, 9>{0, 3, -2, -3, 0, 1, 2, -1, 0}));
    // Eigen matrices are column-major by default, so the map reads the array in its own layout. It
    // copies nothing and is valid only as long as s is.
    const Eigen::Map<const Eigen::Matrix3d> S(s.data());
    const Eigen::Vector3d u(-0.5, 0.25, 2.0);
    EXPECT_TRUE((S * u).isApprox(Eigen::Vector3d(1, 2, 3).cross(u), 1e-15));
}

TEST(CombineInertiaTensor, ParallelAxisRule) {
    const std::array<double, 9> none{};
    const std::array<double, 9> sphere = {0.4, 0, 0, 0, 0.4, 0, 0, 0, 0.4};
    struct Case {
        std::string name;
        double m1;
        std::array<double, 3> c1;
        std::array<double, 9> I1;
        double m2;
        std::array<double, 3> c2;
        std::array<double, 9> I2;
        // The combined mass and centre are inputs here and are not derived from the two bodies, so
        // a case can pass values that do not match them.
        double m;
        std::array<double, 3> c;
        std::array<double, 9> expected;
    };
    // A point mass m at offset r from c adds m * (|r|^2 * I - r * r^T). For r = (1, 1, 0) that is
    // 1, 1, 2 on the diagonal and -1 beside it, doubled by the second mass. The massless body
    // brings a tensor of its own, yet the result stays at 0.4. The last case passes a combined
    // mass of 0 with two bodies of mass 1 and expects zeros.
    const Case cases[] = {
        {"two point masses",
         1,
         {1, 0, 0},
         none,
         1,
         {-1, 0, 0},
         none,
         2,
         {0, 0, 0},
         {0, 0, 0, 0, 2, 0, 0, 0, 2}},
        {"own tensors add",
         1,
         {0, 0, 0},
         sphere,
         1,
         {0, 0, 0},
         sphere,
         2,
         {0, 0, 0},
         {0.8, 0, 0, 0, 0.8, 0, 0, 0, 0.8}},
        // About the combined centre (1, 0, 0): masses at distances 1 and 1 along X.
        {"off the origin",
         1,
         {0, 0, 0},
         none,
         1,
         {2, 0, 0},
         none,
         2,
         {1, 0, 0},
         {0, 0, 0, 0, 2, 0, 0, 0, 2}},
        {"products of inertia",
         1,
         {1, 1, 0},
         none,
         1,
         {-1, -1, 0},
         none,
         2,
         {0, 0, 0},
         {2, -2, 0, -2, 2, 0, 0, 0, 4}},
        {"massless body contributes nothing",
         1,
         {0, 0, 0},
         sphere,
         0,
         {3, 3, 3},
         sphere,
         1,
         {0, 0, 0},
         sphere},
        {"zero combined mass", 1, {1, 0, 0}, sphere, 1, {-1, 0, 0}, sphere, 0, {0, 0, 0}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectArrayNear(rm::combineInertiaTensor(c.m1, c.c1, c.I1, c.m2, c.c2, c.I2, c.m, c.c),
                        c.expected, 1e-15);
    }
}
