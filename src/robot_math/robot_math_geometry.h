#pragma once

// Planes and boxes, circles and paths, calibration, frame adjustment, kinematics.
//
// Poses, angles, quaternion vectors and the rotation convention are those of robot_math.h.
// Lengths are in the caller's unit (the plug-in uses metres), angles in radians. As everywhere in
// the library nothing here throws or logs; bad input gets the fixed result named at each function.

#include <ceres/rotation.h>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <Eigen/StdVector>
#include <array>
#include <vector>

#include "robot_math/robot_math.h"
#include "robot_math/robot_math_export.h"

namespace lumo {
namespace robot_math {

// ---------------------------------------------------------------------------------------------
// Planes and boxes
// ---------------------------------------------------------------------------------------------
// A plane is four doubles (a, b, c, d) for a*x + b*y + c*z + d = 0. The signed distance of a
// point is a*x + b*y + c*z + d (a true distance only for a unit normal); points on the side the
// normal points to have positive distances.
//
// A box is six planes in the face order -X, -Y, -Z, +X, +Y, +Z of the box's own axes, every
// normal pointing out of the box.

// a*x + b*y + c*z + d for the plane (four doubles) and the point (three doubles).
LUMO_ROBOT_MATH_EXPORT double getPlaneDistance(const double* plane, const double* point);

// The six face planes of the box centred at pose (six doubles {x, y, z, rx, ry, rz}) with the
// full edge lengths size (three doubles) along its own X, Y and Z axes. The box spans
// +-size[i]/2 about its centre along each axis. Every value of planes is overwritten.
LUMO_ROBOT_MATH_EXPORT void getCubic(const double* pose, const double* size, double planes[6][4]);

// 1 when the point (three doubles) lies inside the box or on one of its faces, -1 when a face
// gives it a positive distance.
LUMO_ROBOT_MATH_EXPORT int isIncludeCubic(const double planes[6][4], const double* point);

// The plane parallel to the pose's XY plane through the points at height offset along the pose's
// Z axis, with its normal towards the pose's -Z side: (-z, z . p + offset) for the Z axis z and
// position p of the pose.
LUMO_ROBOT_MATH_EXPORT std::vector<double> calculatePlaneFromPose(const std::vector<double>& pose,
                                                                  double offset);

// A copy of ref with -(a + b) appended when flip is true, +(a + b) when it is false. For a unit
// normal ref this is the plane at distance a + b from the origin on the side the normal points
// to (flip true) or on the opposite side (flip false).
LUMO_ROBOT_MATH_EXPORT std::vector<double> calculatePlaneFromReferenceDisplacement(
    const std::vector<double>& ref, double a, double b, bool flip);

// The pose on the plane built by calculatePlaneFromReferenceDisplacement(n, a, b, positive):
// origin (a + b) * n / |n| (negated when positive is false), Z axis along n, X axis the base X
// axis projected into the plane (the base Y axis when n lies along the base X axis). Only the
// first three values of n are read. Six zeros when n holds fewer than three values; a zero
// normal gives the zero pose.
LUMO_ROBOT_MATH_EXPORT std::vector<double> getPlanePose(const std::vector<double>& n, double a,
                                                        double b, bool positive);

// Unit normal of the least-squares plane through the points (first three values of each): the
// direction of least spread about their centroid, pointing away from the coordinate origin's side
// of the plane. For a single point the normal is an arbitrary unit axis. NaN in all three
// components when there are no points; the zero vector when a point holds fewer than three values.
LUMO_ROBOT_MATH_EXPORT Eigen::Matrix<double, 3, 1, 0, 3, 1> fitPlaneToPoints(
    const std::vector<std::vector<double>>& points);

// Fits the plane v . p + 1 = 0 to the points in the least-squares sense and writes it as
// (vx, vy, vz, 1), negated when v . ref < 0 so that the normal never points against ref. The
// normal is not unit length; a plane through the coordinate origin cannot be represented.
// Returns false and leaves plane untouched when there are fewer than three points, the first
// point does not hold exactly three values, another point holds fewer than three, ref does not
// hold exactly three values, or the mean squared residual exceeds 0.5. A plane vector shorter
// than four values is enlarged to four; the values beyond the fourth of a longer one are kept.
LUMO_ROBOT_MATH_EXPORT bool definePlane(const std::vector<std::vector<double>>& points,
                                        const std::vector<double>& ref, std::vector<double>& plane);

// ---------------------------------------------------------------------------------------------
// Circles and paths
// ---------------------------------------------------------------------------------------------
// The circle frame of three poses p1, p2, p3 has its origin at the circle centre, X towards p1
// and Z along (p2 - p1) x (p3 - p2), so that the angles of p1, p2, p3 about Z increase in the
// order of travel. Mode 0 carries p1's orientation to the arc angle phi as R1 * Rc^T * Rz(phi) * Rc
// (R1 p1's rotation, Rc the circle frame's): for a circle about the base Z axis this turns p1 by
// phi about its own Z axis. Mode 1 interpolates the orientation spherically between two of the
// given poses.

// Centre and radius of the circle through the points p1, p2, p3 (first three values of each).
// On true the centre holds exactly three values. False, with both outputs untouched, when the
// points are collinear (exactly), two of them coincide or one holds fewer than three values.
LUMO_ROBOT_MATH_EXPORT bool circleCenter(const std::vector<double>& p1,
                                         const std::vector<double>& p2,
                                         const std::vector<double>& p3, std::vector<double>& centre,
                                         double& radius);

// Appends the pose {x, y, z, rx, ry, rz} half-way along the part of the circle that runs on from
// p3 back to p1. Mode 0 carries p1's orientation there; mode 1 takes the orientation half-way
// between p1's and p3's. False with out untouched when a pose does not hold six values or there is
// no circle; false with the three position values already appended for a mode other than 0 or 1.
LUMO_ROBOT_MATH_EXPORT bool circleFourthPoint(const std::vector<double>& p1,
                                              const std::vector<double>& p2,
                                              const std::vector<double>& p3, int mode,
                                              std::vector<double>& out);

// Start, via and end pose of the arc from p1 over the fraction t (0 to 1) of a full turn of the
// circle through p1, p2, p3. out is replaced by {p1, via, end}: the via pose is p2 unchanged when
// the arc reaches past p2, else the point half-way along the arc; the end pose lies at the angle
// 2*pi*t. Mode 0 carries p1's orientation; mode 1 interpolates between p1 and p2 (via) and between
// p1 and p3 (end) by the arc angle, turning back to p1's orientation beyond p3. False with out
// untouched when a pose does not hold six values, t is not within [0, 1] or there is no circle;
// false with out holding p1 (and p2 if it is the via pose) for a mode other than 0 or 1.
LUMO_ROBOT_MATH_EXPORT bool calculateArcPoint(const std::vector<double>& p1,
                                              const std::vector<double>& p2,
                                              const std::vector<double>& p3, int mode, double t,
                                              std::vector<std::vector<double>>& out);

// Poses on the straight line from p1 to p2 at the distances a, a + step, a + 2 * step, ... from p1
// (step a length) while they stay short of the point at the distance b before p2, and always the
// pose at that point last; when a reaches it only the last pose is produced. Orientations are
// interpolated spherically by the travelled fraction of the distance p1 -> p2 (not clamped: b
// beyond the line's length extrapolates). When p1 and p2 share their position every pose takes
// p2's position and orientation. An empty list when a pose does not hold six values or step is
// not positive.
LUMO_ROBOT_MATH_EXPORT std::vector<std::vector<double>> pathMovel(const std::vector<double>& p1,
                                                                  double a,
                                                                  const std::vector<double>& p2,
                                                                  double b, double step);

// Poses on the circular arc from p1 through p2 towards p3, every step (an angle in radians),
// starting at p1; p3 itself is not produced. Orientations are interpolated spherically from p1's to
// p3's by the travelled fraction of the arc angle. a and b are not used on an arc. When p2 or p3
// lies within 1e-4 of p1, or the three positions are (nearly) collinear, the result is
// pathMovel(p1, a, p3, b, step). An empty list when a pose does not hold six values, when both p2
// and p3 lie within 1e-4 of p1, or when step is not positive.
LUMO_ROBOT_MATH_EXPORT std::vector<std::vector<double>> pathMovec(const std::vector<double>& p1,
                                                                  double a,
                                                                  const std::vector<double>& p2,
                                                                  const std::vector<double>& p3,
                                                                  double b, double step);

// Points {x, y, z} of a spiral about the centre that starts at start: every step (radians) up to
// the total angle, then the point at the total angle. The radius grows by radial and the position
// advances along the spiral's axis by axial per full turn. The plane of the spiral contains
// start - centre and leans towards the base XY (type 0), YZ (type 1) or XZ (type 2) plane. A total
// angle <= 0 gives the one point at the angle -total with the radius |start - centre| +
// radial * total / (2 pi) and the axial offset axial * total / (2 pi). Only positions are read. An
// empty list when a pose does not hold six values, type lies outside 0 to 2, start coincides with
// the centre, or total > 0 and step is not positive.
LUMO_ROBOT_MATH_EXPORT std::vector<std::vector<double>> pathMoveSpiral(
    const std::vector<double>& start, const std::vector<double>& centre, int type, double total,
    double radial, double axial, double step);

// ---------------------------------------------------------------------------------------------
// Tool and frame calibration
// ---------------------------------------------------------------------------------------------

// Residual of the fixed-point TCP fit for one flange pose: point - (R * tcp + t), with the flange
// rotation R given as an angle-axis vector (unit axis times angle, radians) and the flange
// position t. Parameter blocks: tcp (flange frame) and point (base frame), three values each.
// Used through ceres::AutoDiffCostFunction<ToolPointEstimator, 3, 3, 3>.
struct LUMO_ROBOT_MATH_EXPORT ToolPointEstimator {
    ToolPointEstimator(const Eigen::Vector3d& flange_angle_axis,
                       const Eigen::Vector3d& flange_position)
        : angle_axis{flange_angle_axis.x(), flange_angle_axis.y(), flange_angle_axis.z()},
          position{flange_position.x(), flange_position.y(), flange_position.z()} {}

