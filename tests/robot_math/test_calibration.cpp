// Tool and frame calibration of lumo::robot_math: the fixed-point TCP fit, the plane TCP fit and
// user frames from three points.

#include <ceres/ceres.h>
#include <gtest/gtest.h>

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

using Transform3d = Eigen::Transform<double, 3, 2, 0>;

// The library's own from_matrix writes the angles, so the poses follow whichever angle convention
// the pose-based calibrations read back.
Vec poseOf(const Transform3d& T) { return rm::from_matrix(T); }

// A rotation by up to max_angle about a random axis.
Eigen::Matrix3d randomRotation(std::mt19937& rng, double max_angle) {
    // Draws are signed: they set the direction of the axis, and below they scale max_angle, so the
    // turn lies between -max_angle and +max_angle.
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // C++ leaves the evaluation order of constructor arguments open, so the draw that becomes x
    // may differ between compilers even with a fixed seed. Tests built on this must check
    // properties of the result, not particular coordinates.
    const Eigen::Vector3d axis = Eigen::Vector3d(unit(rng), unit(rng), unit(rng)).normalized();
    return Eigen::AngleAxisd(max_angle * unit(rng), axis).toRotationMatrix();
}

// Flange transforms that hold the tool tip (tcp in the flange frame) on the point, each turned
// about the point by a random rotation of up to 60 degrees from a tool-down orientation, with
// Gaussian noise of sigma on the flange position.
rm::FlangeTransforms flangesAboutPoint(int count, const Eigen::Vector3d& tcp,
                                       const Eigen::Vector3d& point, double sigma, unsigned seed) {
    // A fixed seed repeats the same flanges on each run of one build, so a tolerance that holds
    // once keeps holding.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    // Half a turn about X maps the tool axis (0, 0, 1) to (0, 0, -1), which points the tool down.
    const Eigen::Matrix3d down =
        Eigen::AngleAxisd(kPi, Eigen::Vector3d::UnitX()).toRotationMatrix();
    rm::FlangeTransforms flanges;
    for (int i = 0; i < count; ++i) {
        Transform3d F = Transform3d::Identity();
        // The random turn stands on the left, so it acts in the base frame after the tool has been
        // pointed down. Varied orientations are what separate tcp from point: with a single
        // orientation, a shift of the tool could be cancelled by a shift of the point.
        F.linear() = randomRotation(rng, 60.0 * kPi / 180.0) * down;
        // Solves R * tcp + t = point for t. With tcp (0, 0, 0.1) and no random turn, R * tcp is
        // (0, 0, -0.1), so the flange sits 0.1 above the point.
        F.translation() = point - F.linear() * tcp;
        // With sigma 0 nothing is drawn and the data stay exact. Noise draws advance the same
        // generator, so a noisy set also gets different rotations from an exact set with the same
        // seed, from the second flange on.
        if (sigma > 0.0) {
            F.translation() += Eigen::Vector3d(noise(rng), noise(rng), noise(rng));
        }
        flanges.push_back(F);
    }
    return flanges;
}

Vec toVec(const Eigen::Vector3d& v) { return {v.x(), v.y(), v.z()}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// ToolPointEstimator

TEST(ToolPointEstimator, ResidualIsPointMinusToolTip) {
    // Quarter turn about Z: the tcp (1, 0, 0) sits at (0, 1, 0) + position.
    const rm::ToolPointEstimator estimator(Eigen::Vector3d(0, 0, kPi / 2),
                                           Eigen::Vector3d(1, 2, 3));
    const double tcp[3] = {1, 0, 0};
    struct Case {
        double point[3];
        double residual[3];
    };
    // The tool tip is (0, 1, 0) + (1, 2, 3) = (1, 3, 3). Subtracting it from the points gives zero
    // for the first case, (1, 0, 0) for the second and (-1, -3, -3) for the origin, which pins the
    // sign as well as the size.
    const Case cases[] = {
        {{1, 3, 3}, {0, 0, 0}},
        {{2, 3, 3}, {1, 0, 0}},
        {{0, 0, 0}, {-1, -3, -3}},
    };
    for (const Case& c : cases) {
        double residual[3];
        // The functor is called directly with doubles, without Ceres. Its return value tells
        // whether the evaluation succeeded, so a false one ends the test before residual is read.
        ASSERT_TRUE(estimator(tcp, c.point, residual));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(residual[i], c.residual[i], 1e-12) << i;
        }
    }
}

