// Circles and sampled paths of lumo::robot_math: circle centres, fourth points, arc points and
// straight, circular and spiral paths.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "expect_near.h"
#include "robot_math/robot_math.h"

namespace rm = lumo::robot_math;
using namespace robot_math_test;

namespace {

// The same orientation, whatever angles express it.
void expectSameRotation(const Vec& a, const Eigen::Matrix3d& R, double tol) {
    // Matrices are compared because different angles can express one rotation: (rx, ry, rz) and
    // (rx + pi, pi - ry, rz + pi) give the same matrix, yet expectPoseNear would reject the pair.
    const Eigen::Matrix3d Ra = rm::to_matrix(a).rotation();
    EXPECT_LT((Ra - R).cwiseAbs().maxCoeff(), tol) << "\n" << Ra << "\nvs\n" << R;
}

// Turns about the fixed X axis first, then Y, then Z. The order matters: eulerAngles(2, 1, 0)
// further down takes a matrix apart in the same order, so angles and matrices agree.
Eigen::Matrix3d rotation(double rx, double ry, double rz) {
    return (Eigen::AngleAxisd(rz, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(ry, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(rx, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// Builds a full six-value pose with zero angles, because most of the functions under test refuse
// other lengths.
Vec at(double x, double y, double z) { return {x, y, z, 0, 0, 0}; }

// Unit circle in the XY plane, travelled counter-clockwise.
const Vec kP1 = at(1, 0, 0);
// The three poses sit at the angles 0, pi/2 and pi, so expected values below can be read straight
// off the unit circle.
const Vec kP2 = at(0, 1, 0);
const Vec kP3 = at(-1, 0, 0);

}  // namespace

// ---------------------------------------------------------------------------------------------
// circleCenter

TEST(CircleCenter, CentreAndRadius) {
    struct Case {
        std::string name;
        Vec p1, p2, p3;
        Vec centre;
        double radius;
    };
    // In the first case the right angle at the origin makes the opposite side a diameter: its
    // midpoint is (0.5, 0.5, 0) and half its length is sqrt(2) / 2. The last case is a circle
    // about (1, 0) at height 5, from 3 to -1 along X, hence radius 2.
    const Case cases[] = {
        {"right angle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 0}, std::sqrt(2.0) / 2},
        {"unit circle", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}, 1.0},
        {"vertical circle", {2, 1, 0}, {2, 0, 1}, {2, -1, 0}, {2, 0, 0}, 1.0},
        {"poses: extra values ignored", at(3, 0, 5), at(1, 2, 5), at(-1, 0, 5), {1, 0, 5}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec centre;
        double radius = 0.0;
        ASSERT_TRUE(rm::circleCenter(c.p1, c.p2, c.p3, centre, radius));
        expectVectorNear(centre, c.centre, 1e-12);
        EXPECT_NEAR(radius, c.radius, 1e-12);
    }
}

TEST(CircleCenter, IsEquidistantFromRandomPoints) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 100; ++k) {
        const Vec p1 = {unit(rng), unit(rng), unit(rng)};
        const Vec p2 = {unit(rng), unit(rng), unit(rng)};
        const Vec p3 = {unit(rng), unit(rng), unit(rng)};
        Vec c;
        double r = 0.0;
        ASSERT_TRUE(rm::circleCenter(p1, p2, p3, c, r));
        for (const Vec* p : {&p1, &p2, &p3}) {
            // Nearly collinear points give a very large circle, and rounding errors grow with it,
            // so the tolerance scales with the radius and falls back to 1e-8 for small ones.
            EXPECT_NEAR(rm::norm(rm::sub(*p, c)), r, 1e-8 * (1 + r));
        }
        // The centre lies in the plane of the three points.
        const Vec n = rm::cross(rm::sub(p2, p1), rm::sub(p3, p1));
        // Dividing by the length of n turns the product into a distance from the plane, which
        // makes it comparable with the same length tolerance.
        EXPECT_NEAR(rm::dot(n, rm::sub(c, p1)) / rm::norm(n), 0.0, 1e-8 * (1 + r));
    }
}

TEST(CircleCenter, ResizesTheCentreToThreeValues) {
    // The centre is assigned, not appended: none of the five old values may remain.
    // circleFourthPoint treats its output differently.
    Vec centre = {9, 9, 9, 9, 9};
    double radius = 0.0;
    ASSERT_TRUE(rm::circleCenter({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, centre, radius));
    expectVectorNear(centre, {0.5, 0.5, 0}, 1e-12);
}

TEST(CircleCenter, FailuresLeaveOutputsUntouched) {
    struct Case {
        std::string name;
        Vec p1, p2, p3;
    };
    // Collinear points have no finite centre, and coincident ones leave the circle undetermined.
    // Each pair is tried separately because a check on neighbours alone would miss the first and
    // third.
    const Case cases[] = {
        {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
        {"collinear, third between", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}},
        {"first two coincide", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}},
        {"first and third coincide", {1, 2, 3}, {0, 1, 0}, {1, 2, 3}},
        {"last two coincide", {1, 2, 3}, {0, 1, 0}, {0, 1, 0}},
        {"all coincide", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {"point of two values", {0, 0}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither the length nor the values match a possible result, so a partial write would show
        // in either output.
        Vec centre = {7, 7};
        double radius = 7.0;
        EXPECT_FALSE(rm::circleCenter(c.p1, c.p2, c.p3, centre, radius));
        EXPECT_EQ(centre, Vec({7, 7}));
        EXPECT_EQ(radius, 7.0);
    }
}

// ---------------------------------------------------------------------------------------------
// circleFourthPoint

TEST(CircleFourthPoint, HalfWayFromP3BackToP1) {
    struct Case {
        std::string name;
        Vec p1, p2, p3;
        int mode;
        Vec expected;
    };
    // The fourth point lies at half the angle of p3 plus half a turn. With p3 at pi that is 3 pi /
    // 2, or (0, -1); with p3 at pi / 2, as in the short arc, it is pi / 4 + pi. In mode 1 the yaw
    // is half-way too: 0.5 between 0 and 1.
    const Case cases[] = {
        {"mode 1 on the unit circle", kP1, kP2, kP3, 1, {0, -1, 0, 0, 0, 0}},
        // Mode 0 carries p1's (upright) orientation a turn of 3 pi / 2 about Z.
        {"mode 0 on the unit circle", kP1, kP2, kP3, 0, {0, -1, 0, 0, 0, -kPi / 2}},
        {"mode 1 interpolates between p1 and p3",
         kP1,
         kP2,
         {-1, 0, 0, 0, 0, 1.0},
         1,
         {0, -1, 0, 0, 0, 0.5}},
        // Clockwise travel: the circle's Z axis points down, so the fourth point is on +Y.
        {"clockwise", kP1, at(0, -1, 0), kP3, 1, {0, 1, 0, 0, 0, 0}},
        {"short arc",
         kP1,
         at(std::cos(0.2), std::sin(0.2), 0),
         at(0, 1, 0),
         1,
         {std::cos(kPi / 4 + kPi), std::sin(kPi / 4 + kPi), 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec out;
        ASSERT_TRUE(rm::circleFourthPoint(c.p1, c.p2, c.p3, c.mode, out));
        // Mode 0 may report the yaw as 3 pi / 2 or as -pi / 2; the comparison up to whole turns
        // accepts both.
        expectPoseNear(out, c.expected, 1e-12);
    }
}

// Six values are added behind the two already present. A caller that reuses the vector must clear
// it, or it will read an old pose at the front.
TEST(CircleFourthPoint, AppendsToTheOutput) {
    Vec out = {5, 6};
    ASSERT_TRUE(rm::circleFourthPoint(kP1, kP2, kP3, 1, out));
    expectVectorNear(out, {5, 6, 0, -1, 0, 0, 0, 0}, 1e-12);
}

TEST(CircleFourthPoint, Failures) {
    struct Case {
        std::string name;
        Vec p1, p2, p3;
        int mode;
        Vec expectedOut;  // starts as {5}
    };
    // Bad poses and degenerate circles are found before anything is written. With an unknown mode
    // the call also returns false but leaves three position values behind, so a caller cannot rely
    // on the output being unchanged after a failure.
    const Case cases[] = {
        {"pose of five values", {1, 0, 0, 0, 0}, kP2, kP3, 1, {5}},
        {"pose of seven values", kP1, {0, 1, 0, 0, 0, 0, 0}, kP3, 1, {5}},
        {"collinear", kP1, at(2, 0, 0), at(3, 0, 0), 1, {5}},
        {"coincident", kP1, kP1, kP3, 1, {5}},
        // An unknown mode is found only after the position has been appended.
        {"mode 2", kP1, kP2, kP3, 2, {5, 0, -1, 0}},
        {"mode -1", kP1, kP2, kP3, -1, {5, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec out = {5};
        EXPECT_FALSE(rm::circleFourthPoint(c.p1, c.p2, c.p3, c.mode, out));
        expectVectorNear(out, c.expectedOut, 1e-12);
    }
}

TEST(CircleFourthPoint, CarriedOrientationFollowsTheCircleFrame) {
    // Mode 0 on a tilted circle with a tilted p1: the orientation is R1 * Rc^T * Rz(phi) * Rc
    // with the circle frame Rc (X towards p1, Z along the direction of travel).
    const Eigen::Vector3d c(0.3, -0.2, 0.5);
    const Eigen::Matrix3d Rc = rotation(0.4, -0.7, 1.1);
    const double r = 0.25;
    // Gives the pose at angle phi on the tilted circle: the point is built in the circle's own
    // plane and then turned and shifted into space.
    const auto onCircle = [&](double phi, const Eigen::Matrix3d& R) {
        const Eigen::Vector3d p = c + Rc * Eigen::Vector3d(r * std::cos(phi), r * std::sin(phi), 0);
        // eulerAngles(2, 1, 0) returns the angles in the order Z, Y, X, so they are reversed below
        // to fill rx, ry, rz.
        const Eigen::Vector3d a = R.eulerAngles(2, 1, 0);
        return Vec{p.x(), p.y(), p.z(), a(2), a(1), a(0)};
    };
    const Eigen::Matrix3d R1 = rotation(0.3, 0.2, -0.5);
    const Vec p1 = onCircle(0.0, R1);
    // The second and third poses fix the circle and its direction of travel. Their orientation
    // differs from R1, so taking it into account in mode 0 would spoil the result.
    const Vec p2 = onCircle(1.0, Eigen::Matrix3d::Identity());
    const Vec p3 = onCircle(2.0, Eigen::Matrix3d::Identity());
    Vec out;
    ASSERT_TRUE(rm::circleFourthPoint(p1, p2, p3, 0, out));
    // Half of p3's angle 2.0 plus half a turn, the same rule as on the unit circle.
    const double phi = 1.0 + kPi;
    // Only the position of this pose is used; the orientation is checked separately, because it
    // does not stay at R1.
    const Vec expected = onCircle(phi, R1);
    expectVectorNear({out[0], out[1], out[2]}, {expected[0], expected[1], expected[2]}, 1e-10);
    // At phi = 0 the product reduces to R1, so the carried orientation starts from p1's own. The
    // turn is about the axis of the circle, not about the base's Z, which a circle in the XY plane
    // could not tell apart.
    expectSameRotation(
        out, R1 * Rc.transpose() * Eigen::AngleAxisd(phi, Eigen::Vector3d::UnitZ()) * Rc, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// calculateArcPoint

TEST(CalculateArcPoint, StartViaAndEndOnTheUnitCircle) {
    const double s = std::sqrt(0.5);
    struct Case {
        std::string name;
        Vec p1, p2, p3;
        int mode;
        double t;
        Poses expected;
    };
    // The result is start, via and end, with the end at 2 pi * t from p1. Up to p2's angle the via
    // pose is half-way to the end: t = 0.25 ends at pi / 2 with the via at pi / 4. For an end
    // further on, the via is p2 itself with its own orientation, even in mode 0, where t = 0.75
    // leaves it at yaw 0.
    const Case cases[] = {
        {"quarter turn, mode 1",
         kP1,
         kP2,
         kP3,
         1,
         0.25,
         {kP1, {s, s, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}},
        {"half turn: p2 is the via pose", kP1, kP2, kP3, 1, 0.5, {kP1, kP2, {-1, 0, 0, 0, 0, 0}}},
        {"quarter turn, mode 0 carries the orientation",
         kP1,
         kP2,
         kP3,
         0,
         0.25,
         {kP1, {s, s, 0, 0, 0, kPi / 4}, {0, 1, 0, 0, 0, kPi / 2}}},
        {"three quarters, mode 0", kP1, kP2, kP3, 0, 0.75, {kP1, kP2, {0, -1, 0, 0, 0, -kPi / 2}}},
        {"no turn", kP1, kP2, kP3, 1, 0.0, {kP1, kP1, kP1}},
        {"full turn", kP1, kP2, kP3, 1, 1.0, {kP1, kP2, kP1}},
        // The end pose takes its share of p1 -> p3 by the end angle (3 pi/4 of pi), so that an
        // arc ending on p3 carries p3's orientation; by the via angle it would be rz 0.5.
        {"mode 1, end orientation by the end angle",
         {1, 0, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 0},
         {-1, 0, 0, 0, 0, 1},
         1,
         0.375,
         {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {-s, s, 0, 0, 0, 0.75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old entry must vanish: the list is replaced here, whereas circleFourthPoint appends.
        Poses out = {{42}};
        ASSERT_TRUE(rm::calculateArcPoint(c.p1, c.p2, c.p3, c.mode, c.t, out));
        ASSERT_EQ(out.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            expectPoseNear(out[i], c.expected[i], 1e-12);
        }
    }
}

TEST(CalculateArcPoint, Mode1InterpolatesByTheArcAngle) {
    // Yaw 0 at p1, 0.5 at p2 (quarter turn), 1.0 at p3 (half turn). The via pose takes its share
    // of p1 -> p2, the end pose its share of p1 -> p3, and beyond p3 turns back towards p1.
    const Vec p1 = {1, 0, 0, 0, 0, 0};
    const Vec p2 = {0, 1, 0, 0, 0, 0.5};
    const Vec p3 = {-1, 0, 0, 0, 0, 1.0};
    struct Case {
        double t;
        double viaYaw;
        double endYaw;
    };
    // At t = 0.125 the end is at pi / 4, a quarter of the way to p3, so its yaw is 0.25; the via
    // at pi / 8 is a quarter of the way to p2 and gets 0.25 * 0.5 = 0.125. At t = 0.75 the end has
    // covered half of the way from p3 round to p1, and its yaw has dropped from 1.0 to 0.5.
    const Case cases[] = {
        {0.125, 0.125, 0.25},  // via at pi/8, end at pi/4
        {0.25, 0.25, 0.5},     // via at pi/4, end at pi/2
        {0.5, 0.5, 1.0},       // via p2, end p3
        {0.75, 0.5, 0.5},      // end at 3 pi/2: half-way back from p3
        {1.0, 0.5, 0.0},       // end back at p1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Poses out;
        ASSERT_TRUE(rm::calculateArcPoint(p1, p2, p3, 1, c.t, out));
        ASSERT_EQ(out.size(), 3u);
        // Element 5 is rz. It is compared directly, so a result that is off by a whole turn fails
        // here.
        EXPECT_NEAR(out[1][5], c.viaYaw, 1e-12);
        EXPECT_NEAR(out[2][5], c.endYaw, 1e-12);
        const double end = 2 * kPi * c.t;
        EXPECT_NEAR(out[2][0], std::cos(end), 1e-12);
        EXPECT_NEAR(out[2][1], std::sin(end), 1e-12);
    }
}

TEST(CalculateArcPoint, Failures) {
    struct Case {
        std::string name;
        Vec p1, p2, p3;
        int mode;
        double t;
        Poses expected;  // starts as {{42}}
    };
    // Bad poses, a degenerate circle or t outside 0 to 1 are refused with the list untouched. An
    // unknown mode matters only once an orientation has to be computed: at t = 0.25 that is the
    // via pose, so only the start is left, while at t = 0.5 p2 is taken over as the via and the
    // end pose fails.
    const Case cases[] = {
        {"t above 1", kP1, kP2, kP3, 1, 1.5, {{42}}},
        {"t below 0", kP1, kP2, kP3, 1, -0.1, {{42}}},
        {"t not a number", kP1, kP2, kP3, 1, kNaN, {{42}}},
        {"pose of five values", {1, 0, 0, 0, 0}, kP2, kP3, 1, 0.25, {{42}}},
        {"collinear", kP1, at(2, 0, 0), at(3, 0, 0), 1, 0.25, {{42}}},
        // An unknown mode is found while the list is being filled.
        {"mode 2, via on the arc", kP1, kP2, kP3, 2, 0.25, {kP1}},
        {"mode 2, via is p2", kP1, kP2, kP3, 2, 0.5, {kP1, kP2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poses out = {{42}};
        EXPECT_FALSE(rm::calculateArcPoint(c.p1, c.p2, c.p3, c.mode, c.t, out));
        // Exact comparison works because the entries left behind are given poses taken over
        // unchanged.
        EXPECT_EQ(out, c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// pathMovel

TEST(PathMovel, SampleCountsAndPositions) {
    struct Case {
        std::string name;
        // Distances along the line: a is left out at the start and b at the end, and step is the
        // spacing between samples.
        double a, b, step;
        Vec xs;
    };
    // Samples run from a in whole steps, and the stop point at length - b closes the list. With a
    // = 0.1, b = 0.2 and step 0.5 they are 0.1 and 0.6; the next, 1.1, would pass the stop, so 0.8
    // follows. Ten added tenths give slightly less than 1, which must not produce a near-duplicate
    // before the end.
    const Case cases[] = {
        {"whole line", 0, 0, 0.25, {0, 0.25, 0.5, 0.75, 1}},
        {"start and stop distances", 0.1, 0.2, 0.5, {0.1, 0.6, 0.8}},
        {"step not dividing the length", 0, 0, 0.4, {0, 0.4, 0.8, 1}},
        {"start past the stop point", 0.9, 0.2, 0.1, {0.8}},
        {"tenths: no extra sample before the end",
         0,
         0,
         0.1,
         {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Poses path = rm::pathMovel(at(0, 0, 0), c.a, at(1, 0, 0), c.b, c.step);
        ASSERT_EQ(path.size(), c.xs.size());
        for (std::size_t i = 0; i < path.size(); ++i) {
            expectPoseNear(path[i], at(c.xs[i], 0, 0), 1e-12);
        }
    }
}

TEST(PathMovel, InterpolatesOrientationByDistance) {
    const Vec p1 = {1, 1, 1, 0, 0, 0};
    const Vec p2 = {1, 1, 3, 0, 0, 1.0};
    const Poses path = rm::pathMovel(p1, 0, p2, 0, 0.5);
    ASSERT_EQ(path.size(), 5u);
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The line is 2 long and the step 0.5, so each sample advances by a quarter, and height
        // and yaw use the same fraction.
        const double f = 0.25 * static_cast<double>(i);
        expectPoseNear(path[i], {1, 1, 1 + 2 * f, 0, 0, f}, 1e-12);
    }
}

// A line without length has no direction to sample along. The one pose returned carries the
// orientation of the second pose, so a pure turn jumps to its end.
TEST(PathMovel, SamePositionGivesTheEndPose) {
    const Poses path = rm::pathMovel({1, 2, 3, 0, 0, 0}, 0, {1, 2, 3, 0.5, 0, 0}, 0, 0.1);
    ASSERT_EQ(path.size(), 1u);
    expectPoseNear(path[0], {1, 2, 3, 0.5, 0, 0}, 1e-12);
}

TEST(PathMovel, BadInputGivesAnEmptyList) {
    struct Case {
        std::string name;
        Vec p1, p2;
        double step;
    };
    // An empty list is how a refusal shows, since valid input gives at least the stop pose. A step
    // that is zero or negative would never reach the end, and NaN has to be caught as well
    // although it compares false with everything.
    const Case cases[] = {
        {"first pose of five values", {0, 0, 0, 0, 0}, at(1, 0, 0), 0.1},
        {"second pose of seven values", at(0, 0, 0), {1, 0, 0, 0, 0, 0, 0}, 0.1},
        {"zero step", at(0, 0, 0), at(1, 0, 0), 0.0},
        {"negative step", at(0, 0, 0), at(1, 0, 0), -0.1},
        {"step not a number", at(0, 0, 0), at(1, 0, 0), kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(rm::pathMovel(c.p1, 0, c.p2, 0, c.step).empty());
    }
}

// ---------------------------------------------------------------------------------------------
// pathMovec

TEST(PathMovec, ArcSamplesStopBeforeP3) {
    const Vec p3 = {-1, 0, 0, 0, 0, kPi};
    const Poses path = rm::pathMovec(kP1, 0, kP2, p3, 0, 0.5);
    // The arc is pi long, so steps of 0.5 give the samples 0 to 3.0, and 3.5 would lie past the
    // end. Unlike pathMovel, no closing sample is added, so a caller that must arrive at p3 has to
    // add it.
    ASSERT_EQ(path.size(), 7u);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const double phi = 0.5 * static_cast<double>(i);
        // The yaw runs from 0 to pi with the arc angle.
        expectPoseNear(path[i], {std::cos(phi), std::sin(phi), 0, 0, 0, phi}, 1e-12);
    }
}

TEST(PathMovec, ArcInSpaceStaysOnTheCircle) {
    const Vec p1 = {2, 1, 0, 0, 0, 0};
    const Vec p2 = {2, 0, 1, 0, 0, 0};
    // The circle has its centre at (2, 0, 0) and radius 1. From p1 on +Y via p2 on +Z, the arc
    // reaches p3 on -Z the long way round; the short way would miss p2.
    const Vec p3 = {2, 0, -1, 0, 0, 0};  // three quarters of a turn from p1 via p2
    const Poses path = rm::pathMovec(p1, 0, p2, p3, 0, 0.01);
    // 1.5 * pi / 0.01 is about 471.2, so samples 0 to 471 lie before p3, which makes 472.
    ASSERT_EQ(path.size(), static_cast<std::size_t>(std::ceil(1.5 * kPi / 0.01)));
    for (const Vec& p : path) {
        EXPECT_NEAR(p[0], 2.0, 1e-12);
        EXPECT_NEAR(std::hypot(p[1], p[2]), 1.0, 1e-12);
    }
    // With radius 1 the arc length equals the angle, so sample 157 is at 1.57, just short of p2 at
    // pi / 2. This ties the direction of travel to p2.
    expectPoseNear(path[157], {2, std::cos(1.57), std::sin(1.57), 0, 0, 0}, 1e-12);
}

TEST(PathMovec, DegenerateArcsFallBackToTheLine) {
    struct Case {
        std::string name;
        Vec p2, p3;
    };
    // The fallback covers more than exact coincidence: a deviation of 1e-7 from the line, or a
    // point 1e-5 away from p1, already counts as degenerate.
    const Case cases[] = {
        {"collinear", at(0.5, 0, 0), at(2, 0, 0)},
        {"nearly collinear", at(0.5, 1e-7, 0), at(2, 0, 0)},
        {"p2 at p1", at(1e-5, 0, 0), at(0, 2, 0)},
        {"p3 at p1", at(0, 2, 0), at(0, 1e-5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Poses arc = rm::pathMovec(at(0, 0, 0), 0.1, c.p2, c.p3, 0.2, 0.3);
        // The line runs from p1 straight to p3 and ignores p2, with a, b and step passed on
        // unchanged. It includes the stop pose, so an arc that degenerates gains the closing
        // sample a true arc lacks.
        const Poses line = rm::pathMovel(at(0, 0, 0), 0.1, c.p3, 0.2, 0.3);
        // Exact equality demands the very samples of pathMovel, not merely close ones.
        EXPECT_EQ(arc, line);
    }
}

TEST(PathMovec, BadInputGivesAnEmptyList) {
    struct Case {
        std::string name;
        Vec p1, p2, p3;
        double step;
    };
    // If p2 and p3 both lie at p1, within 5e-5 here, there is neither a circle nor a line to fall
    // back to. The last case shows that the step is still checked when the points are collinear.
    const Case cases[] = {
        {"both at p1", at(1, 1, 1), at(1, 1, 1), at(1, 1, 1 + 5e-5), 0.1},
        {"pose of five values", kP1, {0, 1, 0, 0, 0}, kP3, 0.1},
        {"zero step", kP1, kP2, kP3, 0.0},
        {"negative step", kP1, kP2, kP3, -0.5},
        {"zero step on a line", at(0, 0, 0), at(1, 0, 0), at(2, 0, 0), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(rm::pathMovec(c.p1, 0, c.p2, c.p3, 0, c.step).empty());
    }
}

// ---------------------------------------------------------------------------------------------
// pathMoveSpiral

TEST(PathMoveSpiral, PointsOnTheSpiral) {
    struct Case {
        std::string name;
        Vec start, centre;
        int type;
        // total and step are angles in radians; radial and axial are the changes in radius and in
        // height per full turn.
        double total, radial, axial, step;
        std::vector<Vec> expected;
    };
    // In the second case half a turn adds half of radial and axial: radius 1.5 and height 0.25 at
    // the angle pi. The third shows that the total is reached even if the step does not divide it:
    // after 2.0 comes a last sample at about 2.07. Types 0, 1 and 2 place the spiral in the XY, YZ
    // and XZ planes.
    const Case cases[] = {
        {"circle in XY",
         at(1, 0, 0),
         at(0, 0, 0),
         0,
         2 * kPi,
         0,
         0,
         kPi / 2,
         {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}}},
        {"growing and advancing",
         at(1, 0, 0),
         at(0, 0, 0),
         0,
         2 * kPi,
         1,
         0.5,
         kPi,
         {{1, 0, 0}, {-1.5, 0, 0.25}, {2, 0, 0.5}}},
        {"last step shorter",
         at(2, 3, 4),
         at(1, 3, 4),
         0,
         kPi / 2 + 0.5,
         0,
         0,
         0.5,
         {{2, 3, 4},
          {1 + std::cos(0.5), 3 + std::sin(0.5), 4},
          {1 + std::cos(1.0), 3 + std::sin(1.0), 4},
          {1 + std::cos(1.5), 3 + std::sin(1.5), 4},
          {1 + std::cos(2.0), 3 + std::sin(2.0), 4},
          {1 + std::cos(kPi / 2 + 0.5), 3 + std::sin(kPi / 2 + 0.5), 4}}},
        {"type 1 turns towards +Y",
         at(0, 0, 1),
         at(0, 0, 0),
         1,
         kPi / 2,
         0,
         0,
         kPi / 2,
         {{0, 0, 1}, {0, 1, 0}}},
        {"type 2 turns towards +Z",
         at(1, 0, 0),
         at(0, 0, 0),
         2,
         kPi / 2,
         0,
         0,
         kPi / 2,
         {{1, 0, 0}, {0, 0, 1}}},
        // Start along the auxiliary direction: the nudge on X tips the plane's normal down.
        {"collinear with the auxiliary point",
         at(1, 1, 0),
         at(0, 0, 0),
         0,
         kPi / 2,
         0,
         0,
         kPi / 2,
         {{1, 1, 0}, {1, -1, 0}}},
        {"zero total: the start", at(1, 0, 0), at(0, 0, 0), 0, 0, 1, 1, 0.1, {{1, 0, 0}}},
        // A non-positive total gives one point at the angle -total, radius and axial offset
        // taken with the signed total.
        {"negative total", at(1, 0, 0), at(0, 0, 0), 0, -kPi / 2, 1, 2, 0.1, {{0, 0.75, -0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Poses points =
            rm::pathMoveSpiral(c.start, c.centre, c.type, c.total, c.radial, c.axial, c.step);
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(i);
            // The size check inside also shows that the results are bare positions of three
            // values, not poses like those of the other paths.
            expectVectorNear(points[i], c.expected[i], 1e-12);
        }
    }
}

TEST(PathMoveSpiral, BadInputGivesAnEmptyList) {
    struct Case {
        std::string name;
        Vec start, centre;
        int type;
        double total, step;
    };
    // Both inputs must be full poses although only positions come back. A start on the centre
    // gives no direction to measure the angle from. A zero step is refused, whereas a zero total
    // with a valid step gives the start point.
    const Case cases[] = {
        {"type 3", at(1, 0, 0), at(0, 0, 0), 3, 2 * kPi, 0.1},
        {"type -1", at(1, 0, 0), at(0, 0, 0), -1, 2 * kPi, 0.1},
        {"start of five values", {1, 0, 0, 0, 0}, at(0, 0, 0), 0, 2 * kPi, 0.1},
        {"centre of three values", at(1, 0, 0), {0, 0, 0}, 0, 2 * kPi, 0.1},
        {"start at the centre", at(1, 2, 3), at(1, 2, 3), 0, 2 * kPi, 0.1},
        {"zero step", at(1, 0, 0), at(0, 0, 0), 0, 2 * kPi, 0.0},
        {"negative step", at(1, 0, 0), at(0, 0, 0), 0, 2 * kPi, -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Radial and axial change are zero, so they cannot be the cause of a refusal.
        EXPECT_TRUE(rm::pathMoveSpiral(c.start, c.centre, c.type, c.total, 0, 0, c.step).empty());
    }
}
