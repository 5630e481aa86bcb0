// Pose representation and the conversions and compositions built on it.

#include <Eigen/SVD>
#include <cmath>
#include <limits>

#include "robot_math/pose_internal.h"
#include "robot_math/robot_math.h"

namespace lumo {
namespace robot_math {

using Transform3d = Eigen::Transform<double, 3, 2, 0>;

namespace {

bool isPose(const std::vector<double>& v) { return v.size() == 6; }

std::vector<double> zeroPose() { return std::vector<double>(6, 0.0); }

Eigen::Quaterniond normalisedOrSelf(const Eigen::Quaterniond& q) {
    const double n2 = q.squaredNorm();
    if (n2 > 0.0) {
        return Eigen::Quaterniond(q.coeffs() / std::sqrt(n2));
    }
    return q;
}

std::vector<double> poseFromRotationAndPosition(const Eigen::Quaterniond& q, double x, double y,
                                                double z) {
    Transform3d t = Transform3d::Identity();
    t.linear() = q.toRotationMatrix();
    t.translation() = Eigen::Vector3d(x, y, z);
    return from_matrix(t);
}

}  // namespace

namespace detail {

Eigen::Quaterniond quaternionFromAngles(double rx, double ry, double rz) {
    // Half-angle quaternions about the fixed axes, qx = (cx, sx, 0, 0), qy = (cy, 0, sy, 0),
    // qz = (cz, 0, 0, sz); (qz * qy) * qx matches R = Rz * Ry * Rx. The Hamilton products are
    // written out, qz * qy = (cz cy, -sz sy, cz sy, sz cy), without the terms that the generic
    // product multiplies by zero: a third of the cost of to_matrix went there.
    const double cx = std::cos(rx / 2);
    const double sx = std::sin(rx / 2);
    const double cy = std::cos(ry / 2);
    const double sy = std::sin(ry / 2);
    const double cz = std::cos(rz / 2);
    const double sz = std::sin(rz / 2);
    const double w1 = cz * cy;
    const double x1 = -(sz * sy);
    const double y1 = cz * sy;
    const double z1 = sz * cy;
    const Eigen::Quaterniond q(w1 * cx - x1 * sx, w1 * sx + x1 * cx, y1 * cx + z1 * sx,
                               z1 * cx - y1 * sx);
    return normalisedOrSelf(q);
}

Eigen::Quaterniond quaternionOfPose(const std::vector<double>& pose) {
    return quaternionFromAngles(pose[3], pose[4], pose[5]);
}

Eigen::Matrix3d rotationFactorSvd(const Eigen::Matrix3d& linear) {
    // JacobiSVD leaves U and V undefined for non-finite input; there is no rotation to give.
    if (!linear.allFinite()) {
        return Eigen::Matrix3d::Constant(std::numeric_limits<double>::quiet_NaN());
    }
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(linear, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const double d = (svd.matrixU() * svd.matrixV().transpose()).determinant();
    // The sign correction goes on the first singular direction. For a positive determinant d is
    // 1 and the result is the nearest rotation; a reflection (d = -1) keeps a determinant of +1
    // but is not turned into its nearest rotation.
    Eigen::Matrix3d u = svd.matrixU();
    u.col(0) *= d;
    return u * svd.matrixV().transpose();
}

Eigen::Matrix3d rotationFactor(const Eigen::Matrix3d& linear) {
    // Every pose composition feeds a product of rotations in here. For those, L^T L = I to a few
    // ulps and the SVD would only give L back, at many times the cost of the whole composition.
    // The tolerance keeps the difference to the decomposed factor around 1e-13. NaN must not
    // pass for orthonormal, hence the NaN-propagating maximum.
    const Eigen::Matrix3d gram = linear.transpose() * linear;
    const double deviation =
        (gram - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff<Eigen::PropagateNaN>();
    if (deviation <= kOrthonormalTolerance && linear.determinant() > 0.0) {
        return linear;
    }
    return rotationFactorSvd(linear);
}

void anglesFromRotation(const Eigen::Matrix3d& m, double* rx, double* ry, double* rz) {
    *ry = std::atan2(-m(2, 0), std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0)));
    if (std::abs(*ry) > kPitchLimit) {
        // Gimbal lock: roll and yaw turn about the same axis; only their difference is defined,
        // and it goes to the yaw.
        *rx = 0.0;
        *rz = std::atan2(-m(0, 1), m(1, 1));
    } else {
        *rx = std::atan2(m(2, 1), m(2, 2));
        *rz = std::atan2(m(1, 0), m(0, 0));
    }
}

}  // namespace detail

Transform3d to_matrix(const std::vector<double>& pose) {
    Transform3d t = Transform3d::Identity();
    if (!isPose(pose)) {
        return t;
    }
    t.linear() = detail::quaternionOfPose(pose).toRotationMatrix();
    t.translation() = Eigen::Vector3d(pose[0], pose[1], pose[2]);
    return t;
}

std::vector<double> from_matrix(const Transform3d& T) {
    const Eigen::Matrix3d rotation = detail::rotationFactor(T.linear());
    // Passing through the quaternion keeps the angles identical to those of the quaternion
    // based conversions elsewhere in the library.
    const Eigen::Matrix3d m = Eigen::Quaterniond(rotation).toRotationMatrix();
    double rx = 0.0;
    double ry = 0.0;
    double rz = 0.0;
    detail::anglesFromRotation(m, &rx, &ry, &rz);
    const Eigen::Vector3d p = T.translation();
    return {p.x(), p.y(), p.z(), rx, ry, rz};
}

std::vector<double> poseToHomMatrix(const std::vector<double>& pose) {
    const Transform3d t = to_matrix(pose);
    std::vector<double> hom(16);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            hom[4 * r + c] = t.matrix()(r, c);
        }
    }
    return hom;
}

