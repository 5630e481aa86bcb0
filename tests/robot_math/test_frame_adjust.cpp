// Frame adjustment, pose deltas and wrench transforms of lumo::robot_math.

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

// Stands for two things below: the identity pose as an input, and the six zeros expected when an
// argument has the wrong length.
const Vec kZeros = {0, 0, 0, 0, 0, 0};

// One orientation can be written as more than one triple of angles, so the random tests compare
// rotation matrices. Column 0, 1 and 2 of the result are the pose's X, Y and Z axes in the
// reference frame.
Eigen::Matrix3d rotationOf(const Vec& pose) { return rm::to_matrix(pose).rotation(); }

// The middle angle is halved to stay within a quarter turn either way, while the outer two cover a
// full turn. Values in a braced list are evaluated left to right, so a fixed seed gives the same
// poses on each run.
Vec randomPose(std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    return {unit(rng), unit(rng), unit(rng), angle(rng), angle(rng) / 2, angle(rng)};
}

// The length is not normalised: it can be anything up to sqrt(3). Callers that need a unit vector
// normalise it themselves.
Eigen::Vector3d randomVector(std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    return {unit(rng), unit(rng), unit(rng)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// changeFTBase / changeFTFrame

TEST(ChangeFT, WrenchIntoTheReferenceFrame) {
    // The two functions share their inputs but have separate expectations: both rotate force and
    // torque by the pose, and changeFTFrame also adds the torque of the force acting at the pose's
    // origin. With a zero translation the two columns must agree.
    struct Case {
        std::string name;
        Vec pose, wrench;
        Vec base;   // changeFTBase
        Vec frame;  // changeFTFrame
    };
    // In "offset and yaw" the yaw turns the force (1, 0, 0) into (0, 1, 0). The lever arm (0, 0,
    // 2) crossed with it gives the torque (-2, 0, 0), which appears in the frame column alone.
    // Taking the product in the other order would give +2.
    const Case cases[] = {
        {"quarter yaw",
         {0, 0, 0, 0, 0, kPi / 2},
         {1, 0, 0, 0, 0, 1},
         {0, 1, 0, 0, 0, 1},
         {0, 1, 0, 0, 0, 1}},
        // The force at (1, 0, 0) adds a torque about Z about the reference origin.
        {"offset along X",
         {1, 0, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 1}},
        {"offset and yaw",
         {0, 0, 2, 0, 0, kPi / 2},
         {1, 0, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 0},
         {0, 1, 0, -2, 0, 0}},
        {"half roll",
         {0, 0, 0, kPi, 0, 0},
         {1, 2, 3, 4, 5, 6},
         {1, -2, -3, 4, -5, -6},
         {1, -2, -3, 4, -5, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectVectorNear(rm::changeFTBase(c.pose, c.wrench), c.base, 1e-12);
        expectVectorNear(rm::changeFTFrame(c.pose, c.wrench), c.frame, 1e-12);
    }
}

TEST(ChangeFT, WrongLengthsGiveSixZeros) {
    // Both valid arguments are free of zeros, so a result of six zeros cannot come from ordinary
    // arithmetic on them.
    const Vec pose = {1, 2, 3, 0.1, 0.2, 0.3};
    const Vec wrench = {1, 2, 3, 4, 5, 6};
    struct Case {
        std::string name;
        Vec pose, wrench;
    };
    const Case cases[] = {
        {"wrench of five values", pose, {1, 2, 3, 4, 5}},
        {"wrench of seven values", pose, {1, 2, 3, 4, 5, 6, 7}},
        {"pose of five values", {1, 2, 3, 0.1, 0.2}, wrench},
        {"empty pose", {}, wrench},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The exact comparison of whole vectors also checks that the result has six values,
        // whatever the length of the input.
        EXPECT_EQ(rm::changeFTBase(c.pose, c.wrench), kZeros);
        EXPECT_EQ(rm::changeFTFrame(c.pose, c.wrench), kZeros);
    }
}

TEST(ChangeFTFrame, ComposesLikeTheFrames) {
    // Carrying a wrench through b and then a equals carrying it through a o b.
    std::mt19937 rng(13);
    for (int k = 0; k < 50; ++k) {
        const Vec a = randomPose(rng);
        const Vec b = randomPose(rng);
        // Two separate declarators fix the order of the draws, f before t. As arguments of one
        // call their order would be unspecified.
        const Eigen::Vector3d f = randomVector(rng), t = randomVector(rng);
        const Vec w = {f.x(), f.y(), f.z(), t.x(), t.y(), t.z()};
        // This holds because the lever arms add up: the origin of a o b is a's origin plus b's
        // origin turned by a. The inner call supplies b's share of the torque, and the outer call
        // turns it and adds a's share.
        expectVectorNear(rm::changeFTFrame(rm::pose_trans(a, b), w),
                         rm::changeFTFrame(a, rm::changeFTFrame(b, w)), 1e-12);
        // Without the lever arm only the rotation matters.
        Vec rotated = b;
        // A zero origin makes the cross product with the force vanish, so changeFTFrame is left
        // with the same pure rotation as changeFTBase.
        rotated[0] = rotated[1] = rotated[2] = 0.0;
        expectVectorNear(rm::changeFTBase(b, w), rm::changeFTFrame(rotated, w), 1e-12);
    }
}

// ---------------------------------------------------------------------------------------------
// transferRefFrame

TEST(TransferRefFrame, Examples) {
    struct Case {
        std::string name;
        Vec pose;
        double direction[3];
        int type;
        Vec expected;
    };
    // Type 1 lays Y along the direction; type 2 turns X towards it about a fixed Z. For (-1, 1, 0)
    // with type 1, Y after a yaw t is (-sin t, cos t, 0), hence t = pi/4. For (0, 1, 5) with type
    // 2, the part along Z drops out and leaves (0, 1, 0), a yaw of pi/2.
    const Case cases[] = {
        {"type 1, direction already Y", kZeros, {0, 2, 0}, 1, kZeros},
        // X lies along the direction: the frame is built from Z instead.
        {"type 1, X along the direction", kZeros, {1, 0, 0}, 1, {0, 0, 0, 0, 0, -kPi / 2}},
        {"type 1, direction in XY", {1, 2, 3, 0, 0, 0}, {-1, 1, 0}, 1, {1, 2, 3, 0, 0, kPi / 4}},
        {"type 1, direction along Z", kZeros, {0, 0, 3}, 1, {0, 0, 0, kPi / 2, 0, 0}},
        {"type 2, direction in XY", {1, 2, 3, 0, 0, 0}, {1, 1, 0}, 2, {1, 2, 3, 0, 0, kPi / 4}},
        {"type 2, direction tilted out of XY", kZeros, {0, 1, 5}, 2, {0, 0, 0, 0, 0, kPi / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoseNear(rm::transferRefFrame(c.pose, c.direction, c.type), c.expected, 1e-12);
    }
}

TEST(TransferRefFrame, UnusableDirectionOrTypeFallsBack) {
    // The pose comes back as given (angles not brought into range), or empty for a bad type.
    const Vec pose = {1, 2, 3, 0, 0, 3 * kPi / 2};
    struct Case {
        std::string name;
        double direction[3];
        int type;
        Vec expected;
    };
    // The bad types come with a usable direction, so the type alone causes the empty result. The
    // values 0 and 3 lie just outside the accepted 1 and 2.
    const Case cases[] = {
        {"type 2, direction along Z", {0, 0, 5}, 2, pose},
        {"type 2, zero direction", {0, 0, 0}, 2, pose},
        {"type 1, zero direction", {0, 0, 0}, 1, pose},
        {"type 3", {0, 1, 0}, 3, {}},
        {"type 0", {0, 1, 0}, 0, {}},
        {"type -1", {0, 1, 0}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality is exact on purpose: a pose rebuilt from a matrix could return the yaw 3 pi / 2
        // as -pi / 2, the same orientation but not the pose as given.
        EXPECT_EQ(rm::transferRefFrame(pose, c.direction, c.type), c.expected);
    }
}

TEST(TransferRefFrame, RandomPosesTakeTheDirection) {
    std::mt19937 rng(17);
    for (int k = 0; k < 100; ++k) {
        const Vec pose = randomPose(rng);
        const Eigen::Vector3d d = randomVector(rng);
        // The function receives d with its arbitrary length, while the axes are compared with the
        // unit vector u. The test therefore also shows that the length of the direction has no
        // influence.
        const Eigen::Vector3d u = d.normalized();
        const Eigen::Matrix3d R = rotationOf(pose);
        const double direction[3] = {d.x(), d.y(), d.z()};

        const Vec one = rm::transferRefFrame(pose, direction, 1);
        const Eigen::Matrix3d R1 = rotationOf(one);
        EXPECT_TRUE(R1.col(1).isApprox(u, 1e-12));
        // X stays in the plane of the old X axis and the direction, on the old X side.
        EXPECT_NEAR(R1.col(0).dot(R.col(0).cross(u)), 0.0, 1e-12);
        // The plane condition above holds for X and -X alike, so the sign needs its own check.
        EXPECT_GT(R1.col(0).dot(R.col(0)), 0.0);
        // Zero tolerance: the origin has to come through unchanged, without even a rounding error.
        expectVectorNear({one[0], one[1], one[2]}, {pose[0], pose[1], pose[2]}, 0.0);

        const Vec two = rm::transferRefFrame(pose, direction, 2);
        const Eigen::Matrix3d R2 = rotationOf(two);
        // Type 2 may only turn the frame about its own Z axis, so that axis must survive.
        EXPECT_TRUE(R2.col(2).isApprox(R.col(2), 1e-12));
        // Subtracting the component along Z leaves the part of the direction that a turn about Z
        // can reach. It is scaled back to length one because a column of a rotation matrix is a
        // unit vector.
        const Eigen::Vector3d projected = (u - u.dot(R.col(2)) * R.col(2)).normalized();
        EXPECT_TRUE(R2.col(0).isApprox(projected, 1e-12));
    }
}

// ---------------------------------------------------------------------------------------------
// changePoseWithXYRef

TEST(ChangePoseWithXYRef, Examples) {
    struct Case {
        std::string name;
        Vec pose, ref;
        Vec expected;
    };
    // The new X is the reference's Y crossed with the pose's Z. For a reference yawed by 0.4 that
    // is (-sin 0.4, cos 0.4, 0) x (0, 0, 1) = (cos 0.4, sin 0.4, 0), a yaw of 0.4. The reference's
    // origin (9, 9, 9) leaves no trace in the result. When both axes coincide the product is zero
    // and gives no X.
    const Case cases[] = {
        {"yaw removed against the zero pose", {1, 2, 3, 0, 0, 0.3}, kZeros, {1, 2, 3, 0, 0, 0}},
        {"reference yawed", {1, 2, 3, 0, 0, 0}, {9, 9, 9, 0, 0, 0.4}, {1, 2, 3, 0, 0, 0.4}},
        // The pose's Z axis is the reference's Y axis: nothing to turn, the pose as given.
        {"Z along the reference's Y",
         {1, 2, 3, 3 * kPi / 2, 0, 0},
         kZeros,
         {1, 2, 3, 3 * kPi / 2, 0, 0}},
        {"pose of five values", {1, 2, 3, 0, 0}, kZeros, kZeros},
        {"reference of seven values", {1, 2, 3, 0, 0, 0.3}, {0, 0, 0, 0, 0, 0, 0}, kZeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The six values are compared as numbers, so the roll 3 pi / 2 of the fallback case must
        // not come back as -pi / 2.
        expectVectorNear(rm::changePoseWithXYRef(c.pose, c.ref), c.expected, 1e-12);
    }
}

TEST(ChangePoseWithXYRef, TurnsAboutZUntilXIsPerpendicularToTheReferenceY) {
    std::mt19937 rng(19);
    for (int k = 0; k < 100; ++k) {
        const Vec pose = randomPose(rng);
        const Vec ref = randomPose(rng);
        const Vec out = rm::changePoseWithXYRef(pose, ref);
        const Eigen::Matrix3d R = rotationOf(pose);
        const Eigen::Matrix3d Rout = rotationOf(out);
        EXPECT_TRUE(Rout.col(2).isApprox(R.col(2), 1e-12));
        // A zero dot product accepts X and -X; the examples above settle which of the two is
        // returned.
        EXPECT_NEAR(Rout.col(0).dot(rotationOf(ref).col(1)), 0.0, 1e-12);
        expectVectorNear({out[0], out[1], out[2]}, {pose[0], pose[1], pose[2]}, 0.0);
    }
}

// ---------------------------------------------------------------------------------------------
// addDeltaPose

TEST(AddDeltaPose, Examples) {
    struct Case {
        std::string name;
        Vec pose, delta;
        Vec expected;
    };
    // In "roll after yaw" the yaw takes X to Y and the roll about the base X takes that on to Z,
    // which a pitch of -pi/2 expresses. In "translation in the base frame" the step along X raises
    // x from 1 to 2 although the pose is yawed; a step along the pose's own X would have raised y.
    const Case cases[] = {
        {"translation and yaw from zero",
         kZeros,
         {1, 0, 0, 0, 0, kPi / 2},
         {1, 0, 0, 0, 0, kPi / 2}},
        // The rotation about the base X axis is applied after the yaw.
        {"roll after yaw",
         {0, 0, 0, 0, 0, kPi / 2},
         {0, 0, 0, kPi / 2, 0, 0},
         {0, 0, 0, 0, -kPi / 2, kPi / 2}},
        {"zero delta", {1, 2, 3, 0.1, 0.2, 0.3}, kZeros, {1, 2, 3, 0.1, 0.2, 0.3}},
        {"translation in the base frame",
         {1, 2, 3, 0, 0, kPi / 2},
         {1, 0, 0, 0, 0, 0},
         {2, 2, 3, 0, 0, kPi / 2}},
        {"pose of five values", {1, 2, 3, 0, 0}, {1, 0, 0, 0, 0, 0}, kZeros},
        {"delta of seven values", kZeros, {1, 0, 0, 0, 0, 0, 0}, kZeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoseNear(rm::addDeltaPose(c.pose, c.delta), c.expected, 1e-12);
    }
}

TEST(AddDeltaPose, TurnsByTheRotationVectorInTheReferenceFrame) {
    std::mt19937 rng(29);
    for (int k = 0; k < 100; ++k) {
        const Vec pose = randomPose(rng);
        const Eigen::Vector3d d = randomVector(rng), w = randomVector(rng);
        const Vec out = rm::addDeltaPose(pose, {d.x(), d.y(), d.z(), w.x(), w.y(), w.z()});
        // The last three delta values form a rotation vector: its length is the angle and its
        // direction the axis. Multiplying from the left turns about the reference axes; from the
        // right it would turn about the pose's own axes.
        const Eigen::Matrix3d expected =
            Eigen::AngleAxisd(w.norm(), w.normalized()).toRotationMatrix() * rotationOf(pose);
        EXPECT_TRUE(rotationOf(out).isApprox(expected, 1e-12));
        expectVectorNear({out[0], out[1], out[2]},
                         {pose[0] + d.x(), pose[1] + d.y(), pose[2] + d.z()}, 1e-15);
    }
}

// ---------------------------------------------------------------------------------------------
// utlCalDeltaPose

TEST(UtlCalDeltaPose, HeightAndTiltFromCircleSamples) {
    // The reference is subtracted from the mean height before the gain is applied: for samples of
    // 0.03 the Z step is 0.5 * (0.03 - 0.01) = 0.01.
    const double radius = 0.05, gain = 0.5, reference = 0.01;
    // Samples of the plane z = c + s * x at eight angles on the circle.
    const auto tilted = [&](double c, double s) {
        Vec samples;
        for (int i = 0; i < 8; ++i) {
            // The first sample lies on the +X side. The cosines over the full circle sum to zero,
            // so the tilt leaves the mean height at c.
            samples.push_back(c + s * radius * std::cos(2 * kPi * i / 8));
        }
        return samples;
    };
    struct Case {
        std::string name;
        Vec samples;
        Vec expected;
    };
    // The gain scales the angle, not the slope: for s = 0.1 the expected turn is 0.5 * atan(0.1),
    // about 0.04983, whereas atan(0.5 * 0.1) is about 0.04996. The tolerance of 1e-12 tells them
    // apart.
    const Case cases[] = {
        {"equal samples", {0.03, 0.03, 0.03, 0.03}, {0, 0, gain * 0.02, 0, 0, 0}},
        {"equal negative samples", Vec(6, -0.2), {0, 0, gain * -0.21, 0, 0, 0}},
        // Normal (-s, 0, 1): a turn about -Y by atan(s).
        {"tilt along X", tilted(0.02, 0.1), {0, 0, gain * 0.01, 0, -gain * std::atan(0.1), 0}},
        {"tilt against X", tilted(0.02, -0.1), {0, 0, gain * 0.01, 0, gain * std::atan(0.1), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts with one stale value, so a success has to replace the whole vector and
        // not append to it.
        Vec out = {9};
        ASSERT_TRUE(rm::utlCalDeltaPose(c.samples, reference, radius, gain, out));
        expectVectorNear(out, c.expected, 1e-12);
    }
}

TEST(UtlCalDeltaPose, TiltMatchesThePlaneNormal) {
    // Samples of the plane z = c + sx * x + sy * y: the output's rotation turns Z onto the
    // plane's normal.
    const double radius = 2.0, sx = 0.05, sy = -0.08;
    Vec samples;
    const int n = 12;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        samples.push_back(1.0 + sx * radius * std::cos(a) + sy * radius * std::sin(a));
    }
    Vec out;
    ASSERT_TRUE(rm::utlCalDeltaPose(samples, 0.0, radius, 1.0, out));
    EXPECT_NEAR(out[2], 1.0, 1e-12);
    const Eigen::Vector3d normal = Eigen::Vector3d(-sx, -sy, 1.0).normalized();
    // Only the image of Z is compared, because a plane's normal says nothing about a turn around
    // itself.
    EXPECT_TRUE((rotationOf(out) * Eigen::Vector3d::UnitZ()).isApprox(normal, 1e-12));
}

TEST(UtlCalDeltaPose, FailuresLeaveTheOutputUntouched) {
    struct Case {
        std::string name;
        Vec samples;
    };
    // Three samples are refused although three points define a plane; the equal samples above show
    // that four are enough.
    const Case cases[] = {
        {"no samples", {}},
        {"three samples", {1, 1, 1}},
        // The plane would pass through the origin, which the fit cannot represent.
        {"all samples zero", {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two sevens are neither an empty vector nor a six-value result, so clearing, resizing or
        // writing before the failure would show.
        Vec out = {7, 7};
        EXPECT_FALSE(rm::utlCalDeltaPose(c.samples, 0.0, 1.0, 1.0, out));
        EXPECT_EQ(out, Vec({7, 7}));
    }
}
