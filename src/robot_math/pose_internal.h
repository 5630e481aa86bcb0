#pragma once

// Building blocks shared by the pose files of the math library. Not exported: the plug-in's
// public surface is robot_math.h.

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <vector>

namespace lumo {
namespace robot_math {
namespace detail {

// Largest |ry| that is still treated as regular; beyond it the pose is at the pitch singularity
// (pi/2 - 1e-12 rounded to double).
constexpr double kPitchLimit = 1.5707963267938965;

// Largest element of |L^T L - I| for which a linear part counts as orthonormal to rounding.
// The rotation factor of such a part differs from the part itself by about half this value.
constexpr double kOrthonormalTolerance = 1e-13;

// Unit quaternion (qz * qy) * qx of the angles rx, ry, rz.
Eigen::Quaterniond quaternionFromAngles(double rx, double ry, double rz);

// Unit quaternion of the angles of a pose; the pose must hold at least six values.
Eigen::Quaterniond quaternionOfPose(const std::vector<double>& pose);

// Rotation factor U * diag(d, 1, 1) * V^T of a 3x3 matrix (full SVD, d = det(U * V^T)).
// Always decomposes. A non-finite matrix gives a matrix of NaN.
Eigen::Matrix3d rotationFactorSvd(const Eigen::Matrix3d& linear);

// The same rotation factor, but a matrix that is already a proper rotation to rounding is
// returned as it is, without decomposing.
Eigen::Matrix3d rotationFactor(const Eigen::Matrix3d& linear);

// Angles {rx, ry, rz} read from a rotation matrix (pitch from -M20, singular branch beyond
// kPitchLimit).
void anglesFromRotation(const Eigen::Matrix3d& m, double* rx, double* ry, double* rz);

}  // namespace detail
}  // namespace robot_math
}  // namespace lumo