    template <typename T>
    bool operator()(const T* tcp, const T* point, T* residual) const {
        const T rotation[3] = {T(angle_axis[0]), T(angle_axis[1]), T(angle_axis[2])};
        T tip[3];
        ceres::AngleAxisRotatePoint(rotation, tcp, tip);
        for (int i = 0; i < 3; ++i) {
            residual[i] = point[i] - (tip[i] + T(position[i]));
        }
        return true;
    }

    double angle_axis[3];  // flange rotation: unit axis times angle (radians)
    double position[3];    // flange position in the base frame
};

// Result of calibrateTcp.
struct LUMO_ROBOT_MATH_EXPORT TcpCalibrationResult {
    Eigen::Vector3d tcp;    // tool centre point in the flange frame
    Eigen::Vector3d point;  // the fixed point in the base frame
    double cost;            // final cost (half the sum of squared residuals) per parameter block
    bool converged;         // the solver stopped on one of its convergence tolerances
};

using FlangeTransforms = std::vector<Eigen::Transform<double, 3, 2, 0>,
                                     Eigen::aligned_allocator<Eigen::Transform<double, 3, 2, 0>>>;

// Fixed-point TCP calibration: finds the tcp (flange frame) and the point (base frame) for which
// every flange transform F satisfies F * tcp = point in the least-squares sense, starting at tcp0
// and point0 (Levenberg-Marquardt with Ceres's default solver options). The linear part of each
// transform is reduced to its rotation factor. Without flanges, or when a flange, tcp0 or point0
// holds a value that is not finite or exceeds 1e100 in magnitude, nothing is solved: the result is
// the initial values with cost 0 and converged false.
LUMO_ROBOT_MATH_EXPORT TcpCalibrationResult calibrateTcp(const FlangeTransforms& flanges,
                                                         const Eigen::Vector3d& tcp0,
                                                         const Eigen::Vector3d& point0);

// calibrateTcp on the flange poses, started at zero; tcp is assigned the three TCP values (cost
// and convergence are not passed on). Returns true, or false with tcp untouched when a pose does
// not hold six values or holds one that calibrateTcp refuses (not finite, beyond 1e100).
LUMO_ROBOT_MATH_EXPORT bool calibrate_tcp(const std::vector<std::vector<double>>& poses,
                                          std::vector<double>& tcp);

// TCP calibration against a plane: fits the plane through plane_points, then solves for the tcp
// (flange frame) that puts every tool tip R * tcp + t of the flange poses on one plane parallel to
// it. On success tcp holds the three TCP values and three values are appended to stats: the mean
// absolute, root-mean-square and largest absolute distance of the tool tips from the fitted
// plane. Returns 0, or with both outputs untouched: -1 fewer than three plane points (or a plane
// point of fewer than three values), -2 fewer than four poses, -3 a pose not of six finite values,
// -4 no plane normal (non-finite plane points).
LUMO_ROBOT_MATH_EXPORT int calibrateTCPBasePlane(
    std::vector<double>& tcp, std::vector<double>& stats,
    const std::vector<std::vector<double>>& plane_points,
    const std::vector<std::vector<double>>& poses);

// User frame from the positions p0, p1, p2 of three taught poses, origin p0 in every type:
//   type 0: p1 on +X, p2 in the XY plane on the +Y side
//   type 1: p1 on +X, p2 in the XZ plane on the +Z side
//   type 2: p1 on +Z, p2 in the ZX plane on the +X side
//   type 3: p1 on +Y, p2 in the XY plane on the +X side
//   type 4: p1 on +Y, p2 in the YZ plane on the +Z side
//   type 5: p1 on +Z, p2 in the YZ plane on the +Y side
// Every type gives a right-handed frame. False with out untouched unless there are exactly three
// poses of six values, when two positions coincide or the three are collinear, or for a type
// outside 0 to 5.
LUMO_ROBOT_MATH_EXPORT bool calibrate_feature(const std::vector<std::vector<double>>& points,
                                              int type, std::vector<double>& out);

// ---------------------------------------------------------------------------------------------
// Frame adjustment, pose deltas and wrench transforms
// ---------------------------------------------------------------------------------------------
// A wrench is six values {Fx, Fy, Fz, Tx, Ty, Tz} in the frame of the pose that accompanies it.

// The wrench rotated into the pose's reference frame, {R * F, R * T}, without a lever-arm term.
// Six zeros unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> changeFTBase(const std::vector<double>& pose,
                                                        const std::vector<double>& wrench);

// The wrench expressed in the pose's reference frame about the reference origin:
// {R * F, R * T + p x (R * F)} for the pose's rotation R and position p.
// Six zeros unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> changeFTFrame(const std::vector<double>& pose,
                                                         const std::vector<double>& wrench);

