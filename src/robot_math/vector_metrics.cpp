// Three-component vector helpers, distances and equality between poses, and interpolation.

#include <ceres/rotation.h>

#include <algorithm>
#include <cmath>

#include "robot_math/pose_internal.h"
#include "robot_math/robot_math.h"

namespace lumo {
namespace robot_math {

namespace {

bool isPose(const std::vector<double>& v) { return v.size() == 6; }

// Callers pass at least three (or four) values. A shorter vector would otherwise be read past
// its end; its missing components count as zero instead.
double at(const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }

Eigen::Vector3d vec3(const std::vector<double>& v) { return {at(v, 0), at(v, 1), at(v, 2)}; }

std::vector<double> toStd(const Eigen::Vector3d& v) { return {v.x(), v.y(), v.z()}; }

}  // namespace

std::vector<double> cross(const std::vector<double>& a, const std::vector<double>& b) {
    return toStd(vec3(a).cross(vec3(b)));
}

std::vector<double> cross_product(const std::vector<double>& a, const std::vector<double>& b) {
    return cross(a, b);
}

std::vector<double> sub(const std::vector<double>& a, const std::vector<double>& b) {
    return toStd(vec3(a) - vec3(b));
}

std::vector<double> div_num(const std::vector<double>& v, double s) {
    return {at(v, 0) / s, at(v, 1) / s, at(v, 2) / s};
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    return vec3(a).dot(vec3(b));
}

double norm(const std::vector<double>& v) { return vec3(v).norm(); }

bool arePointsCollinear(const std::vector<double>& p1, const std::vector<double>& p2,
                        const std::vector<double>& p3) {
    const Eigen::Vector3d c = (vec3(p2) - vec3(p1)).cross(vec3(p3) - vec3(p1));
    return std::abs(c.x()) < 0.001 && std::abs(c.y()) < 0.001 && std::abs(c.z()) < 0.001;
}

double pose_distance(const std::vector<double>& a, const std::vector<double>& b) {
    if (!isPose(a) || !isPose(b)) {
        return 0.0;
    }
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    const double dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double pose_angle_distance(const std::vector<double>& a, const std::vector<double>& b) {
    if (!isPose(a) || !isPose(b)) {
        return 0.0;
    }
    const Eigen::Matrix3d ra = to_matrix(a).linear();
    const Eigen::Matrix3d rb = to_matrix(b).linear();
    const Eigen::Matrix3d relative = detail::rotationFactor(ra.inverse() * rb);
    // Eigen stores column-major, which is the layout Ceres' plain-pointer conversion reads.
    double q[4];
    ceres::RotationMatrixToQuaternion(relative.data(), q);
    double angleAxis[3];
    ceres::QuaternionToAngleAxis(q, angleAxis);
    return std::sqrt(angleAxis[0] * angleAxis[0] + angleAxis[1] * angleAxis[1] +
                     angleAxis[2] * angleAxis[2]);
}

bool pose_equal(const std::vector<double>& a, const std::vector<double>& b, double eps) {
    if (!isPose(a) || !isPose(b)) {
        return false;
    }
    // Relative tolerance in the manner of Eigen's isApprox: |u - v|^2 <= eps^2 min(|u|^2, |v|^2).
    const double eps2 = eps * eps;
    const Eigen::Vector3d ta(a[0], a[1], a[2]);
    const Eigen::Vector3d tb(b[0], b[1], b[2]);
    const bool positionsMatch =
        (ta - tb).squaredNorm() <= eps2 * std::min(ta.squaredNorm(), tb.squaredNorm());
    if (!positionsMatch) {
        return false;
    }
    const Eigen::Vector4d qa = detail::quaternionOfPose(a).coeffs();
    const Eigen::Vector4d qb = detail::quaternionOfPose(b).coeffs();
    const double bound = eps2 * std::min(qa.squaredNorm(), qb.squaredNorm());
    // q and -q are the same rotation.
    return (qa - qb).squaredNorm() <= bound || (qa + qb).squaredNorm() <= bound;
}

std::vector<double> slerp_interp(std::vector<double>& q0, std::vector<double>& q1, double t) {
    const Eigen::Vector4d a(at(q0, 0), at(q0, 1), at(q0, 2), at(q0, 3));
    Eigen::Vector4d b(at(q1, 0), at(q1, 1), at(q1, 2), at(q1, 3));
    double d = a.dot(b);
    if (d < 0.0) {
        // Of q1 and -q1, take the one on the shorter arc.
        b = -b;
        d = -d;
    }
    // Near-parallel quaternions: sin(theta) is too small to divide by reliably, blend linearly. The
    // threshold is the single-precision value of 0.99995.
    constexpr double kLinearThreshold = 0.9999499917030334;
    double k0 = 1.0 - t;
    double k1 = t;
    if (!(d > kLinearThreshold)) {
        const double s = std::sqrt(1.0 - d * d);
        const double theta = std::atan2(s, d);
        k0 = std::sin((1.0 - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    Eigen::Vector4d q = k0 * a + k1 * b;
    const double n2 = q.squaredNorm();
    if (n2 > 0.0) {
        q /= std::sqrt(n2);
    }
    return {q[0], q[1], q[2], q[3]};
}

std::vector<double> interpolate_pose(const std::vector<double>& a, const std::vector<double>& b,
                                     double t) {
    if (!isPose(a) || !isPose(b)) {
        return {};
    }
    if (t < 0.0) {
        return a;
    }
    if (t > 1.0) {
        return b;
    }
    const Eigen::Quaterniond qa = detail::quaternionOfPose(a);
    const Eigen::Quaterniond qb = detail::quaternionOfPose(b);
    Eigen::Transform<double, 3, 2, 0> m = Eigen::Transform<double, 3, 2, 0>::Identity();
    m.linear() = qa.slerp(t, qb).toRotationMatrix();
    m.translation() = Eigen::Vector3d(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]),
                                      a[2] + t * (b[2] - a[2]));
    return from_matrix(m);
}

}  // namespace robot_math
}  // namespace lumo