std::vector<double> homMatrixToPose(const std::vector<double>& hom) {
    if (hom.size() != 16) {
        return zeroPose();
    }
    // The bottom row is not read: an affine transform has [0 0 0 1] there by construction.
    Transform3d t = Transform3d::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            t.linear()(r, c) = hom[4 * r + c];
        }
        t.translation()(r) = hom[4 * r + 3];
    }
    return from_matrix(t);
}

std::vector<double> pose_trans(const std::vector<double>& a, const std::vector<double>& b) {
    if (!isPose(a) || !isPose(b)) {
        return zeroPose();
    }
    return from_matrix(to_matrix(a) * to_matrix(b));
}

std::vector<double> pose_inverse(const std::vector<double>& p) {
    if (!isPose(p)) {
        return zeroPose();
    }
    // Affine inversion: the linear part by cofactors, translation -L^-1 t.
    return from_matrix(to_matrix(p).inverse(Eigen::Affine));
}

std::vector<double> pose_sub(const std::vector<double>& a, const std::vector<double>& b) {
    if (!isPose(a) || !isPose(b)) {
        return zeroPose();
    }
    const Eigen::Quaterniond qa = detail::quaternionOfPose(a);
    const Eigen::Quaterniond qb = detail::quaternionOfPose(b);
    // inverse() is the conjugate over |qb|^2, or the zero quaternion when |qb|^2 is 0.
    return poseFromRotationAndPosition(qa * qb.inverse(), a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

std::vector<double> pose_add(const std::vector<double>& a, const std::vector<double>& b) {
    if (!isPose(a) || !isPose(b)) {
        return zeroPose();
    }
    const Eigen::Quaterniond qa = detail::quaternionOfPose(a);
    const Eigen::Quaterniond qb = detail::quaternionOfPose(b);
    return poseFromRotationAndPosition(qa * qb, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}

void eulerToRotation(const double* angles, double R[3][3]) {
    if (angles == nullptr || R == nullptr) {
        return;
    }
    const double sr = std::sin(angles[0]);
    const double cr = std::cos(angles[0]);
    const double sp = std::sin(angles[1]);
    const double cp = std::cos(angles[1]);
    const double sy = std::sin(angles[2]);
    const double cy = std::cos(angles[2]);
    R[0][0] = cp * cy;
    R[0][1] = sr * sp * cy - cr * sy;
    R[0][2] = cr * sp * cy + sr * sy;
    R[1][0] = cp * sy;
    R[1][1] = cr * cy + sr * sp * sy;
    R[1][2] = cr * sp * sy - sr * cy;
    R[2][0] = -sp;
    R[2][1] = sr * cp;
    R[2][2] = cr * cp;
}

std::vector<double> rpy_to_quaternion(const std::vector<double>& rpy) {
    if (rpy.size() != 3) {
        return std::vector<double>(4, 0.0);
    }
    const Eigen::Quaterniond q = detail::quaternionFromAngles(rpy[0], rpy[1], rpy[2]);
    return {q.w(), q.x(), q.y(), q.z()};
}

std::vector<double> quaternion_to_rpy(const std::vector<double>& q) {
    if (q.size() != 4) {
        return std::vector<double>(3, 0.0);
    }
    const double w = q[0];
    const double x = q[1];
    const double y = q[2];
    const double z = q[3];
    const double r00 = 1.0 - 2.0 * (y * y + z * z);
    const double r10 = 2.0 * (w * z + x * y);
    const double r20 = 2.0 * (x * z - w * y);
    const double ry = std::atan2(-r20, std::sqrt(r00 * r00 + r10 * r10));
    if (std::abs(ry) > detail::kPitchLimit) {
        return {0.0, ry, std::atan2(-2.0 * (x * y - w * z), 1.0 - 2.0 * (z * z + x * x))};
    }
    return {std::atan2(2.0 * (y * z + w * x), 1.0 - 2.0 * (y * y + x * x)), ry,
            std::atan2(r10, r00)};
}

int MatrixToQuaternion(const double* m, std::vector<double>& out) {
    if (m == nullptr) {
        return 0;
    }
    double q0 = (m[0] + m[4] + m[8] + 1.0) / 4.0;
    double q1 = (m[0] - m[4] - m[8] + 1.0) / 4.0;
    double q2 = (-m[0] + m[4] - m[8] + 1.0) / 4.0;
    double q3 = (-m[0] - m[4] + m[8] + 1.0) / 4.0;
    q0 = std::sqrt(q0 < 0.0 ? 0.0 : q0);
    q1 = std::sqrt(q1 < 0.0 ? 0.0 : q1);
    q2 = std::sqrt(q2 < 0.0 ? 0.0 : q2);
    q3 = std::sqrt(q3 < 0.0 ? 0.0 : q3);
    // The largest component is the best conditioned; it keeps its sign and the off-diagonal
    // sums and differences give the signs of the other three.
    if (q0 >= q1 && q0 >= q2 && q0 >= q3) {
        q1 *= SIGN(m[7] - m[5]);
        q2 *= SIGN(m[2] - m[6]);
        q3 *= SIGN(m[3] - m[1]);
    } else if (q1 >= q0 && q1 >= q2 && q1 >= q3) {
        q0 *= SIGN(m[7] - m[5]);
        q2 *= SIGN(m[3] + m[1]);
        q3 *= SIGN(m[2] + m[6]);
    } else if (q2 >= q0 && q2 >= q1 && q2 >= q3) {
        q0 *= SIGN(m[2] - m[6]);
        q1 *= SIGN(m[3] + m[1]);
        q3 *= SIGN(m[7] + m[5]);
    } else if (q3 >= q0 && q3 >= q1 && q3 >= q2) {
        q0 *= SIGN(m[3] - m[1]);
        q1 *= SIGN(m[6] + m[2]);
        q2 *= SIGN(m[7] + m[5]);
    } else {
        // Only reachable with NaN among the candidates.
        return 0;
    }
    const double n = NORM(q0, q1, q2, q3);
    out.push_back(q0 / n);
    out.push_back(q1 / n);
    out.push_back(q2 / n);
    out.push_back(q3 / n);
    return 0;
}

double SIGN(double v) { return v >= 0.0 ? 1.0 : -1.0; }

double NORM(double a, double b, double c, double d) {
    return std::sqrt(a * a + b * b + c * c + d * d);
}

}  // namespace robot_math
}  // namespace lumo