// Re-orients the pose towards the direction (three doubles, any length), keeping its position.
// Type 1: the direction becomes the Y axis and X is the pose's X axis made perpendicular to it
// (the pose's Z axis is used instead when X lies along the direction). Type 2: Z stays and X
// turns towards the direction projected into the pose's XY plane; the pose comes back unchanged
// when the projection of the unit direction is shorter than 1e-4. Type 1 with a zero direction
// also returns the pose unchanged. An empty vector for any other type.
LUMO_ROBOT_MATH_EXPORT std::vector<double> transferRefFrame(const std::vector<double>& pose,
                                                            const double* direction, int type);

// Turns the pose about its own Z axis so that its X axis is perpendicular to the Y axis of ref;
// the position is kept. The pose comes back unchanged when its Z axis is parallel to ref's Y axis.
// Six zeros unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> changePoseWithXYRef(const std::vector<double>& pose,
                                                               const std::vector<double>& ref);

// Applies the delta {dx, dy, dz, wx, wy, wz} to the pose in its reference frame: the position
// moves by (dx, dy, dz) and the orientation turns by the rotation vector (wx, wy, wz) (axis times
// angle, radians, about the reference frame's axes). Six zeros unless both hold six values.
LUMO_ROBOT_MATH_EXPORT std::vector<double> addDeltaPose(const std::vector<double>& pose,
                                                        const std::vector<double>& delta);

