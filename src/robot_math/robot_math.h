#pragma once

// lumo::robot_math: pose conventions, transforms and the geometry built on them.
//
// Conventions shared by every function of the library:
// - A pose is a std::vector<double> of exactly six values {x, y, z, rx, ry, rz}. x, y, z is the
//   origin of the pose's frame in the reference frame, in the caller's length unit; rx, ry, rz
//   are roll, pitch and yaw in radians with R = Rz(rz) * Ry(ry) * Rx(rx) (rotations about the
//   fixed X, then Y, then Z axis). A pose maps a point p of its own frame to R * p + (x, y, z).
// - Angles that are accepted are not restricted. Angles that are returned lie in
//   ry in [-pi/2, pi/2] and rx, rz in [-pi, pi]; at the pitch singularity
//   (|ry| > pi/2 - 1e-12) rx is 0 and rz carries the whole remaining yaw.
// - A quaternion vector holds four values {w, x, y, z} (scalar first).
// - A homogeneous matrix holds sixteen values, the 4x4 matrix row by row.
// - A rotation matrix in plain arrays is a double[3][3] or nine doubles, row by row.
// - Nothing throws and nothing logs. Bad input gets the fixed result named at each function
//   (six zeros, four or three zeros, an empty vector, false). All functions are pure and
//   reentrant.

#include <Eigen/Geometry>
#include <vector>

#include "robot_math/robot_math_export.h"

namespace lumo {
namespace robot_math {

// ---------------------------------------------------------------------------------------------
// Pose representation and frame transforms
// ---------------------------------------------------------------------------------------------

// Rigid transform of the pose: linear part = R of the pose's angles, translation = (x, y, z),
// bottom row [0 0 0 1]. Only a six-value pose has a defined result; any other length yields the
// identity transform.
LUMO_ROBOT_MATH_EXPORT Eigen::Transform<double, 3, 2, 0> to_matrix(const std::vector<double>& pose);

// Pose of a rigid transform: the position is the translation; the orientation is the rotation
// factor of the linear part (the nearest rotation for a positive determinant, so scale and shear
// are removed), with angles in the library's ranges.
LUMO_ROBOT_MATH_EXPORT std::vector<double> from_matrix(const Eigen::Transform<double, 3, 2, 0>& T);

// The 4x4 homogeneous matrix of the pose, sixteen values row by row. Only a six-value pose has a
// defined result; any other length yields the identity matrix.
LUMO_ROBOT_MATH_EXPORT std::vector<double> poseToHomMatrix(const std::vector<double>& pose);

// The pose of a row-major 4x4 homogeneous matrix (the bottom row is not read; a linear part that
// is not a rotation is reduced to its rotation factor). Six zeros unless there are 16 values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> homMatrixToPose(const std::vector<double>& hom);

// a o b: b given in the frame of a, expressed in a's reference frame
// (position Ra * tb + ta, rotation Ra * Rb). Six zeros unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> pose_trans(const std::vector<double>& a,
                                                      const std::vector<double>& b);

// The inverse pose: pose_trans(p, pose_inverse(p)) is the zero pose within rounding.
// Six zeros unless p holds six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> pose_inverse(const std::vector<double>& p);

// Difference of two poses: position a - b componentwise in the reference frame (not rotated),
// rotation Ra * Rb^T (carries b's orientation onto a's, applied in the reference frame).
// pose_add(pose_sub(a, b), b) returns a within rounding. Six zeros unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> pose_sub(const std::vector<double>& a,
                                                    const std::vector<double>& b);

// Sum of two poses: position a + b componentwise, rotation Ra * Rb.
// Six zeros unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> pose_add(const std::vector<double>& a,
                                                    const std::vector<double>& b);

// Writes R = Rz(angles[2]) * Ry(angles[1]) * Rx(angles[0]) row by row into R.
// angles points to three angles {rx, ry, rz} in radians.
LUMO_ROBOT_MATH_EXPORT void eulerToRotation(const double* angles, double R[3][3]);

// Unit quaternion {w, x, y, z} of the angles {rx, ry, rz} (radians).
// Four zeros unless the input holds three values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> rpy_to_quaternion(const std::vector<double>& rpy);

