// Frame adjustment, pose deltas and wrench transforms.

#include <Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "robot_math/robot_math.h"

namespace lumo {
namespace robot_math {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Largest |pitch| still treated as regular (pi/2 - 1e-12 in double precision).
constexpr double kPitchLimit = 1.5707963267938965;

// Angles read straight from a rotation matrix, without first reducing it to a rotation: pitch
// from -M20, and at the pitch singularity roll 0 with the yaw carrying the rest.
void anglesOf(const Eigen::Matrix3d& m, double* rx, double* ry, double* rz) {
    *ry = std::atan2(-m(2, 0), std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0)));
    if (std::abs(*ry) > kPitchLimit) {
        *rx = 0.0;
        *rz = std::atan2(-m(0, 1), m(1, 1));
    } else {
        *rx = std::atan2(m(2, 1), m(2, 2));
        *rz = std::atan2(m(1, 0), m(0, 0));
    }
}

// Rotation by theta about the unit axis a (Rodrigues).
Eigen::Matrix3d rodrigues(const Eigen::Vector3d& a, double theta) {
    Eigen::Matrix3d skew;
    skew << 0.0, -a.z(), a.y(), a.z(), 0.0, -a.x(), -a.y(), a.x(), 0.0;
    return std::cos(theta) * Eigen::Matrix3d::Identity() +
           (1.0 - std::cos(theta)) * a * a.transpose() + std::sin(theta) * skew;
}

Eigen::Vector3d unitOrZero(const Eigen::Vector3d& v) {
    const double n = v.norm();
    return n > 0.0 ? Eigen::Vector3d(v / n) : v;
}

std::vector<double> zeros() { return std::vector<double>(6, 0.0); }

}  // namespace

std::vector<double> changeFTBase(const std::vector<double>& pose,
                                 const std::vector<double>& wrench) {
    if (pose.size() != 6 || wrench.size() != 6) {
        return zeros();
    }
    const Eigen::Matrix3d R = to_matrix(pose).rotation();
    const Eigen::Vector3d f = R * Eigen::Vector3d(wrench[0], wrench[1], wrench[2]);
    const Eigen::Vector3d t = R * Eigen::Vector3d(wrench[3], wrench[4], wrench[5]);
    return {f.x(), f.y(), f.z(), t.x(), t.y(), t.z()};
}

std::vector<double> changeFTFrame(const std::vector<double>& pose,
                                  const std::vector<double>& wrench) {
    if (pose.size() != 6 || wrench.size() != 6) {
        return zeros();
    }
    const Eigen::Transform<double, 3, 2, 0> T = to_matrix(pose);
    const Eigen::Matrix3d R = T.rotation();
    const Eigen::Vector3d f = R * Eigen::Vector3d(wrench[0], wrench[1], wrench[2]);
    const Eigen::Vector3d t =
        R * Eigen::Vector3d(wrench[3], wrench[4], wrench[5]) + T.translation().cross(f);
    return {f.x(), f.y(), f.z(), t.x(), t.y(), t.z()};
}

std::vector<double> transferRefFrame(const std::vector<double>& pose, const double* direction,
                                     int type) {
    if (type != 1 && type != 2) {
        return {};
    }
    const Eigen::Transform<double, 3, 2, 0> T = to_matrix(pose);
    const Eigen::Matrix3d R = T.rotation();
    const Eigen::Vector3d k = unitOrZero(Eigen::Vector3d(direction[0], direction[1], direction[2]));

    Eigen::Vector3d x, y, z;
    if (type == 1) {
        // A zero direction cannot become an axis; the frame built from it would be singular and
        // its "rotation" arbitrary. The pose stays as it is, as type 2 does for a direction it
        // cannot use.
        if (k == Eigen::Vector3d::Zero()) {
            return pose;
        }
        const Eigen::Matrix3d across = Eigen::Matrix3d::Identity() - k * k.transpose();
        const Eigen::Vector3d xp = across * R.col(0);
        if (xp.norm() >= 1e-4) {
            x = xp.normalized();
            y = k;
            z = x.cross(k).normalized();
        } else {
            // The pose's X axis lies along the direction: build from its Z axis instead.
            z = unitOrZero(across * R.col(2));
            x = unitOrZero(k.cross(z));
            y = k;
        }
    } else {
        z = R.col(2);
        const Eigen::Vector3d xp = (Eigen::Matrix3d::Identity() - z * z.transpose()) * k;
        if (xp.norm() < 1e-4) {
            return pose;
        }
        x = xp.normalized();
        y = z.cross(x).normalized();
    }
    Eigen::Transform<double, 3, 2, 0> F = Eigen::Transform<double, 3, 2, 0>::Identity();
    F.linear().col(0) = x;
    F.linear().col(1) = y;
    F.linear().col(2) = z;
    F.translation() = T.translation();
    return from_matrix(F);
}