// Correction delta from heights measured at equally spaced angles on a circle of the given radius:
// the plane through the samples gives the tilt, their mean minus reference the height. out is
// assigned {0, 0, gain * (mean - reference), gain * rx, gain * ry, gain * rz}, where rx, ry, rz are
// the angles of the rotation that turns the Z axis onto the plane normal. False with out untouched
// for three samples or fewer, or when no plane fits (for instance all samples 0).
LUMO_ROBOT_MATH_EXPORT bool utlCalDeltaPose(const std::vector<double>& samples,
                                            const double& reference, const double& radius,
                                            const double& gain, std::vector<double>& out);

// ---------------------------------------------------------------------------------------------
// Kinematics and mass properties
// ---------------------------------------------------------------------------------------------

// Forward kinematics of a serial arm with modified Denavit-Hartenberg parameters. params and
// corrections hold four rows (alpha, a, d, theta offset) with one value per joint; corrections are
// added element by element (an empty table means no corrections). Link i is
// Rx(alpha) * Trans(a, 0, d) * Rz(theta offset + q[i]). index -1 gives the flange with the tool
// pose (six values, in the last link's frame) appended; index i >= 0 gives the frame of joint i
// (links 0 to i) without the tool. Returns 0 with out set, or with out untouched: -1 q or params
// empty, -2 a table without four rows or with a row shorter than the joints used, -4 index
// outside -1 to q.size() - 1. A tool of another length composes like pose_trans does: out
// becomes six zeros.
LUMO_ROBOT_MATH_EXPORT int forwardKinematics(std::vector<double>& out, const std::vector<double>& q,
                                             const std::vector<double>& tool,
                                             const std::vector<std::vector<double>>& params,
                                             const std::vector<std::vector<double>>& corrections,
                                             int index);

