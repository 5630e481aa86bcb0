// Tool and frame calibration: the TCP from flange poses about a fixed point (Ceres) or touching
// a plane (linear least squares), and user frames from three taught points.

#include <ceres/ceres.h>
#include <ceres/rotation.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstddef>

#include "robot_math/pose_internal.h"
#include "robot_math/robot_math.h"

namespace lumo {
namespace robot_math {

namespace {

// Angle-axis vector of the rotation factor of a transform's linear part. Eigen matrices are
// column-major, which is what the plain-pointer Ceres conversion reads.
Eigen::Vector3d angleAxisOf(const Eigen::Transform<double, 3, 2, 0>& T) {
    // The factor from_matrix takes, so that a flange with a skewed or reflecting linear part is
    // read the same way here as everywhere else in the library.
    const Eigen::Matrix3d R = detail::rotationFactor(T.linear());
    double q[4];
    ceres::RotationMatrixToQuaternion(R.data(), q);
    Eigen::Vector3d aa;
    ceres::QuaternionToAngleAxis(q, aa.data());
    return aa;
}

Eigen::Vector3d unitOrZero(const Eigen::Vector3d& v) {
    const double n = v.norm();
    return n > 0.0 ? Eigen::Vector3d(v / n) : v;
}

bool isZero(const Eigen::Vector3d& v) { return v.cwiseAbs().maxCoeff() <= 1e-12; }

// Largest magnitude accepted in the fixed-point fit. Ceres reports a residual that is not finite,
// or a cost that overflows, on the log and gives up; values are therefore checked before they
// reach it. Beyond 1e100 the squared residuals come too close to overflowing; no robot cell
// measures anything of that size.
constexpr double kLargestInput = 1e100;

template <typename Derived>
bool usable(const Eigen::MatrixBase<Derived>& m) {
    // Written as "not beyond" so that NaN is refused as well.
    return (m.array().abs() <= kLargestInput).all();
}

bool usable(const Eigen::Transform<double, 3, 2, 0>& flange) { return usable(flange.matrix()); }

}  // namespace

TcpCalibrationResult calibrateTcp(const FlangeTransforms& flanges, const Eigen::Vector3d& tcp0,
                                  const Eigen::Vector3d& point0) {
    TcpCalibrationResult result{tcp0, point0, 0.0, false};
    // Without a flange there is nothing to solve (and no parameter block to share the cost).
    if (flanges.empty() || !usable(tcp0) || !usable(point0)) {
        return result;
    }
    for (const auto& flange : flanges) {
        if (!usable(flange)) {
            return result;
        }
    }
    double tcp[3] = {tcp0.x(), tcp0.y(), tcp0.z()};
    double point[3] = {point0.x(), point0.y(), point0.z()};

    ceres::Problem problem;
    for (const auto& flange : flanges) {
        auto* cost = new ceres::AutoDiffCostFunction<ToolPointEstimator, 3, 3, 3>(
            new ToolPointEstimator(angleAxisOf(flange), flange.translation()));
        problem.AddResidualBlock(cost, nullptr, tcp, point);
    }
    const ceres::Solver::Options options;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);

