// Circles through three points and the sampled straight, circular and spiral paths.

#include <Eigen/Dense>
#include <cmath>
#include <cstddef>

#include "robot_math/robot_math.h"

namespace lumo {
namespace robot_math {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

Eigen::Vector3d position(const std::vector<double>& p) { return Eigen::Vector3d(p[0], p[1], p[2]); }

std::vector<double> angles(const std::vector<double>& pose) { return {pose[3], pose[4], pose[5]}; }

// Orientation at fraction f between two poses: slerp of their quaternions, back to angles.
std::vector<double> interpolatedAngles(const std::vector<double>& from,
                                       const std::vector<double>& to, double f) {
    std::vector<double> q0 = rpy_to_quaternion(angles(from));
    std::vector<double> q1 = rpy_to_quaternion(angles(to));
    return quaternion_to_rpy(slerp_interp(q0, q1, f));
}

// The circle through three poses as a frame: origin at the centre, X towards p1, Z along the
// direction of travel p1 -> p2 -> p3, so that the angles of p1, p2, p3 about Z increase.
class CircleFrame {
public:
    bool build(const std::vector<double>& p1, const std::vector<double>& p2,
               const std::vector<double>& p3) {
        std::vector<double> centre;
        if (!circleCenter(p1, p2, p3, centre, radius_)) {
            return false;
        }
        const Eigen::Vector3d c(centre[0], centre[1], centre[2]);
        const Eigen::Vector3d x = (position(p1) - c) / radius_;
        const Eigen::Vector3d z =
            (position(p2) - position(p1)).cross(position(p3) - position(p2)).normalized();
        const Eigen::Vector3d y = z.cross(x);
        const double m[9] = {x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()};
        std::vector<double> q;
        MatrixToQuaternion(m, q);
        const std::vector<double> rpy = quaternion_to_rpy(q);
        pose_ = {c.x(), c.y(), c.z(), rpy[0], rpy[1], rpy[2]};
        inverse_ = pose_inverse(pose_);
        first_ = p1;
        return true;
    }

    // Angle of a position about the circle's Z axis, in [0, 2 pi); 0 for p1.
    double angleOf(const std::vector<double>& p) const {
        const std::vector<double> local = pose_trans(inverse_, {p[0], p[1], p[2], 0.0, 0.0, 0.0});
        double phi = std::atan2(local[1], local[0]);
        if (local[1] < 0.0) {
            phi += kTwoPi;
        }
        return phi;
    }

    // Position on the circle at the angle phi.
    std::vector<double> pointAt(double phi) const {
        std::vector<double> p = pose_trans(
            pose_, {radius_ * std::cos(phi), radius_ * std::sin(phi), 0.0, 0.0, 0.0, 0.0});
        p.resize(3);
        return p;
    }

