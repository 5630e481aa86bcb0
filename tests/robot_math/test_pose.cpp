// Pose representation, conversions and compositions of lumo::robot_math.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "expect_near.h"
#include "robot_math/pose_internal.h"
#include "robot_math/robot_math.h"

namespace rm = lumo::robot_math;
using namespace robot_math_test;

namespace {

using Transform3d = Eigen::Transform<double, 3, 2, 0>;

// For the cases with known answers. Round trips through angles use a wider bound of their own, as
// extracting angles magnifies rounding.
constexpr double kTol = 1e-12;

// The bounds carry no tolerance, and a NaN angle fails them because comparisons with NaN are
// false. The size assertion leaves this helper only; the calling test goes on.
void expectAnglesInRange(const Pose& p) {
    ASSERT_EQ(p.size(), 6u);
    EXPECT_LE(std::abs(p[3]), kPi);
    EXPECT_LE(std::abs(p[4]), kPi / 2);
    EXPECT_LE(std::abs(p[5]), kPi);
}

// Independent reference for R = Rz(rz) * Ry(ry) * Rx(rx).
Eigen::Matrix3d referenceRotation(double rx, double ry, double rz) {
    // Eigen combines the axis rotations as quaternions and converts to a matrix at the end, so an
    // error in the library's own matrix formula is not repeated here. Rx stands rightmost and acts
    // first on a vector.
    return (Eigen::AngleAxisd(rz, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(ry, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(rx, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// Built on the reference above and not on rm::to_matrix, so the checks that use it are independent
// of the conversion under test.
Eigen::Matrix3d rotationOf(const Pose& p) { return referenceRotation(p[3], p[4], p[5]); }

// Random poses with unrestricted angles (angle_span) or with angles inside the returned ranges.
class PoseSource {
public:
    // Each test creates its own source with its own seed, so its poses do not depend on which
    // other tests run or in what order.
    explicit PoseSource(unsigned seed) : gen_(seed) {}

    // The default span of 10 rad is more than one and a half turns either way, and it applies to
    // pitch too. Results therefore have to be brought back into range, and the returned angles
    // generally differ from those put in.
    Pose anyAngles(double angle_span = 10.0) {
        std::uniform_real_distribution<double> pos(-2.0, 2.0);
        std::uniform_real_distribution<double> ang(-angle_span, angle_span);
        return {pos(gen_), pos(gen_), pos(gen_), ang(gen_), ang(gen_), ang(gen_)};
    }

    // Keeps clear of the range ends and of the pitch singularity, where the angles are not
    // unique.
    Pose normalised() {
        std::uniform_real_distribution<double> pos(-2.0, 2.0);
        // 3.1 stays below pi and 1.5 below pi/2, about 1.5708. Within these limits a rotation has
        // one set of angles, so tests may compare a round trip value by value. The roll
        // distribution also serves for yaw.
        std::uniform_real_distribution<double> roll(-3.1, 3.1);
        std::uniform_real_distribution<double> pitch(-1.5, 1.5);
        return {pos(gen_), pos(gen_), pos(gen_), roll(gen_), pitch(gen_), roll(gen_)};
    }

    // Draws a whole pose and drops the position, so each call advances the generator by as much as
    // anyAngles does.
    Eigen::Matrix3d rotation() {
        const Pose p = anyAngles();
        return rotationOf(p);
    }

private:
    // Shared by the drawing methods: adding or removing a draw in a test changes every later pose
    // of that source.
    std::mt19937 gen_;
};

std::vector<double> zeros(std::size_t n) { return std::vector<double>(n, 0.0); }

// Has the right length and no zero values, so six zeros in the result must come from the other
// argument being rejected.
Pose validPose() { return {0.1, -0.2, 0.3, 0.4, -0.5, 0.6}; }

}  // namespace

// --------------------------------------------------------------------------------------------
// Wrong sizes
// --------------------------------------------------------------------------------------------

TEST(PoseFunctions, ReturnSixZerosForWrongLength) {
    using PoseFn = std::function<Pose(const Pose&)>;
    // The lambdas fix one argument to a valid pose, so each parameter of the two-argument
    // functions is tested alone with the wrong length.
    const struct {
        const char* name;
        PoseFn fn;
    } functions[] = {
        {"pose_trans(bad, good)", [](const Pose& p) { return rm::pose_trans(p, validPose()); }},
        {"pose_trans(good, bad)", [](const Pose& p) { return rm::pose_trans(validPose(), p); }},
        {"pose_inverse", [](const Pose& p) { return rm::pose_inverse(p); }},
        {"pose_sub(bad, good)", [](const Pose& p) { return rm::pose_sub(p, validPose()); }},
        {"pose_sub(good, bad)", [](const Pose& p) { return rm::pose_sub(validPose(), p); }},
        {"pose_add(bad, good)", [](const Pose& p) { return rm::pose_add(p, validPose()); }},
        {"pose_add(good, bad)", [](const Pose& p) { return rm::pose_add(validPose(), p); }},
    };
    for (const auto& f : functions) {
        for (std::size_t n : {0, 1, 3, 5, 7, 16}) {
            SCOPED_TRACE(std::string(f.name) + " with " + std::to_string(n) + " values");
            // The 0.7 fill differs from zero, so input copied through would not pass for the zero
            // result.
            EXPECT_EQ(f.fn(Pose(n, 0.7)), zeros(6));
        }
    }
}

TEST(HomMatrixToPose, ReturnsSixZerosForWrongLength) {
    // Includes the sizes of a pose, a 3x3 matrix and a 3x4 matrix, plus the direct neighbours of
    // the valid 16.
    for (std::size_t n : {0, 6, 9, 12, 15, 17}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rm::homMatrixToPose(std::vector<double>(n, 1.0)), zeros(6));
    }
}

TEST(RpyToQuaternion, ReturnsFourZerosForWrongLength) {
    // 4 and 6 are the lengths of a quaternion and of a whole pose, the likeliest things to be
    // passed in place of three angles.
    for (std::size_t n : {0, 2, 4, 6}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rm::rpy_to_quaternion(std::vector<double>(n, 0.3)), zeros(4));
    }
}

TEST(QuaternionToRpy, ReturnsThreeZerosForWrongLength) {
    for (std::size_t n : {0, 3, 5, 6}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rm::quaternion_to_rpy(std::vector<double>(n, 0.5)), zeros(3));
    }
}

// The matrix functions answer a wrong length with the identity instead of zeros. The two agree, as
// the identity is the transform of the pose of six zeros. The tolerance of 0.0 demands exact ones
// and zeros.
TEST(ToMatrix, GivesIdentityForWrongLength) {
    for (std::size_t n : {0, 3, 5, 7}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(rm::to_matrix(Pose(n, 0.9)).matrix().isIdentity(0.0));
        const std::vector<double> hom = rm::poseToHomMatrix(Pose(n, 0.9));
        const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_EQ(hom, identity);
    }
}

// Every entry point, every length from 0 to 20: no exception and no output on either stream.
TEST(PoseFunctions, NeitherThrowNorLogForAnyLength) {
    // The range covers the valid lengths 3, 4, 6 and 16 together with the invalid ones around
    // them.
    for (std::size_t n = 0; n <= 20; ++n) {
        SCOPED_TRACE(n);
        const std::vector<double> v(n, 0.25);
        std::vector<double> out;
        // GoogleTest allows one active capture per stream, so each pass must fetch both texts
        // below before the next one starts. EXPECT_NO_THROW catches an exception, so that point is
        // reached even when a call throws.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW({
            rm::to_matrix(v);
            rm::poseToHomMatrix(v);
            rm::homMatrixToPose(v);
            rm::pose_trans(v, v);
            rm::pose_inverse(v);
            rm::pose_sub(v, v);
            rm::pose_add(v, v);
            rm::rpy_to_quaternion(v);
            rm::quaternion_to_rpy(v);
            rm::from_matrix(rm::to_matrix(v));
        });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// --------------------------------------------------------------------------------------------
// Composition, angle ranges and the pitch singularity
// --------------------------------------------------------------------------------------------

TEST(PoseTrans, ComposesAndBringsAnglesIntoRange) {
    // Angles come back reduced by full turns: 3pi/2 - 2pi = -pi/2 and -5pi/4 + 2pi = 3pi/4. A
    // pitch above pi/2 becomes pi minus itself, with pi added to roll and yaw, which is the same
    // rotation. In the last case the roll of pi flips y and z of the second translation: 2 - 0.25
    // = 1.75 and 3 - 1 = 2.
    const struct {
        const char* name;
        Pose a, b, expected;
    } cases[] = {
        {"translation rotated by the first pose",
         {0, 0, 0, 0, 0, kPi / 2},
         {1, 0, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, kPi / 2}},
        {"yaw of 3pi/2 comes back as -pi/2",
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 3 * kPi / 2},
         {0, 0, 0, 0, 0, -kPi / 2}},
        {"roll of -5pi/4 comes back as 3pi/4",
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, -5 * kPi / 4, 0, 0},
         {0, 0, 0, 3 * kPi / 4, 0, 0}},
        {"pitch beyond pi/2 flips roll and yaw",
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, kPi / 2 + 0.25, 0},
         {0, 0, 0, kPi, kPi / 2 - 0.25, kPi}},
        {"translations add in the first frame",
         {1, 2, 3, kPi, 0, 0},
         {0.5, 0.25, 1, 0, 0, 0},
         {1.5, 1.75, 2, kPi, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pose r = rm::pose_trans(c.a, c.b);
        expectAnglesInRange(r);
        expectPoseNear(r, c.expected, kTol);
    }
}

TEST(PoseTrans, MatchesMatrixProductOnRandomPoses) {
    PoseSource src(11);
    for (int i = 0; i < 200; ++i) {
        const Pose a = src.anyAngles();
        const Pose b = src.anyAngles();
        const Pose r = rm::pose_trans(a, b);
        expectAnglesInRange(r);
        // The second translation is expressed in the first pose's frame, so it is rotated by a
        // before a's position is added.
        const Eigen::Vector3d t =
            rotationOf(a) * Eigen::Vector3d(b[0], b[1], b[2]) + Eigen::Vector3d(a[0], a[1], a[2]);
        expectVectorNear({r[0], r[1], r[2]}, {t.x(), t.y(), t.z()}, 1e-12);
        // Compares rotations and not angles, since different angle triples can describe the same
        // rotation.
        EXPECT_TRUE(rotationOf(r).isApprox(rotationOf(a) * rotationOf(b), 1e-12));
    }
}

TEST(PoseTrans, PitchSingularityPutsRollIntoYaw) {
    // At pitch +pi/2 the rotation depends on rz - rx alone, here 0.2 - 0.3 = -0.1, and at -pi/2 on
    // rz + rx = 0.5. Roll is set to 0 and yaw takes the rest. The cases at 0.5e-12 and 2e-12 below
    // pi/2 enclose the switch between the branches. An empty expected value means that the input
    // itself should come back.
    const struct {
        const char* name;
        Pose in, expected;
    } cases[] = {
        {"pitch +pi/2: yaw carries rz - rx",
         {0, 0, 0, 0.3, kPi / 2, 0.2},
         {0, 0, 0, 0, kPi / 2, -0.1}},
        {"pitch -pi/2: yaw carries rz + rx",
         {0, 0, 0, 0.3, -kPi / 2, 0.2},
         {0, 0, 0, 0, -kPi / 2, 0.5}},
        {"pitch 2e-12 below pi/2 is still regular", {0, 0, 0, 0.3, kPi / 2 - 2e-12, 0.2}, {}},
        {"pitch 0.5e-12 below pi/2 is singular",
         {0, 0, 0, 0.3, kPi / 2 - 0.5e-12, 0.2},
         {0, 0, 0, 0, kPi / 2 - 0.5e-12, -0.1}},
        {"pitch 1e-6 below pi/2 keeps roll", {0, 0, 0, 0.3, kPi / 2 - 1e-6, 0.2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Composing with the zero pose leaves the rotation as it is, so this exercises just the
        // conversion to a matrix and back to angles.
        const Pose r = rm::pose_trans(zeros(6), c.in);
        if (c.expected.empty()) {
            // Near the singularity roll and yaw are ill-conditioned; only the branch matters.
            expectVectorNear(r, c.in, 1e-3);
            // The singular branch returns a roll of 0, so a nonzero roll shows that the regular
            // branch ran. At 2e-12 from pi/2 the matrix entries that carry roll are about that
            // small, and rounding near 1e-16 leaves them few valid digits.
            EXPECT_NE(r[3], 0.0);
        } else {
            expectVectorNear(r, c.expected, kTol);
        }
    }
}

// The rule for the singularity must hold on the quaternion path as well: rz - rx = 0.2 - 0.3 =
// -0.1 goes into yaw.
TEST(QuaternionToRpy, PitchSingularityPutsRollIntoYaw) {
    const std::vector<double> q = rm::rpy_to_quaternion({0.3, kPi / 2, 0.2});
    expectVectorNear(rm::quaternion_to_rpy(q), {0, kPi / 2, -0.1}, kTol);
}

TEST(PoseInverse, ComposesToZeroOnRandomPoses) {
    PoseSource src(12);
    for (int i = 0; i < 200; ++i) {
        const Pose p = src.anyAngles();
        const Pose inv = rm::pose_inverse(p);
        expectAnglesInRange(inv);
        // Both orders are checked, as composition does not commute. Comparing angles directly
        // works here because the result is near zero, far from the jump between -pi and pi.
        expectVectorNear(rm::pose_trans(p, inv), zeros(6), 1e-12);
        expectVectorNear(rm::pose_trans(inv, p), zeros(6), 1e-12);
    }
}

// --------------------------------------------------------------------------------------------
// Difference and sum
// --------------------------------------------------------------------------------------------

TEST(PoseSub, GivesComponentwisePositionAndRelativeRotation) {
    // Positions are subtracted component by component, and the rotation is that of a times the
    // inverse of that of b. In the last case the x difference stays (1, 0, 0) despite the yaws,
    // and the yaw is pi/2 - pi/4 = pi/4.
    const struct {
        const char* name;
        Pose a, b, expected;
    } cases[] = {
        {"negates a pure translation",
         zeros(6),
         {0.1, -0.2, 0.3, 0, 0, 0},
         {-0.1, 0.2, -0.3, 0, 0, 0}},
        {"equal angles leave only the position difference",
         {1, 2, 3, 0.4, -0.5, 0.6},
         {0.5, 0.5, 0.5, 0.4, -0.5, 0.6},
         {0.5, 1.5, 2.5, 0, 0, 0}},
        {"position is not rotated into either frame",
         {1, 0, 0, 0, 0, kPi / 2},
         {0, 0, 0, 0, 0, kPi / 4},
         {1, 0, 0, 0, 0, kPi / 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectVectorNear(rm::pose_sub(c.a, c.b), c.expected, kTol);
    }
}

TEST(PoseSubAdd, RoundTripOnRandomPoses) {
    PoseSource src(13);
    for (int i = 0; i < 200; ++i) {
        // a must have angles within the returned ranges because it is compared value by value
        // after the round trip. b contributes through its rotation and position alone, so its
        // angles may be anything.
        const Pose a = src.normalised();
        const Pose b = src.anyAngles();
        const Pose d = rm::pose_sub(a, b);
        expectAnglesInRange(d);
        EXPECT_TRUE(rotationOf(d).isApprox(rotationOf(a) * rotationOf(b).transpose(), 1e-12));
        // Works in this argument order: d holds Ra * Rb^T, and pose_add multiplies the second
        // rotation on the right, giving Ra * Rb^T * Rb = Ra. With b first the product would in
        // general be a different rotation.
        expectVectorNear(rm::pose_add(d, b), a, 1e-9);
        const Pose s = rm::pose_add(a, b);
        expectAnglesInRange(s);
        EXPECT_TRUE(rotationOf(s).isApprox(rotationOf(a) * rotationOf(b), 1e-12));
        // Each position component is one plain addition, so next to no error is allowed.
        expectVectorNear({s[0], s[1], s[2]}, {a[0] + b[0], a[1] + b[1], a[2] + b[2]}, 1e-15);
    }
}

// --------------------------------------------------------------------------------------------
// Matrix conversions
// --------------------------------------------------------------------------------------------

TEST(PoseToHomMatrix, IsRowMajorWithFixedBottomRow) {
    const Pose p = {1, 2, 3, 0, 0, kPi / 2};
    // Row by row the translation sits at indices 3, 7 and 11. The quarter turn is not symmetric,
    // so a column-major result would swap the -1 at index 1 with the 1 at index 4 and fail.
    const std::vector<double> expected = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    expectVectorNear(rm::poseToHomMatrix(p), expected, kTol);
}

TEST(HomMatrix, RoundTripOnRandomPoses) {
    PoseSource src(14);
    for (int i = 0; i < 200; ++i) {
        const Pose p = src.normalised();
        // 1e-9 leaves room for the loss of digits at pitches near 1.5, where cos(pitch) is only
        // about 0.07.
        expectVectorNear(rm::homMatrixToPose(rm::poseToHomMatrix(p)), p, 1e-9);
        // Out-of-range angles come back normalised, describing the same rotation.
        const Pose wide = src.anyAngles();
        const Pose back = rm::homMatrixToPose(rm::poseToHomMatrix(wide));
        expectAnglesInRange(back);
        EXPECT_TRUE(rotationOf(back).isApprox(rotationOf(wide), 1e-12));
    }
}

TEST(HomMatrixToPose, RemovesScaleAndShear) {
    const Eigen::Matrix3d r = referenceRotation(0.3, -0.7, 2.1);
    Eigen::Matrix3d shear;  // symmetric positive definite: its polar rotation is the identity
    shear << 1.0, 0.3, 0.1, 0.3, 1.2, 0.0, 0.1, 0.0, 0.8;
    // The distortions multiply the rotation from the right and are symmetric with positive
    // eigenvalues, so the polar rotation of the product is exactly r. The field type Matrix3d
    // matters as well: it evaluates each product at once, where a stored Eigen expression could
    // refer to temporaries that are gone.
    const struct {
        const char* name;
        Eigen::Matrix3d linear;
        Pose expected;
    } cases[] = {
        {"uniform scale 2", 2.0 * Eigen::Matrix3d::Identity(), {1, 2, 3, 0, 0, 0}},
        {"uniform scale of a rotation", 0.001 * r, {1, 2, 3, 0.3, -0.7, 2.1}},
        {"anisotropic scale",
         r * Eigen::Vector3d(0.5, 2.0, 3.0).asDiagonal(),
         {1, 2, 3, 0.3, -0.7, 2.1}},
        {"shear", r * shear, {1, 2, 3, 0.3, -0.7, 2.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> hom(16);
        for (int i = 0; i < 3; ++i) {
            // Copies into row-major order, element (i, j) to index 4 * i + j, which leaves indices
            // 3, 7 and 11 for the translation.
            for (int j = 0; j < 3; ++j) hom[4 * i + j] = c.linear(i, j);
        }
        hom[3] = 1;
        hom[7] = 2;
        hom[11] = 3;
        // The bottom row is not read.
        hom[12] = 5;
        hom[13] = -4;
        hom[14] = 7;
        hom[15] = 0;
        expectVectorNear(rm::homMatrixToPose(hom), c.expected, 1e-12);
    }
}

TEST(FromMatrix, FastPathAgreesWithFullDecompositionOnRotations) {
    PoseSource src(15);
    // A separate generator for the drift, so its draws do not alter the sequence of rotations.
    std::mt19937 gen(16);
    // Small enough that the factor may be either the input unchanged or its decomposition: both
    // must lie within 1e-12 of the SVD result.
    std::uniform_real_distribution<double> tiny(-2e-14, 2e-14);
    for (int i = 0; i < 1000; ++i) {
        const Eigen::Matrix3d r = src.rotation();
        EXPECT_TRUE(rm::detail::rotationFactor(r).isApprox(r, 0.0));  // taken as it is
        // Taking the matrix unchanged is justified only if the full decomposition would give
        // practically the same answer.
        EXPECT_LE((rm::detail::rotationFactor(r) - rm::detail::rotationFactorSvd(r))
                      .cwiseAbs()
                      .maxCoeff(),
                  1e-12);
        // Rounding-level drift of the kind that chains of compositions leave behind.
        Eigen::Matrix3d drift;
        for (int k = 0; k < 9; ++k) drift(k / 3, k % 3) = tiny(gen);
        const Eigen::Matrix3d nearly = r + drift;
        EXPECT_LE((rm::detail::rotationFactor(nearly) - rm::detail::rotationFactorSvd(nearly))
                      .cwiseAbs()
                      .maxCoeff(),
                  1e-12);
    }
}

TEST(FromMatrix, NonOrthonormalInputIsDecomposed) {
    PoseSource src(17);
    // Even a scale off by 1e-9 must go through the decomposition. The non-uniform factors are
    // symmetric and positive definite, so multiplying them from the right leaves the polar
    // rotation r unchanged.
    const struct {
        const char* name;
        Eigen::Matrix3d factor;
    } distortions[] = {
        {"scale just above rounding", (1.0 + 1e-9) * Eigen::Matrix3d::Identity()},
        {"scale 3", 3.0 * Eigen::Matrix3d::Identity()},
        {"anisotropic scale", Eigen::Vector3d(1.0, 1.5, 0.2).asDiagonal()},
        {"shear", (Eigen::Matrix3d() << 1.0, 0.2, 0.0, 0.2, 1.0, 0.1, 0.0, 0.1, 1.0).finished()},
    };
    for (const auto& d : distortions) {
        SCOPED_TRACE(d.name);
        for (int i = 0; i < 50; ++i) {
            const Eigen::Matrix3d r = src.rotation();
            const Eigen::Matrix3d factor = rm::detail::rotationFactor(r * d.factor);
            // Zero tolerance asks for the very result of the SVD, which shows that the input was
            // not passed through. The next check then confirms that this result is the right
            // rotation.
            EXPECT_TRUE(factor.isApprox(rm::detail::rotationFactorSvd(r * d.factor), 0.0));
            EXPECT_TRUE(factor.isApprox(r, 1e-12));
            Transform3d t = Transform3d::Identity();
            t.linear() = r * d.factor;
            // Repeats the check through the public entry point, where the angles are read from the
            // corrected factor and not from the distorted linear part.
            EXPECT_TRUE(rotationOf(rm::from_matrix(t)).isApprox(r, 1e-12));
        }
    }
}

TEST(FromMatrix, ReflectionIsNotTakenAsItIs) {
    // An orthonormal matrix with determinant -1 has no pose; the factor must still be a rotation.
    const Eigen::Matrix3d reflection =
        referenceRotation(0.2, 0.4, -1.0) * Eigen::Vector3d(1, 1, -1).asDiagonal();
    const Eigen::Matrix3d factor = rm::detail::rotationFactor(reflection);
    // Determinant +1 here and orthonormal columns in the next check together make the factor a
    // rotation. The three singular values are equal, so no particular direction is expected to be
    // flipped.
    EXPECT_NEAR(factor.determinant(), 1.0, 1e-12);
    EXPECT_TRUE((factor.transpose() * factor).isIdentity(1e-12));
    // Shows that the shortcut looks at the determinant too; a test for orthonormality alone would
    // let the reflection through.
    EXPECT_TRUE(factor.isApprox(rm::detail::rotationFactorSvd(reflection), 0.0));
}

TEST(FromMatrix, ReflectionFlipsTheLargestSingularDirection) {
    // diag(3, 2, -1): U * V^T has determinant -1 and the sign correction goes on the direction
    // of the largest singular value, x. The result diag(-1, 1, -1) is a half turn about y, not
    // the nearest rotation (the identity).
    const Eigen::Matrix3d factor =
        rm::detail::rotationFactorSvd(Eigen::Vector3d(3.0, 2.0, -1.0).asDiagonal());
    EXPECT_TRUE(
        factor.isApprox(Eigen::Vector3d(-1.0, 1.0, -1.0).asDiagonal().toDenseMatrix(), 1e-15));
    // The same linear part in a homogeneous matrix. A half turn about y would need a pitch of pi,
    // outside the returned range, so it appears as roll pi and yaw pi: diag(-1, -1, 1) * diag(1,
    // -1, -1) = diag(-1, 1, -1).
    const std::vector<double> hom = {3, 0, 0, 1, 0, 2, 0, 2, 0, 0, -1, 3, 0, 0, 0, 1};
    expectPoseNear(rm::homMatrixToPose(hom), {1, 2, 3, kPi, 0, kPi}, kTol);
}

TEST(FromMatrix, NonFiniteLinearPartGivesNaNAnglesAndKeepsPosition) {
    for (double bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        Transform3d t = Transform3d::Identity();
        // One bad entry off the diagonal is enough to make the three angles NaN, so a caller can
        // detect the failure from any of them.
        t.linear()(1, 2) = bad;
        t.translation() << 1, 2, 3;
        const Pose p = rm::from_matrix(t);
        ASSERT_EQ(p.size(), 6u);
        // Tolerance 0.0: the translation is passed on exactly and does not take part in the
        // decomposition.
        expectVectorNear({p[0], p[1], p[2]}, {1, 2, 3}, 0.0);
        EXPECT_TRUE(std::isnan(p[3]) && std::isnan(p[4]) && std::isnan(p[5]));
    }
}

TEST(EulerToRotation, MatchesReferenceRotation) {
    PoseSource src(18);
    for (int i = 0; i < 100; ++i) {
        const Pose p = src.anyAngles();
        // The raw array interface takes the angles as rx, ry, rz, in the order they have in a
        // pose.
        const double angles[3] = {p[3], p[4], p[5]};
        double r[3][3];
        rm::eulerToRotation(angles, r);
        const Eigen::Matrix3d expected = rotationOf(p);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Indexing by row and then column matters, because a transposed result would be
                // the inverse rotation.
                EXPECT_NEAR(r[row][col], expected(row, col), 1e-14);
            }
        }
        EXPECT_TRUE(rm::to_matrix(p).linear().isApprox(expected, 1e-14));
    }
}

// --------------------------------------------------------------------------------------------
// Quaternions
// --------------------------------------------------------------------------------------------

TEST(RpyToQuaternion, GivesUnitQuaternionScalarFirst) {
    // Each component is built from half angles: a yaw of pi gives cos(pi/2) = 0 for w and
    // sin(pi/2) = 1 for z, and a roll of pi/2 gives cos(pi/4) = sqrt(0.5) for w and x.
    const struct {
        std::vector<double> rpy, expected;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0, 0}},
        {{0, 0, kPi}, {0, 0, 0, 1}},
        {{kPi / 2, 0, 0}, {std::sqrt(0.5), std::sqrt(0.5), 0, 0}},
        {{0, -kPi / 2, 0}, {std::sqrt(0.5), 0, -std::sqrt(0.5), 0}},
    };
    for (const auto& c : cases) {
        expectVectorNear(rm::rpy_to_quaternion(c.rpy), c.expected, kTol);
    }
}

TEST(QuaternionRpy, RoundTripOnRandomAngles) {
    PoseSource src(19);
    for (int i = 0; i < 200; ++i) {
        const Pose p = src.normalised();
        const std::vector<double> q = rm::rpy_to_quaternion({p[3], p[4], p[5]});
        EXPECT_NEAR(rm::NORM(q[0], q[1], q[2], q[3]), 1.0, 1e-15);
        const Eigen::Quaterniond ref(rotationOf(p));
        // Eigen stores coefficients as x, y, z, w, so the scalar-first q is reordered before the
        // dot product. The absolute value is needed because q and -q are the same rotation and the
        // reference may have either sign.
        EXPECT_NEAR(std::abs(ref.coeffs().dot(Eigen::Vector4d(q[1], q[2], q[3], q[0]))), 1.0,
                    1e-12);
        expectVectorNear(rm::quaternion_to_rpy(q), {p[3], p[4], p[5]}, 1e-9);
    }
}

// Roll is atan2(2(wx + yz), 1 - 2(x^2 + y^2)), which assumes a unit quaternion. For {2, 1, 0, 0}
// this is atan2(4, 1 - 2) = atan2(4, -1), while normalising first would give atan2(4, 3).
TEST(QuaternionToRpy, UsesQuaternionAsGiven) {
    expectVectorNear(rm::quaternion_to_rpy({1, 0, 0, 0}), {0, 0, 0}, 0.0);
    // A non-unit quaternion is not normalised first: {2, 1, 0, 0} is not read as a unit one.
    expectVectorNear(rm::quaternion_to_rpy({2, 1, 0, 0}), {std::atan2(4.0, -1.0), 0, 0}, kTol);
}

TEST(MatrixToQuaternion, LargestComponentIsPositiveAndFixesTheOtherSigns) {
    // One quaternion per row of the sign table, each in both signs; the result is the one
    // whose largest component is positive.
    const std::vector<Eigen::Vector4d> wxyz = {
        {0.9, -0.3, 0.2, -0.1}, {-0.9, 0.3, -0.2, 0.1},   // w largest
        {-0.2, 0.9, 0.3, -0.1}, {0.2, -0.9, -0.3, 0.1},   // x largest
        {0.1, -0.3, 0.9, 0.2},  {-0.1, 0.3, -0.9, -0.2},  // y largest
        {-0.3, 0.2, 0.1, 0.9},  {0.3, -0.2, -0.1, -0.9},  // z largest
    };
    for (const Eigen::Vector4d& raw : wxyz) {
        const Eigen::Vector4d q = raw.normalized();
        SCOPED_TRACE(testing::Message() << q.transpose());
        // The Quaterniond constructor takes w first, matching the order of q, although its storage
        // puts w last.
        const Eigen::Matrix3d r = Eigen::Quaterniond(q[0], q[1], q[2], q[3]).toRotationMatrix();
        double m[9];
        for (int k = 0; k < 9; ++k) m[k] = r(k / 3, k % 3);
        Eigen::Index largest = 0;
        q.cwiseAbs().maxCoeff(&largest);
        // Both signs of a row lead to the same matrix, so the sign of the input is lost and the
        // positive largest component decides. The explicit Vector4d gives both branches of the
        // conditional one type, as -q alone is an Eigen expression.
        const Eigen::Vector4d expected = q[largest] > 0 ? q : Eigen::Vector4d(-q);
        // Must be a fresh vector in each pass, because the function appends to it.
        std::vector<double> out;
        EXPECT_EQ(rm::MatrixToQuaternion(m, out), 0);
        expectVectorNear(out, {expected[0], expected[1], expected[2], expected[3]}, 1e-12);
    }
}

TEST(MatrixToQuaternion, HandlesHalfTurnsAndTies) {
    // sqrt(0.5) is both the sine and the cosine of 45 degrees, half of a quarter turn.
    const double h = std::sqrt(0.5);
    // Half turns have w = 0, so the other components cannot be recovered by dividing by w, and
    // another row has to be used. For the quarter turn about -x, m7 - m5 = -1 - 1 = -2 makes x
    // negative. For the half turn about (1, -1, 0), m3 + m1 = -2 makes y negative.
    const struct {
        const char* name;
        std::vector<double> m, expected;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0}},
        {"half turn about x", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 1, 0, 0}},
        {"half turn about y", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0}},
        {"half turn about z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0, 1}},
        // w and x tie: the w row wins and gives x the sign of m7 - m5.
        {"quarter turn about -x", {1, 0, 0, 0, 0, 1, 0, -1, 0}, {h, -h, 0, 0}},
        // x and y tie: the x row wins and gives y the sign of m3 + m1.
        {"half turn about (1, 1, 0)", {0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, h, h, 0}},
        {"half turn about (1, -1, 0)", {0, -1, 0, -1, 0, 0, 0, 0, -1}, {0, h, -h, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> out;
        EXPECT_EQ(rm::MatrixToQuaternion(c.m.data(), out), 0);
        expectVectorNear(out, c.expected, kTol);
    }
}

TEST(MatrixToQuaternion, AppendsWithoutClearing) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<double> out = {42.0};
    rm::MatrixToQuaternion(identity, out);
    rm::MatrixToQuaternion(identity, out);
    // The earlier 42 and the first quaternion remain, so a caller who reuses a vector has to clear
    // it or read the last four values.
    EXPECT_EQ(out, (std::vector<double>{42, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(MatrixToQuaternion, AppendsNothingForNaNOrNull) {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    m[4] = kNaN;
    std::vector<double> out = {7.0};
    // The return value is 0 here just as on success. Whether a quaternion was written shows only
    // in the length of the vector.
    EXPECT_EQ(rm::MatrixToQuaternion(m, out), 0);
    EXPECT_EQ(rm::MatrixToQuaternion(nullptr, out), 0);
    EXPECT_EQ(out, std::vector<double>{7.0});
}

TEST(Sign, IsPlusOneForNonNegativeOnly) {
    // The results are those of v >= 0 ? 1 : -1. Negative zero compares equal to zero and gives 1,
    // while NaN fails the comparison and gives -1. Zero never yields 0, so multiplying by the sign
    // cannot wipe out a magnitude.
    const struct {
        double v, expected;
    } cases[] = {{0.0, 1.0},      {-0.0, 1.0},  {2.5, 1.0},    {kInf, 1.0},
                 {-1e-300, -1.0}, {-3.0, -1.0}, {-kInf, -1.0}, {kNaN, -1.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(rm::SIGN(c.v), c.expected) << c.v;
    }
}

TEST(Norm, IsEuclideanOverFourValues) {
    // 1 + 4 + 4 + 16 = 25, with root 5. The last case, 9 + 16 = 25, shows that squaring removes
    // the sign.
    EXPECT_DOUBLE_EQ(rm::NORM(1, 2, 2, 4), 5.0);
    EXPECT_DOUBLE_EQ(rm::NORM(0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(rm::NORM(-3, 0, 4, 0), 5.0);
}
