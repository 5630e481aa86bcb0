// Forward kinematics (modified Denavit-Hartenberg), joint stiffness ratios and the mass
// properties of two combined bodies.

#include <Eigen/Dense>
#include <cstddef>

#include "robot_math/robot_math.h"

namespace lumo {
namespace robot_math {

namespace {

Eigen::Vector3d vec(const std::array<double, 3>& v) { return Eigen::Vector3d(v[0], v[1], v[2]); }

Eigen::Matrix3d skew(const std::array<double, 3>& v) {
    const std::array<double, 9> s = skewSymmetricMatrixFromVector(v);
    return Eigen::Map<const Eigen::Matrix3d>(s.data());  // column-major, like the array
}

}  // namespace

int forwardKinematics(std::vector<double>& out, const std::vector<double>& q,
                      const std::vector<double>& tool,
                      const std::vector<std::vector<double>>& params,
                      const std::vector<std::vector<double>>& corrections, int index) {
    if (q.empty() || params.empty()) {
        return -1;
    }
    const std::size_t joints = q.size();
    const std::vector<std::vector<double>> noCorrections(4, std::vector<double>(joints, 0.0));
    const std::vector<std::vector<double>>& corr =
        corrections.empty() ? noCorrections : corrections;
    if (params.size() != 4 || corr.size() != 4) {
        return -2;
    }
    if (index < -1 || index >= static_cast<long long>(joints)) {
        return -4;
    }
    const std::size_t used = index == -1 ? joints : static_cast<std::size_t>(index) + 1;
    // A row too short for the joints in use is a malformed table as much as a missing row is.
    for (int row = 0; row < 4; ++row) {
        if (params[row].size() < used || corr[row].size() < used) {
            return -2;
        }
    }

    std::vector<double> pose(6, 0.0);
    for (std::size_t i = 0; i < used; ++i) {
        const double alpha = params[0][i] + corr[0][i];
        const double a = params[1][i] + corr[1][i];
        const double d = params[2][i] + corr[2][i];
        const double theta = params[3][i] + corr[3][i] + q[i];
        // Modified convention: the preceding link's twist and length first, then the joint's
        // rotation and offset along its Z axis.
        Eigen::Transform<double, 3, 2, 0> link(Eigen::AngleAxisd(alpha, Eigen::Vector3d::UnitX()));
        link.translate(Eigen::Vector3d(a, 0.0, d));
        link.rotate(Eigen::AngleAxisd(theta, Eigen::Vector3d::UnitZ()));
        pose = pose_trans(pose, from_matrix(link));
    }
    if (index == -1) {
        pose = pose_trans(pose, tool);
    }
    out = pose;
    return 0;
}

std::vector<std::vector<double>> calJointStiffRatio(const std::vector<double>& ratios) {
    static const double kX[6] = {0.0, 0.1, 0.4, 0.55, 0.8, 1.0};
    static const double kY[6] = {0.01, 0.05, 0.1, 0.2, 0.6, 1.0};
    std::vector<std::vector<double>> result(2, std::vector<double>(ratios.size(), 0.0));
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        const double r = ratios[i];
        // Closed segments in order: a value on a shared point ends on the later one (the value
        // is the same either way).
        for (int k = 0; k < 5; ++k) {
            if (r >= kX[k] && r <= kX[k + 1]) {
                const double value =
                    kY[k] + (r - kX[k]) * (kY[k + 1] - kY[k]) / (kX[k + 1] - kX[k]);
                result[0][i] = value;
                result[1][i] = value;
            }
        }
    }
    return result;
}

std::array<double, 3> combineCenterOfMass(double m1, const std::array<double, 3>& c1, double m2,
                                          const std::array<double, 3>& c2) {
    const double m = m1 + m2;
    if (!(m > 0.0)) {
        return {0.0, 0.0, 0.0};
    }
    const Eigen::Vector3d c = (m1 * vec(c1) + m2 * vec(c2)) / m;
    return {c.x(), c.y(), c.z()};
}

std::array<double, 9> skewSymmetricMatrixFromVector(const std::array<double, 3>& v) {
    return {0.0, v[2], -v[1], -v[2], 0.0, v[0], v[1], -v[0], 0.0};
}

std::array<double, 9> combineInertiaTensor(double m1, const std::array<double, 3>& c1,
                                           const std::array<double, 9>& I1, double m2,
                                           const std::array<double, 3>& c2,
                                           const std::array<double, 9>& I2, double m,
                                           const std::array<double, 3>& c) {
    std::array<double, 9> result{};
    if (m == 0.0) {
        return result;
    }
    const Eigen::Matrix3d t1 = m1 == 0.0
                                   ? Eigen::Matrix3d::Zero()
                                   : Eigen::Matrix3d(Eigen::Map<const Eigen::Matrix3d>(I1.data()));
    const Eigen::Matrix3d t2 = m2 == 0.0
                                   ? Eigen::Matrix3d::Zero()
                                   : Eigen::Matrix3d(Eigen::Map<const Eigen::Matrix3d>(I2.data()));
    const Eigen::Matrix3d s1 = skew(c1);
    const Eigen::Matrix3d s2 = skew(c2);
    const Eigen::Matrix3d s = skew(c);
    // Parallel-axis rule: each body's tensor moved to the origin (-S*S = |c|^2 E - c c^T), the
    // sum moved back to the combined centre of mass.
    const Eigen::Matrix3d combined = (t1 - m1 * s1 * s1) + (t2 - m2 * s2 * s2) + m * s * s;
    Eigen::Map<Eigen::Matrix3d>(result.data()) = combined;
    return result;
}

}  // namespace robot_math
}  // namespace lumo
