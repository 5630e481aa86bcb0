// Helpers shared by the lumo::robot_math tests: value aliases, constants and near-equality
// expectations for vectors and poses.

#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace robot_math_test {

using Vec = std::vector<double>;
// {x, y, z, rx, ry, rz}: a position and three angles in radians.
using Pose = std::vector<double>;
using Poses = std::vector<std::vector<double>>;

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Same size, and each component within tol.
inline void expectVectorNear(const Vec& actual, const Vec& expected, double tol) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tol) << "index " << i;
    }
}

// Positions componentwise; angles up to whole turns, so that pi and -pi compare equal.
inline void expectPoseNear(const Pose& actual, const Pose& expected, double tol) {
    ASSERT_EQ(actual.size(), 6u);
    ASSERT_EQ(expected.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tol) << "index " << i;
    }
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_NEAR(std::remainder(actual[i] - expected[i], 2 * kPi), 0.0, tol) << "index " << i;
    }
}

}  // namespace robot_math_test