    // p1's orientation carried to the angle phi. Both inner compositions take the local pose
    // first and the circle frame second, so the rotation is R1 * Rc^T * Rz(phi) * Rc: a turn
    // applied in p1's own frame, about the axis Rc^T * z. That is the rigid carry round the
    // circle only when p1's Z axis is the circle's axis (e.g. an upright tool on a horizontal
    // circle); it is the established behaviour of this mode and is kept as it is.
    std::vector<double> carriedAngles(double phi) const {
        std::vector<double> b1 = pose_trans(inverse_, {first_[0], first_[1], first_[2], 0, 0, 0});
        b1[3] = b1[4] = b1[5] = 0.0;
        const std::vector<double> base = pose_trans(first_, pose_inverse(pose_trans(b1, pose_)));
        const double wrapped = std::atan2(std::sin(phi), std::cos(phi));
        const std::vector<double> a = {
            radius_ * std::cos(phi), radius_ * std::sin(phi), 0.0, 0.0, 0.0, wrapped};
        return angles(pose_trans(base, pose_trans(a, pose_)));
    }

private:
    std::vector<double> pose_;
    std::vector<double> inverse_;
    std::vector<double> first_;
    double radius_ = 0.0;
};

std::vector<double> concat(const std::vector<double>& xyz, const std::vector<double>& rpy) {
    return {xyz[0], xyz[1], xyz[2], rpy[0], rpy[1], rpy[2]};
}

}  // namespace

bool circleCenter(const std::vector<double>& p1, const std::vector<double>& p2,
                  const std::vector<double>& p3, std::vector<double>& centre, double& radius) {
    if (p1.size() < 3 || p2.size() < 3 || p3.size() < 3) {
        return false;
    }
    const Eigen::Vector3d a = position(p1);
    const Eigen::Vector3d d1 = position(p2) - a;
    const Eigen::Vector3d d2 = position(p3) - a;
    const double l1 = d1.norm();
    const double l2 = d2.norm();
    // Two coincident points leave a zero chord whose direction is 0/0; the collinearity test below
    // cannot see that, so it is caught here instead of answering true with a NaN centre.
    if (l1 == 0.0 || l2 == 0.0) {
        return false;
    }
    const Eigen::Vector3d u1 = d1 / l1;
    const Eigen::Vector3d u2 = d2 / l2;
    if (u1.cross(u2) == Eigen::Vector3d::Zero()) {
        return false;
    }
    // In the plane's own frame (e1 along the first chord, e2 perpendicular to it) the centre is
    // (half the first chord, h), equidistant from p1, p2 and p3.
    const Eigen::Vector3d e1 = u1;
    const Eigen::Vector3d n = d2.cross(d1).normalized();
    const Eigen::Vector3d e2 = n.cross(e1);
    const double half = d1.dot(e1) / 2.0;
    const double bx = d2.dot(e1);
    const double by = d2.dot(e2);
    const double h = ((bx - half) * (bx - half) + by * by - half * half) / (2.0 * by);
    const Eigen::Vector3d c = a + half * e1 + h * e2;
    centre.assign({c.x(), c.y(), c.z()});
    radius = (c - a).norm();
    return true;
}

bool circleFourthPoint(const std::vector<double>& p1, const std::vector<double>& p2,
                       const std::vector<double>& p3, int mode, std::vector<double>& out) {
    if (p1.size() != 6 || p2.size() != 6 || p3.size() != 6) {
        return false;
    }
    CircleFrame circle;
    if (!circle.build(p1, p2, p3)) {
        return false;
    }
    const double phi3 = circle.angleOf(p3);
    const double phi2 = circle.angleOf(p2);
    const double phi = phi2 <= phi3 ? phi3 / 2.0 + kPi : phi3 / 2.0;
    const std::vector<double> point = circle.pointAt(phi);
    out.insert(out.end(), point.begin(), point.end());
    std::vector<double> rpy;
    if (mode == 0) {
        rpy = circle.carriedAngles(phi);
    } else if (mode == 1) {
        rpy = interpolatedAngles(p1, p3, 0.5);
    } else {
        return false;
    }
    out.insert(out.end(), rpy.begin(), rpy.end());
    return true;
}

bool calculateArcPoint(const std::vector<double>& p1, const std::vector<double>& p2,
                       const std::vector<double>& p3, int mode, double t,
                       std::vector<std::vector<double>>& out) {
    // Written as "not within" so that a t that is not a number is refused as well.
    if (p1.size() != 6 || p2.size() != 6 || p3.size() != 6 || !(t >= 0.0 && t <= 1.0)) {
        return false;
    }
    CircleFrame circle;
    if (!circle.build(p1, p2, p3)) {
        return false;
    }
    const double turn = kTwoPi * t;
    const double phi2 = circle.angleOf(p2);
    const double phi3 = circle.angleOf(p3);
    double end = 0.0;
    double via = 0.0;
    if (phi2 <= phi3) {
        end = turn;
        via = turn > phi2 ? phi2 : turn / 2.0;
    } else {
        end = kTwoPi - turn;
        via = kTwoPi - phi2 > turn ? kTwoPi - turn / 2.0 : phi2;
    }

    out.clear();
    out.push_back(p1);
    if (via == phi2) {
        out.push_back(p2);
    } else if (mode == 0) {
        out.push_back(concat(circle.pointAt(via), circle.carriedAngles(via)));
    } else if (mode == 1) {
        out.push_back(concat(circle.pointAt(via), interpolatedAngles(p1, p2, via / phi2)));
    } else {
        return false;
    }

    if (mode == 0) {
        out.push_back(concat(circle.pointAt(end), circle.carriedAngles(end)));
    } else if (mode == 1) {
        // The end orientation follows the end angle: the share of the arc p1 -> p3 up to p3, and
        // beyond p3 the share of the way back to p1 that closes the circle.
        double f = end / phi3;
        if (f > 1.0) {
            f = (kTwoPi - end) / (kTwoPi - phi3);
        }
        out.push_back(concat(circle.pointAt(end), interpolatedAngles(p1, p3, f)));
    } else {
        return false;
    }
    return true;
}

std::vector<std::vector<double>> pathMovel(const std::vector<double>& p1, double a,
                                           const std::vector<double>& p2, double b, double step) {
    std::vector<std::vector<double>> path;
    // A step that is not positive would never leave the sampling loop.
    if (p1.size() != 6 || p2.size() != 6 || !(step > 0.0)) {
        return path;
    }
    const Eigen::Vector3d start = position(p1);
    const Eigen::Vector3d d = position(p2) - start;
    const double length = d.norm();
    const double end = length - b;
    std::vector<double> q1 = rpy_to_quaternion(angles(p1));
    std::vector<double> q2 = rpy_to_quaternion(angles(p2));

    // With p1 and p2 at one position there is no distance to divide by; every sample is then
    // the end pose.
    const auto poseAt = [&](double s) {
        const double f = length > 0.0 ? s / length : 1.0;
        const Eigen::Vector3d p = start + f * d;
        const std::vector<double> rpy = quaternion_to_rpy(slerp_interp(q1, q2, f));
        return std::vector<double>{p.x(), p.y(), p.z(), rpy[0], rpy[1], rpy[2]};
    };
    // Samples at a + k * step (not a running sum, so that rounding does not add a sample just
    // short of the end).
    for (std::size_t k = 0;; ++k) {
        const double s = a + static_cast<double>(k) * step;
        if (!(s < end)) {
            break;
        }
        path.push_back(poseAt(s));
    }
    path.push_back(poseAt(end));
    return path;
}

std::vector<std::vector<double>> pathMovec(const std::vector<double>& p1, double a,
                                           const std::vector<double>& p2,
                                           const std::vector<double>& p3, double b, double step) {
    std::vector<std::vector<double>> path;
    if (p1.size() != 6 || p2.size() != 6 || p3.size() != 6 || !(step > 0.0)) {
        return path;
    }
    const Eigen::Vector3d start = position(p1);
    const Eigen::Vector3d d2 = position(p2) - start;
    const Eigen::Vector3d d3 = position(p3) - start;
    const bool short2 = d2.norm() < 1e-4;
    const bool short3 = d3.norm() < 1e-4;
    if (short2 && short3) {
        return path;
    }
    if (short2 || short3) {
        return pathMovel(p1, a, p3, b, step);
    }
    const Eigen::Vector3d cr = d2.normalized().cross(d3.normalized());
    if (cr == Eigen::Vector3d::Zero() || cr.cwiseAbs().sum() < 1e-5) {
        return pathMovel(p1, a, p3, b, step);
    }

    std::vector<double> centre;
    double radius = 0.0;
    if (!circleCenter(p1, p2, p3, centre, radius)) {
        return pathMovel(p1, a, p3, b, step);
    }
    const Eigen::Vector3d c(centre[0], centre[1], centre[2]);
    const Eigen::Vector3d x = (start - c) / radius;
    const Eigen::Vector3d n = d2.cross(d3).normalized();
    const Eigen::Vector3d y = n.cross(x);
    Eigen::Matrix4d frame = Eigen::Matrix4d::Identity();
    frame.block<3, 1>(0, 0) = x;
    frame.block<3, 1>(0, 1) = y;
    frame.block<3, 1>(0, 2) = n;
    frame.block<3, 1>(0, 3) = c;
    const Eigen::Vector4d local = frame.inverse() * position(p3).homogeneous();
    double arc = std::atan2(local.y(), local.x());
    if (arc < 0.0) {
        arc += kTwoPi;
    }

    std::vector<double> q1 = rpy_to_quaternion(angles(p1));
    std::vector<double> q3 = rpy_to_quaternion(angles(p3));
    for (std::size_t k = 0;; ++k) {
        const double phi = static_cast<double>(k) * step;
        if (!(phi < arc)) {
            break;
        }
        const Eigen::Vector3d p = c + radius * (std::cos(phi) * x + std::sin(phi) * y);
        const std::vector<double> rpy = quaternion_to_rpy(slerp_interp(q1, q3, phi / arc));
        path.push_back({p.x(), p.y(), p.z(), rpy[0], rpy[1], rpy[2]});
    }
    return path;
}

std::vector<std::vector<double>> pathMoveSpiral(const std::vector<double>& start,
                                                const std::vector<double>& centre, int type,
                                                double total, double radial, double axial,
                                                double step) {
    std::vector<std::vector<double>> points;
    if (start.size() != 6 || centre.size() != 6 || type < 0 || type > 2) {
        return points;
    }
    if (total > 0.0 && !(step > 0.0)) {
        return points;
    }
    // The spiral's plane holds start - centre and leans towards the chosen base plane through an
    // auxiliary point offset from the centre in that plane's two coordinates.
    static const int kOffsetAxes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    static const int kNudgeAxis[3] = {0, 1, 2};
    std::vector<double> aux = {centre[0], centre[1], centre[2]};
    aux[kOffsetAxes[type][0]] += 0.02;
    aux[kOffsetAxes[type][1]] += 0.02;
    if (arePointsCollinear(start, centre, aux)) {
        aux[kNudgeAxis[type]] += 0.01;
    }

    const Eigen::Vector3d c = position(centre);
    const Eigen::Vector3d a = position(start) - c;
    const double r0 = a.norm();
    // A spiral that starts at its centre has no direction to start from.
    if (r0 == 0.0) {
        return points;
    }
    const Eigen::Vector3d n = a.cross(position(aux) - c);
    const Eigen::Vector3d x = a / r0;
    const Eigen::Vector3d y = n.cross(a).normalized();
    const Eigen::Vector3d z = n.normalized();
    const double kr = radial / kTwoPi;
    const double kz = axial / kTwoPi;

    const auto pointAt = [&](double angle, double grow) {
        const Eigen::Vector3d p =
            c + (r0 + kr * grow) * (std::cos(angle) * x + std::sin(angle) * y) + kz * grow * z;
        return std::vector<double>{p.x(), p.y(), p.z()};
    };
    if (total > 0.0) {
        for (std::size_t k = 0;; ++k) {
            const double theta = static_cast<double>(k) * step;
            if (!(theta < total)) {
                break;
            }
            points.push_back(pointAt(theta, theta));
        }
        points.push_back(pointAt(total, total));
    } else {
        points.push_back(pointAt(-total, total));
    }
    return points;
}

}  // namespace robot_math
}  // namespace lumo
