// The controller's pose built-ins against the plug-in's math library: two implementations of
// one convention, which must agree.

#include "pose_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "robot_math/robot_math.h"

namespace quarvel {
namespace controller {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct PosePair {
    std::string name;
    Pose a;
    Pose b;
};

void PrintTo(const PosePair& pair, std::ostream* out) { *out << pair.name; }

std::vector<double> asVector(const Pose& pose) { return {pose.begin(), pose.end()}; }

// Rotation matrix of a pose by the library (row major), to compare orientations where the angles
// themselves are not unique.
std::vector<double> libraryRotation(const std::vector<double>& pose) {
    const std::vector<double> m = lumo::robot_math::poseToHomMatrix(pose);
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

double wrappedDifference(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

// Same transform, angles in their ranges, and the same angles wherever they are unique.
void expectAgree(const Pose& controllerPose, const std::vector<double>& libraryPose) {
    ASSERT_EQ(libraryPose.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(controllerPose[i], libraryPose[i], 1e-12) << "position " << i;
    }
    const std::vector<double> r = libraryRotation(asVector(controllerPose));
    const std::vector<double> expected = libraryRotation(libraryPose);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(r[i], expected[i], 1e-12) << "rotation element " << i;
    }
    EXPECT_LE(std::abs(controllerPose[4]), kPi / 2);
    EXPECT_LE(std::abs(controllerPose[3]), kPi);
    EXPECT_LE(std::abs(controllerPose[5]), kPi);
    const bool singular = std::abs(std::abs(libraryPose[4]) - kPi / 2) < 1e-7;
    if (singular) {
        EXPECT_EQ(controllerPose[3], 0.0) << "roll at the pitch singularity";
        EXPECT_NEAR(wrappedDifference(controllerPose[5], libraryPose[5]), 0.0, 1e-6);
    } else {
        for (int i = 3; i < 6; ++i) {
            EXPECT_NEAR(wrappedDifference(controllerPose[i], libraryPose[i]), 0.0, 1e-9)
                << "angle " << i;
        }
    }
}

class ControllerPoseMath : public ::testing::TestWithParam<PosePair> {};

TEST_P(ControllerPoseMath, AgreesWithTheLibraryOnComposition) {
    const PosePair& pair = GetParam();
    expectAgree(poseTrans(pair.a, pair.b),
                lumo::robot_math::pose_trans(asVector(pair.a), asVector(pair.b)));
}

TEST_P(ControllerPoseMath, AgreesWithTheLibraryOnInversion) {
    const PosePair& pair = GetParam();
    for (const Pose& p : {pair.a, pair.b}) {
        expectAgree(poseInverse(p), lumo::robot_math::pose_inverse(asVector(p)));
        const Pose identity = poseTrans(p, poseInverse(p));
        for (double value : identity) {
            EXPECT_NEAR(value, 0.0, 1e-9);
        }
    }
}

std::vector<PosePair> posePairs() {
    const double h = kPi / 2;
    std::vector<PosePair> pairs{
        {"ZeroRotation", {0.1, -0.2, 0.3, 0, 0, 0}, {0.5, 0.25, -1, 0, 0, 0}},
        {"QuarterTurnAboutZ", {0, 0, 0, 0, 0, h}, {1, 0, 0, 0, 0, 0}},
        {"AnglesOutOfRange", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 2 * kPi + 0.1, 0, 3 * h}},
        {"PitchUpSingular", {0, 0, 0, 0, 0, 0}, {0.2, 0, 0, 0.3, h, 0.2}},
        {"PitchDownSingular", {0.4, 0.1, 0, 0.1, 0, 0}, {0, 0.2, 0, 0.3, -h, -0.7}},
        {"ComposedToSingular", {0, 0, 0, 0, 0.5, 0.4}, {0, 0, 1, 0.2, h - 0.5, 0}},
        {"HalfTurnAboutX", {0.5, 0, 0.3, kPi, 0, 0}, {0, 0.1, 0, 0, 0, 0.3}},
        {"HalfTurnAboutY", {0, 0, 0, 0, 0, 0}, {0.1, 0, 0, 0, kPi, 0}},
        {"HalfTurnAboutZ", {0, 0, 0, 0, 0, kPi}, {0.3, 0.2, 0.1, 0, 0, kPi}},
        {"HalfTurnsTogether", {0, 0, 0, kPi, 0, kPi}, {1, 2, 3, -kPi, 0, kPi}},
        {"ToolPointingDown", {0.5, -0.2, 0.3, 3.14159, 0, 0}, {0, 0, 0.1, 0, 0, 0}},
    };
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> length(-2.0, 2.0);
    std::uniform_real_distribution<double> angle(-4.0, 4.0);
    for (int i = 0; i < 40; ++i) {
        PosePair pair{"Random" + std::to_string(i), {}, {}};
        for (Pose* p : {&pair.a, &pair.b}) {
            for (int k = 0; k < 6; ++k) {
                (*p)[k] = k < 3 ? length(random) : angle(random);
            }
        }
        pairs.push_back(pair);
    }
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(RandomAndSingularPoses, ControllerPoseMath,
                         ::testing::ValuesIn(posePairs()),
                         [](const ::testing::TestParamInfo<PosePair>& info) {
                             return info.param.name;
                         });

std::array<std::uint64_t, 6> bitsOf(const Pose& pose) {
    std::array<std::uint64_t, 6> bits{};
    std::memcpy(bits.data(), pose.data(), sizeof bits);
    return bits;
}

// Each thread remembers recent results by the bits of their input. Given again, with poses
// between that share orientations but not positions, and enough of them to take each other's
// places, a result has the bits of one from a thread that remembers nothing.
TEST(ControllerPoseMathRecall, ARememberedResultIsTheFreshOne) {
    std::vector<PosePair> pairs = posePairs();
    const std::size_t count = pairs.size();
    for (std::size_t i = 0; i < count; ++i) {
        PosePair moved = pairs[i];
        moved.a[0] += 0.25;
        moved.b[2] -= 0.5;
        pairs.push_back(moved);
    }
    std::vector<Pose> composed(pairs.size());
    std::vector<Pose> inverted(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::thread([&, i] {
            composed[i] = poseTrans(pairs[i].a, pairs[i].b);
            inverted[i] = poseInverse(pairs[i].b);
        }).join();
    }
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(bitsOf(poseTrans(pairs[i].a, pairs[i].b)), bitsOf(composed[i]))
                << pairs[i].name << " moved " << (i >= count) << " round " << round;
            EXPECT_EQ(bitsOf(poseInverse(pairs[i].b)), bitsOf(inverted[i]))
                << pairs[i].name << " moved " << (i >= count) << " round " << round;
        }
    }
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