// Two equal rows holding the joint stiffness ratio of each input value on the fixed curve through
// (0, 0.01), (0.1, 0.05), (0.4, 0.1), (0.55, 0.2), (0.8, 0.6), (1.0, 1.0), linear in between.
// Values outside [0, 1] give 0.
LUMO_ROBOT_MATH_EXPORT std::vector<std::vector<double>> calJointStiffRatio(
    const std::vector<double>& ratios);

// Centre of mass of two bodies; the origin when m1 + m2 is not positive.
LUMO_ROBOT_MATH_EXPORT std::array<double, 3> combineCenterOfMass(double m1,
                                                                 const std::array<double, 3>& c1,
                                                                 double m2,
                                                                 const std::array<double, 3>& c2);

// The cross-product matrix S of v (S * u = v x u), nine values in column-major order.
LUMO_ROBOT_MATH_EXPORT std::array<double, 9> skewSymmetricMatrixFromVector(
    const std::array<double, 3>& v);

// Inertia tensor of two bodies about their combined centre of mass c (combined mass m, normally
// m1 + m2 and combineCenterOfMass). I1 and I2 are about each body's own centre of mass c1, c2; a
// body of mass 0 contributes nothing. Nine zeros when m is 0.
LUMO_ROBOT_MATH_EXPORT std::array<double, 9> combineInertiaTensor(
    double m1, const std::array<double, 3>& c1, const std::array<double, 9>& I1, double m2,
    const std::array<double, 3>& c2, const std::array<double, 9>& I2, double m,
    const std::array<double, 3>& c);

}  // namespace robot_math
}  // namespace lumo