    result.tcp = Eigen::Vector3d(tcp[0], tcp[1], tcp[2]);
    result.point = Eigen::Vector3d(point[0], point[1], point[2]);
    result.cost = summary.final_cost / static_cast<double>(summary.num_parameter_blocks);
    result.converged = summary.termination_type == ceres::CONVERGENCE;
    return result;
}

bool calibrate_tcp(const std::vector<std::vector<double>>& poses, std::vector<double>& tcp) {
    // A pose of another length has no defined transform; such input is refused instead of being
    // fitted as if it were a flange at the origin. So is a pose that the fit itself would refuse.
    FlangeTransforms flanges;
    flanges.reserve(poses.size());
    for (const auto& pose : poses) {
        if (pose.size() != 6) {
            return false;
        }
        flanges.push_back(to_matrix(pose));
        if (!usable(flanges.back())) {
            return false;
        }
    }
    const TcpCalibrationResult result =
        calibrateTcp(flanges, Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
    tcp.assign({result.tcp.x(), result.tcp.y(), result.tcp.z()});
    return true;
}

int calibrateTCPBasePlane(std::vector<double>& tcp, std::vector<double>& stats,
                          const std::vector<std::vector<double>>& plane_points,
                          const std::vector<std::vector<double>>& poses) {
    if (plane_points.size() < 3) {
        return -1;
    }
    // A plane point without a z value is as unusable as a missing one.
    for (const auto& p : plane_points) {
        if (p.size() < 3) {
            return -1;
        }
    }
    if (poses.size() < 4) {
        return -2;
    }
    // A pose with a value that is not finite cannot be part of the fit either.
    for (const auto& pose : poses) {
        if (pose.size() != 6) {
            return -3;
        }
        for (double v : pose) {
            if (!std::isfinite(v)) {
                return -3;
            }
        }
    }
    Eigen::Vector3d n = fitPlaneToPoints(plane_points);
    const double length = n.norm();
    // Written as "not at least" so that a NaN normal (non-finite plane points) fails too.
    if (!(length >= 1e-6)) {
        return -4;
    }
    n /= length;

    // Every tool tip R_i * tcp + t_i lies on the plane n . p + d = 0: one linear equation in
    // (tcp, d) per pose.
    const Eigen::Index rows = static_cast<Eigen::Index>(poses.size());
    Eigen::MatrixXd A(rows, 4);
    Eigen::VectorXd b(rows);
    for (Eigen::Index i = 0; i < rows; ++i) {
        const Eigen::Transform<double, 3, 2, 0> T = to_matrix(poses[static_cast<std::size_t>(i)]);
        const Eigen::Matrix3d R = detail::rotationFactor(T.linear());
        A.row(i) << n.dot(R.col(0)), n.dot(R.col(1)), n.dot(R.col(2)), 1.0;
        b(i) = -n.dot(T.translation());
    }
    const Eigen::Matrix4d AtA = A.transpose() * A;
    const Eigen::Vector4d Atb = A.transpose() * b;
    const Eigen::Vector4d x = AtA.ldlt().solve(Atb);

    tcp.assign({x(0), x(1), x(2)});
    const Eigen::VectorXd r = A * x - b;
    const double count = static_cast<double>(rows);
    stats.push_back(r.cwiseAbs().sum() / count);
    stats.push_back(std::sqrt(r.squaredNorm() / count));
    stats.push_back(r.cwiseAbs().maxCoeff());
    return 0;
}

bool calibrate_feature(const std::vector<std::vector<double>>& points, int type,
                       std::vector<double>& out) {
    if (points.size() != 3 || type < 0 || type > 5) {
        return false;
    }
    for (const auto& p : points) {
        if (p.size() != 6) {
            return false;
        }
    }
    const Eigen::Vector3d p0(points[0][0], points[0][1], points[0][2]);
    const Eigen::Vector3d p1(points[1][0], points[1][1], points[1][2]);
    const Eigen::Vector3d p2(points[2][0], points[2][1], points[2][2]);
    const Eigen::Vector3d u = unitOrZero(p1 - p0);
    const Eigen::Vector3d v = unitOrZero(p2 - p0);
    const Eigen::Vector3d n = unitOrZero(u.cross(v));
    if (isZero(u) || isZero(v) || isZero(n)) {
        return false;
    }
    const Eigen::Vector3d y = n.cross(u);

    // Columns X, Y, Z per type. u points to the second point, y towards the third within the
    // plane of the three, n is their normal. The odd types pair the axes the other way round;
    // taking -n there keeps the frame right-handed (a pose cannot hold a reflection).
    Eigen::Matrix3d R;
    switch (type) {
        case 0:
            R << u, y, n;
            break;
        case 1:
            R << u, -n, y;
            break;
        case 2:
            R << y, n, u;
            break;
        case 3:
            R << y, u, -n;
            break;
        case 4:
            R << n, u, y;
            break;
        default:
            R << -n, y, u;
            break;
    }
    Eigen::Transform<double, 3, 2, 0> T = Eigen::Transform<double, 3, 2, 0>::Identity();
    T.linear() = R;
    T.translation() = p0;
    out = from_matrix(T);
    return true;
}

}  // namespace robot_math
}  // namespace lumo
