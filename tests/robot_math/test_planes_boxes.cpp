// Planes and boxes of lumo::robot_math: plane distances, box faces, planes from poses and
// displacements, plane poses and plane fits.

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

using Points = std::vector<std::vector<double>>;

// Absolute tolerance for values of order one. It absorbs rounding such as cos(pi/2) coming out
// near 6e-17, yet is far below the differences the fixed cases tell apart.
constexpr double kTol = 1e-12;

// The axes come from the library's own to_matrix, so a test that uses this helper checks that two
// library functions agree with each other. It does not check the angle convention independently.
Eigen::Matrix3d rotationOf(const Vec& pose) { return rm::to_matrix(pose).rotation(); }

// A point and the isIncludeCubic answer expected for it.
struct CubicProbe {
    double point[3];
    // 1 for a point inside the box or on its boundary, -1 for a point outside.
    int expected;
};

// N is deduced from the array, so a table can grow without a separate count to keep in step. The
// coordinates are streamed because a failure in any probe reports the same source line.
template <std::size_t N>
void expectCubicInclusion(const double planes[6][4], const CubicProbe (&probes)[N]) {
    for (const CubicProbe& c : probes) {
        EXPECT_EQ(rm::isIncludeCubic(planes, c.point), c.expected)
            << c.point[0] << ", " << c.point[1] << ", " << c.point[2];
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// getPlaneDistance

TEST(GetPlaneDistance, IsTheLinearFormOfThePoint) {
    // A plane is {a, b, c, d} and the expected value is a*x + b*y + c*z + d, with no division by
    // the length of the normal. For {1, 2, 3, 4} at (1, 1, 1) this is 1 + 2 + 3 + 4 = 10, although
    // the normal has length sqrt(14).
    struct Case {
        double plane[4];
        double point[3];
        double expected;
    };
    const Case cases[] = {
        {{0, 0, 1, -2}, {5, 6, 2}, 0.0},   // on the plane z = 2
        {{0, 0, 1, -2}, {0, 0, 3}, 1.0},   // normal side
        {{0, 0, 1, -2}, {0, 0, 0}, -2.0},  // other side
        {{1, 2, 3, 4}, {1, 1, 1}, 10.0},   // not a unit normal: no true distance
        {{0, 0, -1, 1}, {0, 0, 1}, 0.0},   // normal towards -Z
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(rm::getPlaneDistance(c.plane, c.point), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// getCubic / isIncludeCubic

TEST(GetCubic, AxisAlignedBoxSpansHalfTheSizeAboutItsCentre) {
    // Half sizes 1, 2, 3 about the centre (1, 2, 3) give a box from 0 to 2 in x, 0 to 4 in y and 0
    // to 6 in z.
    const double pose[6] = {1, 2, 3, 0, 0, 0};
    const double size[3] = {2, 4, 6};
    double planes[6][4];
    rm::getCubic(pose, size, planes);

    // Face order -X, -Y, -Z, +X, +Y, +Z; each distance vanishes on its face and the normal
    // points out of the box.
    const double onFace[6][3] = {{0, 2, 3}, {1, 0, 3}, {1, 2, 0}, {2, 2, 3}, {1, 4, 3}, {1, 2, 6}};
    // Rows follow the order of onFace, so index i pairs a plane with a point on it and with its
    // normal. Row 3 is the +X face, expected as {1, 0, 0, -2}: it gives 2 - 2 = 0 on the face and
    // 1 - 2 = -1 at the centre.
    const double normals[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1},
                                  {1, 0, 0},  {0, 1, 0},  {0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        // A zero here together with the normal checked below also fixes the fourth value of the
        // plane, which is minus the dot product of the normal and the face point.
        EXPECT_NEAR(rm::getPlaneDistance(planes[i], onFace[i]), 0.0, kTol) << "face " << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(planes[i][k], normals[i][k], kTol) << "face " << i;
        }
    }
    const double centre[3] = {1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        // The sign convention for the whole box: a point is inside when it lies on the negative
        // side of the six planes, since the normals point outwards.
        EXPECT_LT(rm::getPlaneDistance(planes[i], centre), 0.0) << "face " << i;
    }
}

// The boundary belongs to the box: the corner (0, 0, 0) lies on three faces at once and still
// counts as inside. The probe at z = -1e-9 is rejected, so a tolerance as wide as 1e-9 in the
// inclusion check would break this test.
TEST(IsIncludeCubic, InsideOnFaceAndOutside) {
    const double pose[6] = {1, 2, 3, 0, 0, 0};
    const double size[3] = {2, 4, 6};
    double planes[6][4];
    rm::getCubic(pose, size, planes);
    const CubicProbe probes[] = {
        {{1, 2, 3}, 1},     {{2, 2, 3}, 1},     {{0, 0, 0}, 1},  // centre, face, corner
        {{2, 4, 6}, 1},     {{2.5, 2, 3}, -1},  {{-0.1, 2, 3}, -1},  {{1, 4.1, 3}, -1},
        {{1, -0.1, 3}, -1}, {{1, 2, 6.01}, -1}, {{1, 2, -1e-9}, -1},
    };
    expectCubicInclusion(planes, probes);
}

TEST(GetCubic, YawOfQuarterTurnSwapsTheExtents) {
    // The local Y axis turns onto the base -X axis, so x runs over 1 -/+ 2, from -1 to 3, and y
    // over 2 -/+ 1, from 1 to 3. The z range stays 0 to 6.
    const double pose[6] = {1, 2, 3, 0, 0, kPi / 2};
    const double size[3] = {2, 4, 6};
    double planes[6][4];
    rm::getCubic(pose, size, planes);
    // The box's X axis is the base Y axis: extent 4 along base X, 2 along base Y. The faces are
    // probed just inside, as cos(pi/2) is not exactly 0.
    const double in = 1e-9;
    const CubicProbe probes[] = {
        {{3 - in, 2, 3}, 1}, {{-1 + in, 2, 3}, 1}, {{1, 3 - in, 3}, 1}, {{1, 1 + in, 3}, 1},
        {{3.1, 2, 3}, -1},   {{1, 3.1, 3}, -1},    {{1, 0.9, 3}, -1},   {{-1.1, 2, 3}, -1},
    };
    expectCubicInclusion(planes, probes);
}

TEST(GetCubic, RotatedBoxMatchesItsOwnFrame) {
    // The fixed seed makes a failing pose come back on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Three different sizes, so that mixed up axes are noticed. If x and y were swapped, a point
    // 0.51 * 0.4 = 0.204 along local x would fall within the 0.3 half extent of y and be reported
    // as inside.
    const double size[3] = {0.4, 0.6, 1.0};
    for (int n = 0; n < 50; ++n) {
        // A braced list evaluates its elements from left to right, so the position is drawn before
        // the angles with every compiler.
        const double pose[6] = {unit(rng),  unit(rng),  unit(rng),
                                angle(rng), angle(rng), angle(rng)};
        double planes[6][4];
        rm::getCubic(pose, size, planes);
        const Vec p(pose, pose + 6);
        // A local point inside the box's own extents is inside; one past a face is outside.
        for (int axis = 0; axis < 3; ++axis) {
            for (double sign : {-1.0, 1.0}) {
                Vec inside = {0, 0, 0, 0, 0, 0};
                // Faces lie at half the size. On the x axis that is 0.2, probed at 0.196 and
                // 0.204, a margin far above rounding after the rotation.
                inside[axis] = sign * 0.49 * size[axis];
                Vec outside = inside;
                outside[axis] = sign * 0.51 * size[axis];
                // pose_trans carries the local point into the base frame. Its result is a
                // six-value pose that starts with the position, so its data pointer can be passed
                // where a point of three values is read.
                const Vec in = rm::pose_trans(p, inside);
                const Vec out = rm::pose_trans(p, outside);
                EXPECT_EQ(rm::isIncludeCubic(planes, in.data()), 1);
                EXPECT_EQ(rm::isIncludeCubic(planes, out.data()), -1);
            }
        }
    }
}

// getCubic must assign its output and not add to it. NaN survives any addition, so a slot that is
// accumulated into or skipped stays NaN and fails the comparison, because NaN is not equal to
// anything.
TEST(GetCubic, OverwritesLeftoverValues) {
    const double pose[6] = {0.5, -1, 2, 0.1, 0.2, 0.3};
    const double size[3] = {1, 2, 3};
    double zeroed[6][4] = {};
    double dirty[6][4];
    for (auto& row : dirty) {
        for (double& v : row) {
            v = kNaN;
        }
    }
    // One slot holds an ordinary number, to cover a leftover that does not give itself away as NaN
    // does.
    dirty[0][3] = 99.0;
    rm::getCubic(pose, size, zeroed);
    rm::getCubic(pose, size, dirty);
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 4; ++k) {
            // Exact equality is right here: both calls do the same arithmetic on the same input,
            // so the results may not differ even by rounding.
            EXPECT_EQ(dirty[i][k], zeroed[i][k]) << i << ", " << k;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// calculatePlaneFromPose / calculatePlaneFromReferenceDisplacement

TEST(CalculatePlaneFromPose, ZeroPoseWithOffset) {
    // The plane passes through (0, 0, 1), the pose moved by 1 along its own Z, and its normal is
    // -Z. From -1 * 1 + d = 0 follows d = 1, so the pose origin lies at distance +1.
    const Vec plane = rm::calculatePlaneFromPose({0, 0, 0, 0, 0, 0}, 1.0);
    expectVectorNear(plane, {0, 0, -1, 1}, kTol);
    const double origin[3] = {0, 0, 0};
    const double above[3] = {0, 0, 1};
    EXPECT_NEAR(rm::getPlaneDistance(plane.data(), origin), 1.0, kTol);
    EXPECT_NEAR(rm::getPlaneDistance(plane.data(), above), 0.0, kTol);
}

TEST(CalculatePlaneFromPose, PassesThroughOffsetPointWithNormalAlongMinusZ) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    std::uniform_real_distribution<double> unit(-2.0, 2.0);
    for (int n = 0; n < 50; ++n) {
        const Vec pose = {unit(rng), unit(rng), unit(rng), angle(rng), angle(rng), angle(rng)};
        const double offset = unit(rng);
        const Vec plane = rm::calculatePlaneFromPose(pose, offset);
        // Must stop the test on failure, since the raw data is read as four values below.
        ASSERT_EQ(plane.size(), 4u);
        const Eigen::Vector3d z = rotationOf(pose).col(2);
        // The offset is applied along the pose's own Z axis. As the normal is opposite to that
        // axis, stepping back by 0.5 raises the distance from 0 to +0.5.
        const Vec onPlane = rm::pose_trans(pose, {0, 0, offset, 0, 0, 0});
        const Vec behind = rm::pose_trans(pose, {0, 0, offset - 0.5, 0, 0, 0});
        EXPECT_NEAR(rm::getPlaneDistance(plane.data(), onPlane.data()), 0.0, 1e-12);
        EXPECT_NEAR(rm::getPlaneDistance(plane.data(), behind.data()), 0.5, 1e-12);
        EXPECT_NEAR(Eigen::Vector3d(plane[0], plane[1], plane[2]).dot(z), -1.0, 1e-12);
    }
}

TEST(CalculatePlaneFromReferenceDisplacement, AppendsSignedSum) {
    // The result is ref followed by a + b, negated when flip is true. With flip, 1 + -0.5 = 0.5
    // becomes -0.5, which puts the plane at a + b along a unit normal. The length of ref is not
    // checked, so an empty one yields a single value.
    struct Case {
        Vec ref;
        double a, b;
        bool flip;
        Vec expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, 2, 3, true, {0, 0, 1, -5}},
        {{0, 0, 1}, 2, 3, false, {0, 0, 1, 5}},
        {{0.6, 0.8, 0}, 1, -0.5, true, {0.6, 0.8, 0, -0.5}},
        {{}, 1, 1, false, {2}},  // copies whatever it is given
        {{1, 2, 3, 4}, 0, 0, true, {1, 2, 3, 4, -0.0}},
    };
    for (const Case& c : cases) {
        // Exact comparison, which holds as the inputs are copied and the sums used here are exact.
        // -0.0 compares equal to 0.0, so the sign of a zero sum is not pinned down.
        EXPECT_EQ(rm::calculatePlaneFromReferenceDisplacement(c.ref, c.a, c.b, c.flip), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// getPlanePose

TEST(GetPlanePose, OriginAndAxes) {
    struct Case {
        std::string name;
        Vec n;
        double a, b;
        bool positive;
        Vec expected;
    };
    // The position is the unit normal times a + b, negated when positive is false: {0, 0, 2} with
    // 2 + 3 lands at z = 5, not 10. The angles stay the same on the negative side. A zero or too
    // short normal gives six zeros instead of NaN from a division by its length.
    const Case cases[] = {
        {"normal along +Z", {0, 0, 2}, 2, 3, true, {0, 0, 5, 0, 0, 0}},
        {"negative side", {0, 0, 2}, 2, 3, false, {0, 0, -5, 0, 0, 0}},
        {"fourth value ignored", {0, 0, 1, 42}, 1, 0, true, {0, 0, 1, 0, 0, 0}},
        // h = n x X_base points along -Z, X = h x n is the base X axis, Z = +Y: Rx(-pi/2).
        {"normal along +Y", {0, 3, 0}, 1, 1, true, {0, 2, 0, -kPi / 2, 0, 0}},
        {"zero normal", {0, 0, 0}, 1, 1, true, {0, 0, 0, 0, 0, 0}},
        {"too short", {0, 1}, 1, 1, true, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectVectorNear(rm::getPlanePose(c.n, c.a, c.b, c.positive), c.expected, 1e-12);
    }
}

// With n parallel to base X, the product n x X_base vanishes and gives no direction, so base Y
// takes its place. Then Y = Z x X is the base Z axis, which corresponds to roll pi/2, pitch 0 and
// yaw pi/2.
TEST(GetPlanePose, NormalAlongBaseXTakesBaseYAsXAxis) {
    const Vec pose = rm::getPlanePose({1, 0, 0}, 0.5, 0.5, true);
    ASSERT_EQ(pose.size(), 6u);
    expectVectorNear({pose[0], pose[1], pose[2]}, {1, 0, 0}, kTol);
    const Eigen::Matrix3d R = rotationOf(pose);
    EXPECT_TRUE(R.col(0).isApprox(Eigen::Vector3d::UnitY(), 1e-12));
    EXPECT_TRUE(R.col(2).isApprox(Eigen::Vector3d::UnitX(), 1e-12));
}

TEST(GetPlanePose, SitsOnThePlaneOfReferenceDisplacement) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 50; ++k) {
        const Eigen::Vector3d n = Eigen::Vector3d(unit(rng), unit(rng), unit(rng)).normalized();
        const double a = unit(rng), b = unit(rng);
        for (bool positive : {true, false}) {
            const Vec nv = {n.x(), n.y(), n.z()};
            const Vec plane = rm::calculatePlaneFromReferenceDisplacement(nv, a, b, positive);
            // The same flag goes to both functions and must mean the same side in both. For true,
            // the plane ends in -(a + b) and the pose sits at (a + b) * n, so the distance is (a +
            // b) - (a + b) = 0.
            const Vec pose = rm::getPlanePose(nv, a, b, positive);
            EXPECT_NEAR(rm::getPlaneDistance(plane.data(), pose.data()), 0.0, 1e-12);
            const Eigen::Matrix3d R = rotationOf(pose);
            // Z follows n for both values of the flag, which moves the origin but does not turn
            // the frame.
            EXPECT_TRUE(R.col(2).isApprox(n, 1e-12));
            // X is the base X axis projected into the plane.
            const Eigen::Vector3d projected = (Eigen::Vector3d::UnitX() - n.x() * n).normalized();
            // Looser than the other checks: when n comes close to base X, the projection is short
            // and normalising it magnifies the rounding error.
            EXPECT_TRUE(R.col(0).isApprox(projected, 1e-9));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// fitPlaneToPoints

TEST(FitPlaneToPoints, NormalPointsAwayFromTheOrigin) {
    // The expected sign is the one pointing from the origin towards the plane, so z = 2 and z = -2
    // give opposite normals. A point with fewer than three values makes the whole result the zero
    // vector, while values after the third are ignored.
    struct Case {
        std::string name;
        Points points;
        Eigen::Vector3d expected;
    };
    const Case cases[] = {
        {"plane z = 2", {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}, {0, 0, 1}},
        {"plane z = -2", {{0, 0, -2}, {1, 0, -2}, {0, 1, -2}, {1, 1, -2}}, {0, 0, -1}},
        {"plane x = 3, extra values ignored",
         {{3, 0, 0, 9}, {3, 1, 0, 9}, {3, 0, 1, 9}, {3, 2, 2, 9}},
         {1, 0, 0}},
        {"tilted plane x + y = 1",
         {{1, 0, 0}, {0, 1, 0}, {1, 0, 5}, {0, 1, -5}, {0.5, 0.5, 1}},
         Eigen::Vector3d(1, 1, 0).normalized()},
        {"point without z", {{0, 0, 1}, {1, 0}, {0, 1, 1}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::Vector3d n = rm::fitPlaneToPoints(c.points);
        // Uses the norm of the difference because isApprox is relative to the size of its operands
        // and is of no use against the expected zero vector.
        EXPECT_TRUE((n - c.expected).norm() < 1e-12) << n.transpose();
    }
    // No points: the centroid is 0/0, and every component says so.
    EXPECT_TRUE(rm::fitPlaneToPoints({}).array().isNaN().all());
}

TEST(FitPlaneToPoints, FindsNoisyPlaneNormal) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1e-4);
    const Eigen::Vector3d normal = Eigen::Vector3d(0.2, -0.3, 1.0).normalized();
    const Eigen::Vector3d origin(0.1, 0.2, 0.8);
    // u and v are perpendicular unit vectors spanning the plane, so the noise along normal is the
    // only departure from it.
    const Eigen::Vector3d u = normal.unitOrthogonal();
    const Eigen::Vector3d v = normal.cross(u);
    Points points;
    for (int i = 0; i < 200; ++i) {
        const Eigen::Vector3d p = origin + unit(rng) * u + unit(rng) * v + noise(rng) * normal;
        points.push_back({p.x(), p.y(), p.z()});
    }
    const Eigen::Vector3d n = rm::fitPlaneToPoints(points);
    EXPECT_NEAR(n.norm(), 1.0, 1e-12);
    // A dot product above 1 - 1e-6 allows a tilt of about 1.4e-3 rad. It also checks the sign:
    // origin has a positive component of about 0.71 along normal, so the normal pointing away from
    // the coordinate origin is +normal.
    EXPECT_GT(n.dot(normal), 1.0 - 1e-6);
}

// ---------------------------------------------------------------------------------------------
// definePlane

TEST(DefinePlane, UnitSquareOrientedByReference) {
    const Points square = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    struct Case {
        Vec ref;
        Vec expected;
    };
    // The plane is written as v * p + 1 = 0, so the points at z = 1 give v = (0, 0, -1). Negating
    // all four values describes the same plane with the normal turned round, which is why the last
    // value is 1 or -1.
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, -1, 1}},  // v = (0, 0, -1) agrees with ref: written as it is
        {{0, 0, 1}, {0, 0, 1, -1}},   // against ref: written negated
    };
    for (const Case& c : cases) {
        Vec plane(4, 0.0);
        ASSERT_TRUE(rm::definePlane(square, c.ref, plane));
        expectVectorNear(plane, c.expected, 1e-12);
    }
}

TEST(DefinePlane, FailuresLeaveThePlaneUntouched) {
    const Points square = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    struct Case {
        std::string name;
        Points points;
        Vec ref;
    };
    // Both the reference and the first point need exactly three values. A plane through the origin
    // cannot be written as v * p + 1 = 0, since p = 0 would leave 1 = 0. In the "no plane fits"
    // case opposite points cancel, so the least squares solution is v = 0 and there is no normal.
    const Case cases[] = {
        {"two points", {{0, 0, 1}, {1, 0, 1}}, {0, 0, 1}},
        {"reference of two values", square, {0, 1}},
        {"reference of four values", square, {0, 0, 1, 0}},
        {"first point of four values", {{0, 0, 1, 0}, {1, 0, 1}, {1, 1, 1}}, {0, 0, 1}},
        {"first point of two values", {{0, 0}, {1, 0, 1}, {1, 1, 1}}, {0, 0, 1}},
        {"later point of two values", {{0, 0, 1}, {1, 0, 1}, {1, 1}}, {0, 0, 1}},
        {"plane through the origin", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {0, 0, 1}},
        {"points at the origin", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 1}},
        {"no plane fits",
         {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
         {0, 0, 1}},
        {"point not a number", {{0, 0, 1}, {1, 0, 1}, {kNaN, 1, 1}}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sevens match no expected plane, so a partial write before a late failure would show up.
        Vec plane = {7, 7, 7, 7};
        EXPECT_FALSE(rm::definePlane(c.points, c.ref, plane));
        EXPECT_EQ(plane, Vec({7, 7, 7, 7}));
    }
}

TEST(DefinePlane, OutputLengths) {
    const Points square = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    // A shorter output is enlarged to four values; a longer one keeps its tail.
    Vec empty;
    ASSERT_TRUE(rm::definePlane(square, {0, 0, 1}, empty));
    // The normal is not scaled to unit length. For z = 2, v = (0, 0, -0.5) is negated to agree
    // with the reference, and the last value keeps magnitude 1. getPlaneDistance on such a plane
    // therefore gives the true distance times 0.5.
    expectVectorNear(empty, {0, 0, 0.5, -1}, 1e-12);
    Vec longer = {9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(rm::definePlane(square, {0, 0, 1}, longer));
    expectVectorNear(longer, {0, 0, 0.5, -1, 9, 9}, 1e-12);
}

TEST(DefinePlane, LeastSquaresPlaneOfNoisyPoints) {
    // Points near the plane x + 2y + 2z = 6, i.e. v = -(1, 2, 2)/6.
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> unit(-2.0, 2.0);
    std::normal_distribution<double> noise(0.0, 1e-3);
    Points points;
    for (int i = 0; i < 100; ++i) {
        const double x = unit(rng), y = unit(rng);
        // z is solved from the plane equation, for example x = 2, y = 2 gives z = 0, and noise is
        // added to z alone.
        points.push_back({x, y, (6 - x - 2 * y) / 2 + noise(rng)});
    }
    Vec plane(4, 0.0);
    // The reference has a negative dot product with v, -(1 + 2 + 2)/6, so the negated form with -1
    // at the end is expected.
    ASSERT_TRUE(rm::definePlane(points, {1, 1, 1}, plane));
    expectVectorNear(plane, {1.0 / 6, 2.0 / 6, 2.0 / 6, -1}, 1e-3);
}
