// Vector helpers, pose metrics and interpolation of lumo::robot_math.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "expect_near.h"
#include "robot_math/robot_math.h"

namespace rm = lumo::robot_math;
using namespace robot_math_test;

namespace {

// Compares the library's results with hand-worked tables, with properties such as symmetry and
// constant rate, and with rotations built separately in Eigen. Poses hold a position followed by
// angles in radians about x, y and z; quaternions put w first unless a test reorders them. The
// table tests loop over local case structs, most of them naming the case in a trace so that a
// failure shows its row. Random tests seed their own generator, so no test depends on state left
// by another.
constexpr double kTol = 1e-12;

// Composes Rz * Ry * Rx, so a column vector is turned about x first, then y, then z, all about
// fixed axes. Angles outside one turn are fine here, but the pose must have six entries because
// the last three are indexed directly.
Eigen::Matrix3d rotationOf(const Pose& p) {
    return (Eigen::AngleAxisd(p[5], Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(p[4], Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(p[3], Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// Quaternion {w, x, y, z} of a rotation by angle about the unit axis (ax, ay, az).
Vec axisAngle(double angle, double ax, double ay, double az) {
    // The half angle makes the result a unit quaternion, provided the axis has length one; axes
    // such as (0.6, 0, 0.8) keep to that.
    const double s = std::sin(angle / 2);
    return {std::cos(angle / 2), s * ax, s * ay, s * az};
}

// Works on its own copy, so the caller's quaternion survives. A quaternion and its negation stand
// for the same rotation, which the shortest-arc cases rely on.
Vec negated(Vec v) {
    for (double& x : v) x = -x;
    return v;
}

Pose randomPose(std::mt19937& gen) {
    std::uniform_real_distribution<double> pos(-2.0, 2.0);
    // Ten radians is more than one and a half turns, so the random poses also exercise angles that
    // need wrapping.
    std::uniform_real_distribution<double> ang(-10.0, 10.0);
    // A braced list is evaluated left to right, which fixes the order of the draws; the same calls
    // as function arguments could be drawn in another order.
    return {pos(gen), pos(gen), pos(gen), ang(gen), ang(gen), ang(gen)};
}

}  // namespace

// --------------------------------------------------------------------------------------------
// Vector helpers
// --------------------------------------------------------------------------------------------

TEST(VectorHelpers, ComputeOnTheFirstThreeComponents) {
    const Vec a = {1, 2, 3, 99};  // extra values are ignored
    const Vec b = {-4, 0.5, 2, -99};
    // Works out to {2.5, -14, 8.5}. Inputs and results here are exact in binary, which is why a
    // tolerance of zero can be asked for.
    const Vec axb = {2 * 2 - 3 * 0.5, 3 * -4 - 1 * 2, 1 * 0.5 - 2 * -4};
    expectVectorNear(rm::cross(a, b), axb, 0.0);
    expectVectorNear(rm::cross_product(a, b), axb, 0.0);
    expectVectorNear(rm::sub(a, b), {5, 1.5, 1}, 0.0);
    expectVectorNear(rm::div_num(a, 4), {0.25, 0.5, 0.75}, 0.0);
    EXPECT_DOUBLE_EQ(rm::dot(a, b), -4 + 1 + 6);
    // 4 + 9 + 36 = 49 gives 7; counting the fourth value would give a far larger norm.
    EXPECT_DOUBLE_EQ(rm::norm({2, 3, 6, 100}), 7.0);
}

TEST(Cross, FollowsTheRightHandRule) {
    // Three cyclic axis pairs give the positive third axis, a swapped pair flips the sign, and
    // parallel vectors give zero.
    const struct {
        Vec a, b, expected;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        expectVectorNear(rm::cross(c.a, c.b), c.expected, 0.0);
        expectVectorNear(rm::cross_product(c.a, c.b), c.expected, 0.0);
    }
}

TEST(DivNum, DividingByZeroGivesInfinityOrNaN) {
    const Vec r = rm::div_num({1, -1, 0}, 0.0);
    // Stops the test on a wrong size, since the lines below index three elements.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(r[1], -std::numeric_limits<double>::infinity());
    // 0 / 0 is NaN, which compares unequal even to itself, so an equality check could not be used.
    EXPECT_TRUE(std::isnan(r[2]));
}

TEST(VectorHelpers, ReadMissingComponentsAsZero) {
    // Shorter vectors than three are a caller error; they must not be read past their end.
    expectVectorNear(rm::cross({1}, {0, 1}), {0, 0, 1}, 0.0);
    expectVectorNear(rm::sub({}, {1, 2}), {-1, -2, 0}, 0.0);
    expectVectorNear(rm::div_num({4}, 2), {2, 0, 0}, 0.0);
    EXPECT_EQ(rm::dot({}, {1, 2, 3}), 0.0);
    EXPECT_EQ(rm::norm({3, 4}), 5.0);
    // Padded with zeros, the points are (0, 0, 0), (1, 0, 0) and (2, 0, 0), which lie on the x
    // axis.
    EXPECT_TRUE(rm::arePointsCollinear({}, {1}, {2}));
}

TEST(ArePointsCollinear, UsesStrictAbsoluteToleranceOnEachComponent) {
    // With p1 at the origin and p2 at (1, 0, 0), the cross product for p3 = (2, y, z) is (0, -z,
    // y). So y = 5e-4 passes, while y = 0.001 fails because the limit itself is excluded.
    const struct {
        const char* name;
        Vec p3;
        bool expected;
    } cases[] = {
        {"cz = 5e-4", {2, 5e-4, 0}, true},
        {"cz = 1e-2", {2, 1e-2, 0}, false},
        {"cz exactly at the tolerance", {2, 0.001, 0}, false},
        {"cy = -1e-2", {2, 0, 1e-2}, false},
        {"on the line", {-3, 0, 0}, true},
        {"coincident with p1", {0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rm::arePointsCollinear({0, 0, 0}, {1, 0, 0}, c.p3), c.expected);
    }
    // cx: points along y, third point off in z.
    EXPECT_FALSE(rm::arePointsCollinear({0, 0, 0}, {0, 1, 0}, {0, 2, 0.01}));
}

// --------------------------------------------------------------------------------------------
// Pose metrics
// --------------------------------------------------------------------------------------------

TEST(PoseMetrics, ReturnFixedResultsForWrongLength) {
    const Pose good = {1, 2, 3, 0.1, 0.2, 0.3};
    // Lengths 5 and 7 sit on either side of the required six; 3 is a bare position without angles.
    for (std::size_t n : {0, 3, 5, 7}) {
        SCOPED_TRACE(n);
        const Pose bad(n, 0.5);
        EXPECT_EQ(rm::pose_distance(bad, good), 0.0);
        EXPECT_EQ(rm::pose_distance(good, bad), 0.0);
        EXPECT_EQ(rm::pose_angle_distance(bad, good), 0.0);
        EXPECT_EQ(rm::pose_angle_distance(good, bad), 0.0);
        // Even a pose compared with itself is unequal when its length is wrong, however wide the
        // tolerance. The distances report 0.0 for such input, so a zero distance alone does not
        // show that two poses match.
        EXPECT_FALSE(rm::pose_equal(bad, bad, 1.0));
        EXPECT_FALSE(rm::pose_equal(good, bad, 1.0));
        EXPECT_TRUE(rm::interpolate_pose(bad, good, 0.5).empty());
        EXPECT_TRUE(rm::interpolate_pose(good, bad, 0.5).empty());
    }
}

TEST(PoseMetrics, NeitherThrowNorLogForAnyLength) {
    for (std::size_t n = 0; n <= 20; ++n) {
        SCOPED_TRACE(n);
        Vec v(n, 0.25);
        // Capture has to be ended by the matching reads below before the next pass starts it
        // again. EXPECT_NO_THROW keeps an exception from skipping those reads.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW({
            rm::cross(v, v);
            rm::cross_product(v, v);
            rm::sub(v, v);
            rm::div_num(v, 2.0);
            rm::dot(v, v);
            rm::norm(v);
            rm::arePointsCollinear(v, v, v);
            rm::pose_distance(v, v);
            rm::pose_angle_distance(v, v);
            rm::pose_equal(v, v, 1e-3);
            rm::slerp_interp(v, v, 0.5);
            rm::interpolate_pose(v, v, 0.5);
        });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(PoseDistance, MeasuresPositionsOnly) {
    EXPECT_DOUBLE_EQ(rm::pose_distance({1, 2, 3, 0, 0, 0}, {1, 2, 3, 1, -2, 3}), 0.0);
    EXPECT_DOUBLE_EQ(rm::pose_distance({0, 0, 0, 0.1, 0, 0}, {3, 0, 4, 0, 0.7, 0}), 5.0);
}

// The angle is that of the shorter way round: a yaw of 3 * pi / 2 is reached by turning pi / 2
// backwards, so pi / 2 is expected.
TEST(PoseAngleDistance, GivesRotationAngleInZeroToPi) {
    const struct {
        const char* name;
        Pose a, b;
        double expected;
    } cases[] = {
        {"quarter turn about z", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, kPi / 2}, kPi / 2},
        {"three quarters about z is a quarter",
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 3 * kPi / 2},
         kPi / 2},
        {"half turn about x", {0, 0, 0, 0, 0, 0}, {0, 0, 0, kPi, 0, 0}, kPi},
        {"half turn about z", {0, 0, 0, 0, 0, 0.4}, {0, 0, 0, 0, 0, 0.4 + kPi}, kPi},
        {"position plays no part", {5, 0, 0, 0, 0.3, 0}, {0, -2, 0, 0, 0.3, 0}, 0.0},
        {"whole turn is no rotation", {0, 0, 0, 0.2, 0, 0}, {0, 0, 0, 0.2 + 2 * kPi, 0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(rm::pose_angle_distance(c.a, c.b), c.expected, 1e-12);
        // Swapping the poses inverts the relative rotation, which leaves its angle unchanged.
        EXPECT_NEAR(rm::pose_angle_distance(c.b, c.a), c.expected, 1e-12);
    }
}

TEST(PoseAngleDistance, MatchesRelativeRotationOnRandomPoses) {
    std::mt19937 gen(21);
    for (int i = 0; i < 200; ++i) {
        const Pose a = randomPose(gen);
        const Pose b = randomPose(gen);
        // The transpose is the inverse of a rotation matrix, so the product is the turn leading
        // from a to b. Eigen extracts its angle in the range zero to pi, the same range the
        // library promises.
        const double expected =
            Eigen::AngleAxisd(rotationOf(a).transpose() * rotationOf(b)).angle();
        const double d = rm::pose_angle_distance(a, b);
        EXPECT_NEAR(d, expected, 1e-12);
        EXPECT_GE(d, 0.0);
        // The bounds carry no tolerance: rounding close to a half turn must not push the result
        // above kPi.
        EXPECT_LE(d, kPi);
    }
}

// For x = 1 against x = 2 with eps 0.7, the gap of 1 exceeds 0.7 * 1, though 0.7 * 2 would admit
// it. At x = 1000 and eps 1e-3 the limit is 1, so a gap of 0.5 passes. Next to the origin the
// limit shrinks to zero, so position is measured against its own size and not mixed with
// orientation. Angles count as rotations, hence pi equals -pi.
TEST(PoseEqual, ToleranceIsRelativeToTheSmallerMagnitude) {
    const struct {
        const char* name;
        Pose a, b;
        double eps;
        bool expected;
    } cases[] = {
        {"within relative tolerance", {1, 0, 0, 0, 0, 0}, {1 + 5e-4, 0, 0, 0, 0, 0}, 1e-3, true},
        {"origin matches only itself", {0, 0, 0, 0, 0, 0}, {1e-4, 0, 0, 0, 0, 0}, 1e-3, false},
        {"relative to the smaller, not the larger",
         {1, 0, 0, 0, 0, 0},
         {2, 0, 0, 0, 0, 0},
         0.7,
         false},
        {"origin matches itself", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1e-3, true},
        {"tolerance grows with magnitude",
         {1000, 0, 0, 0, 0, 0},
         {1000.5, 0, 0, 0, 0, 0},
         1e-3,
         true},
        {"beyond relative tolerance", {1, 0, 0, 0, 0, 0}, {1.002, 0, 0, 0, 0, 0}, 1e-3, false},
        {"angles differing by a whole turn",
         {1, 2, 3, 0.3, 0.2, 0.1},
         {1, 2, 3, 0.3 + 2 * kPi, 0.2, 0.1},
         1e-6,
         true},
        {"same rotation from other angles",
         {1, 0, 0, kPi, 0, 0},
         {1, 0, 0, -kPi, 0, 0},
         1e-9,
         true},
        {"small angle difference", {1, 0, 0, 0, 0, 0.5}, {1, 0, 0, 0, 0, 0.5 + 1e-4}, 1e-3, true},
        {"large angle difference", {1, 0, 0, 0, 0, 0.5}, {1, 0, 0, 0, 0, 0.51}, 1e-3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rm::pose_equal(c.a, c.b, c.eps), c.expected);
        EXPECT_EQ(rm::pose_equal(c.b, c.a, c.eps), c.expected);
    }
}

// --------------------------------------------------------------------------------------------
// Interpolation
// --------------------------------------------------------------------------------------------

TEST(SlerpInterp, EndpointsAndShortestArc) {
    const Vec qz = axisAngle(kPi / 2, 0, 0, 1);
    const Vec identity = {1, 0, 0, 0};
    // Negating q1 makes its dot product with q0 negative, so one sign must be flipped to stay on
    // the short arc; the result at t = 1 is then qz, not the q1 passed in. With t = 2 the 0.5 rad
    // turn extends to 1.0 rad. The near-parallel case uses the midpoint, where a normalised linear
    // blend coincides with the true arc and the tight tolerance can hold.
    const struct {
        const char* name;
        Vec q0, q1;
        double t;
        Vec expected;
    } cases[] = {
        {"t = 0 gives q0 normalised", {2, 0, 0, 0}, qz, 0.0, identity},
        {"t = 0 on a wide arc", identity, axisAngle(3.0, 0, 1, 0), 0.0, identity},
        {"t = 1 gives q1", identity, qz, 1.0, qz},
        {"t = 1 gives -q1 across the hemisphere", identity, negated(qz), 1.0, qz},
        {"half way", identity, qz, 0.5, axisAngle(kPi / 4, 0, 0, 1)},
        {"half way takes the shorter arc", identity, negated(qz), 0.5, axisAngle(kPi / 4, 0, 0, 1)},
        {"t is not clamped", identity, axisAngle(0.5, 0, 0, 1), 2.0, axisAngle(1.0, 0, 0, 1)},
        {"near-parallel blends linearly, still unit", identity, axisAngle(0.01, 1, 0, 0), 0.5,
         axisAngle(0.005, 1, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Separate copies leave the table's values untouched for the exact comparison after the
        // call.
        Vec q0 = c.q0;
        Vec q1 = c.q1;
        expectVectorNear(rm::slerp_interp(q0, q1, c.t), c.expected, 1e-12);
        EXPECT_EQ(q0, c.q0);  // inputs are left alone
        EXPECT_EQ(q1, c.q1);
    }
}

TEST(SlerpInterp, MovesAtConstantAngularRate) {
    Vec q0 = axisAngle(0.4, 0.6, 0.0, 0.8);
    Vec q1 = axisAngle(-1.9, 0.0, 1.0, 0.0);
    // Eigen's four-number constructor takes w first, matching axisAngle.
    const Eigen::Quaterniond e0(q0[0], q0[1], q0[2], q0[3]);
    const Eigen::Quaterniond e1(q1[0], q1[1], q1[2], q1[3]);
    const double total = e0.angularDistance(e1);
    for (double t : {0.1, 0.25, 0.7}) {
        SCOPED_TRACE(t);
        const Vec q = rm::slerp_interp(q0, q1, t);
        const Eigen::Quaterniond e(q[0], q[1], q[2], q[3]);
        EXPECT_NEAR(e.norm(), 1.0, 1e-15);
        // The full turn is about 1.93 rad, so t = 0.25 should lie about 0.48 rad from the start
        // and 1.45 rad from the end. Checking both distances shows that the result is on the arc,
        // not merely at the right distance from one end.
        EXPECT_NEAR(e0.angularDistance(e), t * total, 1e-12);
        EXPECT_NEAR(e.angularDistance(e1), (1 - t) * total, 1e-12);
    }
}

// Dot products and scalar blends treat the four components alike, so moving w to the back of both
// inputs must only move it to the back of the result.
TEST(SlerpInterp, KeepsTheComponentOrderOfItsInputs) {
    Vec wxyz0 = axisAngle(0.3, 1, 0, 0);
    Vec wxyz1 = axisAngle(1.2, 0, 0.6, 0.8);
    Vec xyzw0 = {wxyz0[1], wxyz0[2], wxyz0[3], wxyz0[0]};
    Vec xyzw1 = {wxyz1[1], wxyz1[2], wxyz1[3], wxyz1[0]};
    const Vec a = rm::slerp_interp(wxyz0, wxyz1, 0.35);
    const Vec b = rm::slerp_interp(xyzw0, xyzw1, 0.35);
    expectVectorNear(b, {a[1], a[2], a[3], a[0]}, 1e-15);
}

// Yaw 4.0 and roll -7.0 lie beyond half a turn, so exact equality proves that the nearer end pose
// comes back untouched. Exactly t = 0 and t = 1 are not clamped and do give wrapped angles, as the
// next test expects.
TEST(InterpolatePose, ClampsOutsideZeroToOneWithoutNormalising) {
    const Pose a = {1, 2, 3, 0.1, 0.2, 4.0};
    const Pose b = {-1, 0, 5, -7.0, 0.0, 0.3};
    const struct {
        double t;
        Pose expected;
    } cases[] = {{-0.1, a}, {-1e9, a}, {1.5, b}, {1.0 + 1e-12, b}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(rm::interpolate_pose(a, b, c.t), c.expected);
    }
}

TEST(InterpolatePose, InterpolatesPositionLinearlyAndOrientationSpherically) {
    // Brings an angle back within half a turn: 4.0 becomes about -2.283. Adding a whole turn to a
    // roll also negates its quaternion, so the last case would blend to zero at the midpoint
    // without a sign flip.
    const double wrap = 2 * kPi;
    const struct {
        const char* name;
        Pose a, b;
        double t;
        Pose expected;
    } cases[] = {
        {"midpoint", {0, 0, 0, 0, 0, 0}, {2, 4, 6, 0, 0, kPi / 2}, 0.5, {1, 2, 3, 0, 0, kPi / 4}},
        {"quarter way",
         {1, 1, 1, 0.4, 0, 0},
         {3, 1, -1, 0.8, 0, 0},
         0.25,
         {1.5, 1, 0.5, 0.5, 0, 0}},
        {"t = 0 gives a normalised",
         {0, 0, 0, 0, 0, 4.0},
         {1, 1, 1, 0, 0, 0},
         0.0,
         {0, 0, 0, 0, 0, 4.0 - wrap}},
        {"t = 1 gives b normalised",
         {0, 0, 0, 0, 0, 0},
         {1, 1, 1, 0, 0, -4.0},
         1.0,
         {1, 1, 1, 0, 0, -4.0 + wrap}},
        {"same rotation, opposite quaternions",
         {0, 0, 0, 0.3, 0.2, 0.1},
         {0, 0, 0, 0.3 + wrap, 0.2, 0.1},
         0.5,
         {0, 0, 0, 0.3, 0.2, 0.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectVectorNear(rm::interpolate_pose(c.a, c.b, c.t), c.expected, 1e-12);
    }
}

TEST(InterpolatePose, AgreesWithSlerpInterpOnRandomPoses) {
    std::mt19937 gen(22);
    std::uniform_real_distribution<double> frac(0.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        const Pose a = randomPose(gen);
        const Pose b = randomPose(gen);
        const double t = frac(gen);
        const Pose p = rm::interpolate_pose(a, b, t);
        ASSERT_EQ(p.size(), 6u);
        Vec qa = rm::rpy_to_quaternion({a[3], a[4], a[5]});
        Vec qb = rm::rpy_to_quaternion({b[3], b[4], b[5]});
        const Vec q = rm::slerp_interp(qa, qb, t);
        const Eigen::Quaterniond expected(q[0], q[1], q[2], q[3]);
        // Compares rotations instead of angles, because different angle triples, and quaternions
        // of either sign, can describe the same orientation.
        EXPECT_LT(Eigen::Quaterniond(rotationOf(p)).angularDistance(expected), 1e-9);
        for (int k = 0; k < 3; ++k) {
            // Positions stay within 2 of zero, so this tolerance leaves room for only a few
            // roundings in the last digit.
            EXPECT_NEAR(p[k], a[k] + t * (b[k] - a[k]), 1e-15);
        }
    }
}