std::vector<double> changePoseWithXYRef(const std::vector<double>& pose,
                                        const std::vector<double>& ref) {
    // Both are read as full poses; shorter vectors are refused rather than read past their end.
    if (pose.size() != 6 || ref.size() != 6) {
        return zeros();
    }
    double rp[3][3];
    double rr[3][3];
    eulerToRotation(pose.data() + 3, rp);
    eulerToRotation(ref.data() + 3, rr);
    const std::vector<double> z = {rp[0][2], rp[1][2], rp[2][2]};
    const std::vector<double> refY = {rr[0][1], rr[1][1], rr[2][1]};
    const std::vector<double> xc = cross_product(refY, z);
    const double xn = norm(xc);
    // With the pose's Z axis along the reference's Y axis every X is perpendicular to that Y;
    // there is nothing to turn, and dividing by the zero cross product would give NaN.
    if (!(xn >= 1e-12)) {
        return pose;
    }
    const std::vector<double> x = div_num(xc, xn);
    const std::vector<double> yc = cross_product(z, x);
    const std::vector<double> y = div_num(yc, norm(yc));

    Eigen::Matrix3d m;
    m << x[0], y[0], z[0], x[1], y[1], z[1], x[2], y[2], z[2];
    double rx = 0.0, ry = 0.0, rz = 0.0;
    anglesOf(m, &rx, &ry, &rz);
    return {pose[0], pose[1], pose[2], rx, ry, rz};
}

std::vector<double> addDeltaPose(const std::vector<double>& pose,
                                 const std::vector<double>& delta) {
    if (pose.size() != 6 || delta.size() != 6) {
        return zeros();
    }
    const Eigen::Matrix3d R = to_matrix(pose).rotation();
    // The rotation vector is given in the reference frame; in the pose's own frame it is
    // R^-1 * w, and turning by it there (R * D) equals turning by w in the reference frame.
    const Eigen::Vector3d local = R.inverse() * Eigen::Vector3d(delta[3], delta[4], delta[5]);
    const double theta = local.norm();
    const Eigen::Vector3d axis =
        theta < 1e-10 ? Eigen::Vector3d::UnitX() : Eigen::Vector3d(local / theta);
    const Eigen::Matrix3d turned = R * rodrigues(axis, theta);
    double rx = 0.0, ry = 0.0, rz = 0.0;
    anglesOf(turned, &rx, &ry, &rz);
    return {pose[0] + delta[0], pose[1] + delta[1], pose[2] + delta[2], rx, ry, rz};
}

bool utlCalDeltaPose(const std::vector<double>& samples, const double& reference,
                     const double& radius, const double& gain, std::vector<double>& out) {
    const std::size_t count = samples.size();
    if (count <= 3) {
        return false;
    }
    double mean = 0.0;
    for (double s : samples) {
        mean += s;
    }
    mean /= static_cast<double>(count);

    // The samples are heights measured at equally spaced angles on a circle.
    std::vector<std::vector<double>> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(count);
        points.push_back({radius * std::cos(angle), radius * std::sin(angle), samples[i]});
    }
    // The largest double as reference z makes the fitted normal point upwards (z >= 0).
    std::vector<double> plane = {0.0, 0.0, 0.0, 0.0};
    if (!definePlane(points, {0.0, 0.0, DBL_MAX}, plane)) {
        return false;
    }

    Eigen::Vector3d n(plane[0], plane[1], plane[2]);
    n /= n.norm();
    const double height = mean - reference;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(n(i)) < 1e-6) {
            n(i) = 0.0;
        }
    }
    double rx = 0.0, ry = 0.0, rz = 0.0;
    if (n.x() != 0.0 || n.y() != 0.0) {
        // The tilt turns the Z axis onto the normal: about Z x n, by the angle between them.
        const Eigen::Vector3d axis = Eigen::Vector3d(-n.y(), n.x(), 0.0).normalized();
        const double cosine = std::min(1.0, std::max(-1.0, n.z() / n.norm()));
        double theta = std::acos(cosine);
        if (std::abs(theta - kPi) < 1e-6) {
            theta = 0.0;
        }
        if (theta >= 1e-6) {
            anglesOf(rodrigues(axis, theta), &rx, &ry, &rz);
        }
    }
    out = {0.0, 0.0, gain * height, gain * rx, gain * ry, gain * rz};
    return true;
}

}  // namespace robot_math
}  // namespace lumo