// The residual is point - (R * tcp + position), which is linear in both unknowns. Its derivatives
// are therefore -R and the identity whatever the parameter values, and tcp and point below can be
// arbitrary.
TEST(ToolPointEstimator, AutomaticDerivativesAreMinusRotationAndIdentity) {
    const Eigen::Vector3d aa(0.3, -0.2, 0.9);
    // The estimator takes its rotation as a vector whose direction is the axis and whose length is
    // the angle; this rebuilds the same rotation independently for comparison.
    const Eigen::Matrix3d R = Eigen::AngleAxisd(aa.norm(), aa.normalized()).toRotationMatrix();
    // The sizes are three residuals and two parameter blocks of three values, in the order tcp,
    // point. The cost function takes ownership of the estimator and deletes it.
    ceres::AutoDiffCostFunction<rm::ToolPointEstimator, 3, 3, 3> cost(
        new rm::ToolPointEstimator(aa, Eigen::Vector3d(0.1, 0.2, 0.3)));
    const double tcp[3] = {0.05, -0.02, 0.2};
    const double point[3] = {1, 1, 1};
    const double* parameters[2] = {tcp, point};
    double residual[3];
    double dTcp[9];
    double dPoint[9];
    // Ceres fills one Jacobian per parameter block, in the order of parameters, so swapping these
    // two pointers would swap the expected results.
    double* jacobians[2] = {dTcp, dPoint};
    ASSERT_TRUE(cost.Evaluate(parameters, residual, jacobians));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Jacobians are stored row by row: the derivative of residual r by component c is at 3
            // * r + c, so row 1, column 2 is element 5.
            EXPECT_NEAR(dTcp[3 * r + c], -R(r, c), 1e-12) << r << ", " << c;
            EXPECT_NEAR(dPoint[3 * r + c], r == c ? 1.0 : 0.0, 1e-12) << r << ", " << c;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// calibrateTcp

TEST(CalibrateTcp, RecoversToolAndPointWithinTheNoise) {
    // Metres, with one millimetre of noise on every flange position coordinate.
    const Eigen::Vector3d tcp(0.012, -0.031, 0.145);
    // Point and tool differ in all coordinates and none is zero, so a swapped axis or sign shows
    // up in the errors below.
    const Eigen::Vector3d point(0.45, 0.12, 0.08);
    // With noise, both stay within the size of one flange's noise vector, sqrt(3) * sigma.
    struct Case {
        int count;
        double sigma;
        // Bounds the length of the error vector, not a single coordinate: about 1.73 mm in the
        // noisy cases.
        double tolerance;
    };
    const Case cases[] = {
        {4, 0.0, 1e-9},  // exact data: exact answer
        {10, 0.0, 1e-9},
        {10, 1e-3, std::sqrt(3.0) * 1e-3},
        {50, 1e-3, std::sqrt(3.0) * 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " flanges, sigma " << c.sigma);
        const rm::FlangeTransforms flanges = flangesAboutPoint(c.count, tcp, point, c.sigma, 17);
        // Each flange gives three equations for six unknowns, so four flanges give twelve. Since
        // the flange rotations are known, the problem is linear, and a start at zero is good
        // enough although the true values are far from it.
        const rm::TcpCalibrationResult result =
            rm::calibrateTcp(flanges, Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
        // The cost bound below is four times the expected size: for 10 flanges and sigma 1e-3
        // about 7.5e-6 is expected and 3e-5 is allowed.
        EXPECT_TRUE(result.converged);
        EXPECT_LT((result.tcp - tcp).norm(), c.tolerance) << result.tcp.transpose();
        EXPECT_LT((result.point - point).norm(), c.tolerance) << result.point.transpose();
        // Final cost per parameter block: half the squared residuals, shared by two blocks.
        // With noise it is of the order of count * 3 * sigma^2 / 4.
        EXPECT_LE(result.cost, c.sigma > 0 ? c.count * 3 * c.sigma * c.sigma : 1e-18);
    }
}

// Starting on the exact solution leaves the solver nothing to improve. That must still count as
// converged, and the values may move by rounding only, hence tolerances tighter than for a start
// at zero.
TEST(CalibrateTcp, StartsFromTheGivenValues) {
    const Eigen::Vector3d tcp(0.0, 0.0, 0.2);
    const Eigen::Vector3d point(0.5, 0.0, 0.1);
    const rm::FlangeTransforms flanges = flangesAboutPoint(6, tcp, point, 0.0, 4);
    const rm::TcpCalibrationResult result = rm::calibrateTcp(flanges, tcp, point);
    EXPECT_TRUE(result.converged);
    EXPECT_LT((result.tcp - tcp).norm(), 1e-12);
    EXPECT_LT((result.point - point).norm(), 1e-12);
    // The cost is quadratic in the residuals, so a bound of 1e-12 on lengths corresponds to 1e-24
    // here.
    EXPECT_LT(result.cost, 1e-24);
}

TEST(CalibrateTcp, UsesTheRotationFactorOfTheLinearPart) {
    const Eigen::Vector3d tcp(0.02, 0.01, 0.1);
    const Eigen::Vector3d point(0.3, -0.3, 0.2);
    rm::FlangeTransforms flanges = flangesAboutPoint(8, tcp, point, 0.0, 8);
    for (auto& F : flanges) {
        // The translations were computed with the unscaled rotation. If the scaled matrix were
        // used as it stands, the data would still fit exactly, but with the tcp divided by 2.5,
        // (0.008, 0.004, 0.04); the tcp comparison below is what tells the two apart.
        F.linear() *= 2.5;  // a uniform scale is not a rotation
    }
    const rm::TcpCalibrationResult result =
        rm::calibrateTcp(flanges, Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
    EXPECT_TRUE(result.converged);
    EXPECT_LT((result.tcp - tcp).norm(), 1e-9);
    EXPECT_LT((result.point - point).norm(), 1e-9);
}

TEST(CalibrateTcp, ReadsAReflectingFlangeAsFromMatrixDoes) {
    // Linear parts with a negative determinant: the rotation factor is the one from_matrix
    // takes, so calibrating the flanges and calibrating them after a round trip through
    // from_matrix / to_matrix agree.
    const Eigen::Vector3d tcp(0.02, 0.01, 0.1);
    const Eigen::Vector3d point(0.3, -0.3, 0.2);
    rm::FlangeTransforms reflecting = flangesAboutPoint(8, tcp, point, 0.0, 9);
    rm::FlangeTransforms roundTrip;
    for (auto& F : reflecting) {
        // Negating the third column keeps the columns orthonormal but turns the determinant from 1
        // to -1, so the linear part is no longer a rotation.
        F.linear() = F.linear() * Eigen::Vector3d(1.0, 1.0, -1.0).asDiagonal();
        // A pose holds only a position and three angles, so the rebuilt transform cannot carry the
        // reflection.
        roundTrip.push_back(rm::to_matrix(rm::from_matrix(F)));
    }
    const rm::TcpCalibrationResult a =
        rm::calibrateTcp(reflecting, Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
    const rm::TcpCalibrationResult b =
        rm::calibrateTcp(roundTrip, Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
    // The two results are compared with each other and not with tcp, because the flange positions
    // were built before the axis was flipped and no longer belong to the changed orientations.
    EXPECT_LT((a.tcp - b.tcp).norm(), 1e-9) << a.tcp.transpose() << " / " << b.tcp.transpose();
    EXPECT_LT((a.point - b.point).norm(), 1e-9);
}

TEST(CalibrateTcp, UnusableInputIsNeitherSolvedNorLogged) {
    // Ceres would log a residual that is not finite, or a cost that overflows, and give up.
    const Eigen::Vector3d tcp0(0.1, 0.2, 0.3), point0(0.4, 0.5, 0.6);
    // These flanges are solvable as they are, so a refusal below can come only from the one value
    // a case spoils.
    const rm::FlangeTransforms good =
        flangesAboutPoint(5, Eigen::Vector3d(0, 0, 0.1), Eigen::Vector3d(0.5, 0, 0), 0.0, 2);
    struct Case {
        std::string name;
        // Indices into the 4x4 homogeneous matrix: column 3 holds the translation and the upper
        // left 3x3 block the linear part. With flange -1 the flanges stay good and the fault lies
        // in an initial value.
        int flange, row, col;  // element of flange's matrix to set, or flange -1
        double value;
        Eigen::Vector3d tcp0, point0;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Besides values that are not finite, finite ones beyond 1e100 are refused: the square of
    // 1e200 overflows a double, which ends near 1.8e308.
    const Case cases[] = {
        {"translation not a number", 2, 0, 3, kNaN, tcp0, point0},
        {"rotation infinite", 4, 1, 1, inf, tcp0, point0},
        {"translation beyond 1e100", 0, 2, 3, 1e200, tcp0, point0},
        {"initial tcp not a number", -1, 0, 0, 0, Eigen::Vector3d(kNaN, 0, 0), point0},
        {"initial point beyond 1e100", -1, 0, 0, 0, tcp0, Eigen::Vector3d(0, 0, -1e101)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rm::FlangeTransforms flanges = good;
        if (c.flange >= 0) {
            flanges[c.flange].matrix()(c.row, c.col) = c.value;
        }
        // GoogleTest allows one capture per stream at a time, so both must be collected before the
        // next case starts them again.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const rm::TcpCalibrationResult result = rm::calibrateTcp(flanges, c.tcp0, c.point0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(result.converged);
        EXPECT_EQ(result.cost, 0.0);
        // NaN is unequal even to itself, so the case with a NaN initial tcp needs the second
        // condition. No case puts a NaN in point0, so the point is compared without one.
        EXPECT_TRUE(result.tcp.cwiseEqual(c.tcp0).all() || c.tcp0.hasNaN());
        EXPECT_TRUE(result.point.cwiseEqual(c.point0).all());
    }
    // Large but usable values are solved.
    rm::FlangeTransforms far = good;
    // A shift of 1e90 stays below the limit and its square, 1e180, still fits a double.
    // Neighbouring doubles are about 1e74 apart there, so the tool offset is lost in rounding and
    // only convergence can be checked.
    for (auto& F : far) {
        F.translation() += Eigen::Vector3d(1e90, 0, 0);
    }
    EXPECT_TRUE(rm::calibrateTcp(far, tcp0, point0).converged);
}

// Nothing is solved, so the initial values come back bit for bit and exact comparison is
// justified. The zero cost does not mean a perfect fit; converged is what tells the caller that
// there was no solution.
TEST(CalibrateTcp, NoFlangesGiveTheInitialValuesUnconverged) {
    const rm::TcpCalibrationResult result =
        rm::calibrateTcp({}, Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(4, 5, 6));
    EXPECT_EQ(result.tcp, Eigen::Vector3d(1, 2, 3));
    EXPECT_EQ(result.point, Eigen::Vector3d(4, 5, 6));
    EXPECT_EQ(result.cost, 0.0);
    EXPECT_FALSE(result.converged);
}

// ---------------------------------------------------------------------------------------------
// calibrate_tcp

TEST(CalibrateTcpPoses, AssignsTheThreeTcpValues) {
    const Eigen::Vector3d tcp(-0.01, 0.03, 0.12);
    const rm::FlangeTransforms flanges =
        flangesAboutPoint(8, tcp, Eigen::Vector3d(0.4, 0.4, 0.1), 0.0, 23);
    Poses poses;
    for (const auto& F : flanges) {
        poses.push_back(poseOf(F));
    }
    // The old length must not matter: an empty vector grows to three values, one of seven shrinks,
    // and none of the 9.0 fillers may survive.
    for (std::size_t length : {0u, 3u, 7u}) {
        SCOPED_TRACE(length);
        Vec out(length, 9.0);
        EXPECT_TRUE(rm::calibrate_tcp(poses, out));
        expectVectorNear(out, toVec(tcp), 1e-9);
    }
}

// Unlike calibrateTcp without flanges, which reports an unconverged result, this call succeeds
// with a zero tcp. A caller that needs to know whether there was any data must check the list
// itself.
TEST(CalibrateTcpPoses, EmptyListGivesZeroTcp) {
    Vec out = {9};
    EXPECT_TRUE(rm::calibrate_tcp({}, out));
    EXPECT_EQ(out, Vec({0, 0, 0}));
}

TEST(CalibrateTcpPoses, PoseWithoutSixUsableValuesIsRefused) {
    // One bad pose refuses the whole list; it is not skipped in favour of the good ones. Poses(1,
    // Vec{}) is a list with one empty pose, which is refused, whereas a list without poses is
    // accepted.
    const Poses cases[] = {
        {{0.1, 0, 0.3, kPi, 0, 0}, {0.1, 0, 0.3, kPi, 0}},
        {{0.1, 0, 0.3, kPi, 0, 0, 1}},
        Poses(1, Vec{}),
        {{0.1, 0, 0.3, kPi, 0, 0}, {0.1, kNaN, 0.3, kPi, 0, 0}},
        {{0.1, 0, 1e200, kPi, 0, 0}, {0.1, 0, 0.3, kPi, 0, 0}},
    };
    for (const Poses& poses : cases) {
        Vec out = {9, 9};
        EXPECT_FALSE(rm::calibrate_tcp(poses, out));
        EXPECT_EQ(out, Vec({9, 9}));
    }
}

// ---------------------------------------------------------------------------------------------
// calibrateTCPBasePlane

namespace {

// Flange poses whose tool tips (tcp in the flange frame) lie on the plane z = height, plus
// Gaussian noise of sigma along Z.
Poses flangesOnPlane(int count, const Eigen::Vector3d& tcp, double height, double sigma,
                     unsigned seed) {
    std::mt19937 rng(seed);
    // Spreads the tips over x from 0.2 to 0.8 and y from -0.3 to 0.3; the height stays fixed.
    std::uniform_real_distribution<double> unit(-0.3, 0.3);
    std::normal_distribution<double> noise(0.0, sigma);
    const Eigen::Matrix3d down =
        Eigen::AngleAxisd(kPi, Eigen::Vector3d::UnitX()).toRotationMatrix();
    Poses poses;
    for (int i = 0; i < count; ++i) {
        Transform3d F = Transform3d::Identity();
        // The tilt is essential. If the flanges differed only by a turn about the plane's normal,
        // the tcp would add the same height to each tip, and no height data could reveal it.
        F.linear() = randomRotation(rng, 60.0 * kPi / 180.0) * down;
        Eigen::Vector3d tip(0.5 + unit(rng), unit(rng), height);
        if (sigma > 0.0) {
            tip.z() += noise(rng);
        }
        F.translation() = tip - F.linear() * tcp;
        poses.push_back(poseOf(F));
    }
    return poses;
}

// Plane points carry three values, not the six of a pose. Four points are one more than a plane
// needs, and their normal is the Z axis.
const Poses kPlaneZ0 = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

}  // namespace

TEST(CalibrateTcpBasePlane, RecoversTheTcpAndGrowsTheStatistics) {
    const Eigen::Vector3d tcp(0.015, -0.02, 0.18);
    // The tips lie on z = 0.25, parallel to the fitted plane z = 0.
    const Poses poses = flangesOnPlane(12, tcp, 0.25, 0.0, 31);
    Vec out;
    // The leading -1 stands for a result from an earlier call; it must still be in front
    // afterwards.
    Vec stats = {-1};
    ASSERT_EQ(rm::calibrateTCPBasePlane(out, stats, kPlaneZ0, poses), 0);
    expectVectorNear(out, toVec(tcp), 1e-9);
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[0], -1);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(stats[i], 0.0, 1e-9) << i;
    }
    // The tcp output is replaced, five old values giving way to three, while the statistics grow
    // by three per call, from 4 to 7 here. A caller that reuses the vector finds the latest
    // figures at its end.
    Vec again = {1, 2, 3, 4, 5};
    ASSERT_EQ(rm::calibrateTCPBasePlane(again, stats, kPlaneZ0, poses), 0);
    expectVectorNear(again, toVec(tcp), 1e-9);
    EXPECT_EQ(stats.size(), 7u);
}

TEST(CalibrateTcpBasePlane, NoisyTipsGiveOrderedStatistics) {
    const Eigen::Vector3d tcp(0.0, 0.01, 0.2);
    const Poses poses = flangesOnPlane(40, tcp, 0.1, 5e-4, 37);
    // Plane points away from the origin, on z = 3: only the plane's normal is used.
    const Poses plane = {{2, 0, 3}, {3, 0, 3}, {2, 1, 3}, {3, 2, 3}, {2.5, 0.5, 3}};
    Vec out;
    Vec stats;
    ASSERT_EQ(rm::calibrateTCPBasePlane(out, stats, plane, poses), 0);
    ASSERT_EQ(stats.size(), 3u);
    // The order in which the three statistics are appended; callers depend on it because the
    // values carry no labels.
    const double mean = stats[0], rms = stats[1], largest = stats[2];
    EXPECT_GT(mean, 0.0);
    // For magnitudes the mean never exceeds the root mean square, nor that the largest. Errors of
    // 1 and 3 give 2, about 2.24 and 3.
    EXPECT_LE(mean, rms);
    EXPECT_LE(rms, largest);
    EXPECT_LT(rms, 1.5 * 5e-4);
    // Tip heights show the TCP's tool-axis component only through 1 - cos(tilt), so the fit is
    // looser than the noise along that axis.
    expectVectorNear(out, toVec(tcp), 2e-3);
}

TEST(CalibrateTcpBasePlane, FailureCodesLeaveOutputsUntouched) {
    const Poses good = flangesOnPlane(5, Eigen::Vector3d(0, 0, 0.1), 0.0, 0.0, 41);
    // In the three spoiled lists the bad pose is never the first, so checking only the front of
    // the list would not pass.
    Poses fivePoses = good;
    fivePoses[2].pop_back();
    Poses sevenPoses = good;
    sevenPoses[4].push_back(0.0);
    Poses nanPose = good;
    nanPose[1][4] = kNaN;
    struct Case {
        std::string name;
        Poses plane;
        Poses poses;
        int code;
    };
    // The order of the checks is part of the contract: with both lists too short the code is -1,
    // so the plane points are judged before the poses. A plane point that is not a number has the
    // right size, passes those checks and gets its own code, -4.
    const Case cases[] = {
        {"two plane points", {{0, 0, 0}, {1, 0, 0}}, good, -1},
        {"no plane points", {}, good, -1},
        {"plane point without z", {{0, 0, 0}, {1, 0}, {0, 1, 0}}, good, -1},
        {"three poses", kPlaneZ0, {good[0], good[1], good[2]}, -2},
        {"two plane points and three poses", {{0, 0, 0}, {1, 0, 0}}, {good[0]}, -1},
        {"pose of five values", kPlaneZ0, fivePoses, -3},
        {"pose of seven values", kPlaneZ0, sevenPoses, -3},
        {"pose value not a number", kPlaneZ0, nanPose, -3},
        {"plane point not a number", {{0, 0, 0}, {1, 0, 0}, {0, kNaN, 0}}, good, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec out = {7};
        Vec stats = {8, 8};
        EXPECT_EQ(rm::calibrateTCPBasePlane(out, stats, c.plane, c.poses), c.code);
        EXPECT_EQ(out, Vec({7}));
        EXPECT_EQ(stats, Vec({8, 8}));
    }
}

// ---------------------------------------------------------------------------------------------
// calibrate_feature

TEST(CalibrateFeature, TypeZeroExamples) {
    struct Case {
        Poses points;
        Vec expected;
    };
    // The first pose gives the origin, the second the direction of X and the third the side of Y;
    // their angles are ignored, as the 1s and 2s in the second case show. In the last case X
    // points along the base's +Y and the third point lies towards -X, which is a quarter turn
    // about Z.
    const Case cases[] = {
        {{{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}, {0, 0, 0, 0, 0, 0}},
        {{{1, 2, 3, 0, 0, 0}, {2, 2, 3, 1, 1, 1}, {1, 3, 3, 2, 2, 2}}, {1, 2, 3, 0, 0, 0}},
        // The third point only needs to be on the +Y side.
        {{{1, 2, 3, 0, 0, 0}, {5, 2, 3, 0, 0, 0}, {-4, 2.1, 3, 0, 0, 0}}, {1, 2, 3, 0, 0, 0}},
        // On the -Y side of the base the frame is turned over about X.
        {{{1, 2, 3, 0, 0, 0}, {5, 2, 3, 0, 0, 0}, {-4, 0.1, 3, 0, 0, 0}}, {1, 2, 3, kPi, 0, 0}},
        {{{0, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, {-1, 1, 0, 0, 0, 0}}, {0, 0, 0, 0, 0, kPi / 2}},
    };
    for (const Case& c : cases) {
        Vec out = {9};
        ASSERT_TRUE(rm::calibrate_feature(c.points, 0, out));
        expectPoseNear(out, c.expected, 1e-12);
    }
}

TEST(CalibrateFeature, EveryTypeIsARightHandedFrameOnItsAxes) {
    // Per type: the axis that points to the second point and the axis on whose positive side the
    // third point lies (the remaining axis is normal to the three points).
    struct Case {
        int type;
        int towardsSecond;
        int towardsThird;
    };
    // For type 2 the Z axis points to the second point and X to the side of the third, which
    // leaves Y as the normal.
    const Case cases[] = {{0, 0, 1}, {1, 0, 2}, {2, 2, 0}, {3, 1, 0}, {4, 1, 2}, {5, 2, 1}};
    std::mt19937 rng(43);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        const Poses points = {{unit(rng), unit(rng), unit(rng), 0, 0, 0},
                              {unit(rng), unit(rng), unit(rng), 0, 0, 0},
                              {unit(rng), unit(rng), unit(rng), 0, 0, 0}};
        const Eigen::Vector3d p0(points[0][0], points[0][1], points[0][2]);
        const Eigen::Vector3d p1(points[1][0], points[1][1], points[1][2]);
        const Eigen::Vector3d p2(points[2][0], points[2][1], points[2][2]);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << ", trial " << trial);
            Vec out;
            ASSERT_TRUE(rm::calibrate_feature(points, c.type, out));
            const Transform3d F = rm::to_matrix(out);
            EXPECT_NEAR(F.linear().determinant(), 1.0, 1e-12);
            // The origin is the first position itself, not a computed one, hence a tolerance near
            // rounding.
            EXPECT_LT((F.translation() - p0).norm(), 1e-15);
            // Seen from the frame, the second point must lie on one axis at its true distance,
            // which checks direction and scale together.
            const Eigen::Vector3d second = F.inverse() * p1;
            const Eigen::Vector3d third = F.inverse() * p2;
            // The axis numbers 0, 1 and 2 add up to 3, so subtracting the two known ones leaves
            // the third: 3 - 2 - 0 = 1 for type 2.
            const int normal = 3 - c.towardsSecond - c.towardsThird;
            EXPECT_NEAR(second(c.towardsSecond), (p1 - p0).norm(), 1e-12);
            EXPECT_NEAR(second(c.towardsThird), 0.0, 1e-12);
            EXPECT_NEAR(second(normal), 0.0, 1e-12);
            // Only the sign is fixed, since the third point need not lie on its axis. Its
            // component along the first axis is free and goes unchecked.
            EXPECT_GT(third(c.towardsThird), 0.0);
            EXPECT_NEAR(third(normal), 0.0, 1e-12);
        }
    }
}

TEST(CalibrateFeature, FailuresLeaveTheOutputUntouched) {
    const Vec a = {0, 0, 0, 0, 0, 0};
    const Vec b = {1, 0, 0, 0, 0, 0};
    const Vec c = {0, 1, 0, 0, 0, 0};
    struct Case {
        std::string name;
        Poses points;
        int type;
    };
    // Coincident first points leave the first axis without a direction, and a third point on the
    // line through the others leaves the side open. Exactly three poses are required, so a fourth
    // is refused and not ignored, and types run from 0 to 5.
    const Case cases[] = {
        {"two coincident positions", {a, a, c}, 0},
        {"third at the origin point", {a, b, a}, 0},
        {"collinear", {a, b, {3, 0, 0, 0, 0, 0}}, 0},
        {"two poses", {a, b}, 0},
        {"four poses", {a, b, c, c}, 0},
        {"pose of five values", {a, b, {0, 1, 0, 0, 0}}, 0},
        {"type -1", {a, b, c}, -1},
        {"type 6", {a, b, c}, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vec out = {7, 7};
        EXPECT_FALSE(rm::calibrate_feature(k.points, k.type, out));
        EXPECT_EQ(out, Vec({7, 7}));
    }
}