// Angles {rx, ry, rz} (radians, in the library's ranges) of a quaternion {w, x, y, z}; the
// quaternion is used as given, not normalised. Three zeros unless the input holds four values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> quaternion_to_rpy(const std::vector<double>& q);

// Appends the unit quaternion {w, x, y, z} of the rotation matrix m (nine doubles, row by row)
// to out; out is not cleared first. Nothing is appended for NaN input. Always returns 0.
LUMO_ROBOT_MATH_EXPORT int MatrixToQuaternion(const double* m, std::vector<double>& out);

// +1.0 if v >= 0, else -1.0 (NaN gives -1.0).
LUMO_ROBOT_MATH_EXPORT double SIGN(double v);

// sqrt(a^2 + b^2 + c^2 + d^2).
LUMO_ROBOT_MATH_EXPORT double NORM(double a, double b, double c, double d);

// ---------------------------------------------------------------------------------------------
// Vector helpers
// ---------------------------------------------------------------------------------------------
// These read the first three elements of their inputs and return exactly three values. Callers
// pass at least three values; components missing from a shorter vector are read as zero.

// a x b.
LUMO_ROBOT_MATH_EXPORT std::vector<double> cross(const std::vector<double>& a,
                                                 const std::vector<double>& b);

// a x b; the same result as cross.
LUMO_ROBOT_MATH_EXPORT std::vector<double> cross_product(const std::vector<double>& a,
                                                         const std::vector<double>& b);

// a - b.
LUMO_ROBOT_MATH_EXPORT std::vector<double> sub(const std::vector<double>& a,
                                               const std::vector<double>& b);

// v / s componentwise; s = 0 gives infinities or NaN.
LUMO_ROBOT_MATH_EXPORT std::vector<double> div_num(const std::vector<double>& v, double s);

// a . b over three components.
LUMO_ROBOT_MATH_EXPORT double dot(const std::vector<double>& a, const std::vector<double>& b);

// sqrt(x^2 + y^2 + z^2).
LUMO_ROBOT_MATH_EXPORT double norm(const std::vector<double>& v);

// True when every component of (p2 - p1) x (p3 - p1) is below 0.001 in magnitude (an absolute
// tolerance, in the square of the caller's length unit).
LUMO_ROBOT_MATH_EXPORT bool arePointsCollinear(const std::vector<double>& p1,
                                               const std::vector<double>& p2,
                                               const std::vector<double>& p3);

// ---------------------------------------------------------------------------------------------
// Pose metrics and interpolation
// ---------------------------------------------------------------------------------------------

// Euclidean distance between the positions; orientation plays no part.
// 0.0 unless both hold six values.
LUMO_ROBOT_MATH_EXPORT double pose_distance(const std::vector<double>& a,
                                            const std::vector<double>& b);

// Angle of the rotation between the two orientations, radians in [0, pi].
// 0.0 unless both hold six values.
LUMO_ROBOT_MATH_EXPORT double pose_angle_distance(const std::vector<double>& a,
                                                  const std::vector<double>& b);

// Approximate equality relative to the magnitudes: positions match when
// |ta - tb| <= eps * min(|ta|, |tb|), orientations when their unit quaternions q match in the
// same way (q and -q being the same rotation). A position at the origin therefore matches only
// an identical position. False unless both hold six values.
LUMO_ROBOT_MATH_EXPORT bool pose_equal(const std::vector<double>& a, const std::vector<double>& b,
                                       double eps);

// Spherical interpolation along the shorter arc between two quaternion vectors (any component
// order, as long as both use the same), normalised. t is not clamped: t = 0 gives q0
// normalised, t = 1 gives q1 or -q1. The inputs are not modified. Callers pass four values
// each; components missing from a shorter vector are read as zero. Always four values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> slerp_interp(std::vector<double>& q0,
                                                        std::vector<double>& q1, double t);

// Pose at fraction t from a to b: linear in the position, spherical in the orientation. t < 0
// returns a and t > 1 returns b, unchanged. An empty vector unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> interpolate_pose(const std::vector<double>& a,
                                                            const std::vector<double>& b, double t);

}  // namespace robot_math
}  // namespace lumo

#include "robot_math/robot_math_geometry.h"
