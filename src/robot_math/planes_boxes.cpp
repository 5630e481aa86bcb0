// Planes and boxes: plane distances, planes from poses and displacements, plane fits, and the
// oriented box as six face planes.

#include <Eigen/Dense>
#include <cmath>
#include <cstddef>
#include <limits>

#include "robot_math/robot_math.h"

namespace lumo {
namespace robot_math {

namespace {

// The normalisations of getPlanePose leave a zero vector as it is instead of producing NaN.
Eigen::Vector3d normalizedOrZero(const Eigen::Vector3d& v) {
    const double n = v.norm();
    return n > 0.0 ? Eigen::Vector3d(v / n) : v;
}

}  // namespace

double getPlaneDistance(const double* plane, const double* point) {
    return plane[0] * point[0] + plane[1] * point[1] + plane[2] * point[2] + plane[3];
}

void getCubic(const double* pose, const double* size, double planes[6][4]) {
    double R[3][3];
    eulerToRotation(pose + 3, R);
    const double p[3] = {pose[0], pose[1], pose[2]};
    for (int i = 0; i < 3; ++i) {
        const double c[3] = {R[0][i], R[1][i], R[2][i]};
        const double cp = c[0] * p[0] + c[1] * p[1] + c[2] * p[2];
        const double half = size[i] / 2.0;
        // -axis face: distance -c . (P - p) - half.
        planes[i][0] = -c[0];
        planes[i][1] = -c[1];
        planes[i][2] = -c[2];
        planes[i][3] = cp - half;
        // +axis face: distance c . (P - p) - half.
        planes[i + 3][0] = c[0];
        planes[i + 3][1] = c[1];
        planes[i + 3][2] = c[2];
        planes[i + 3][3] = -cp - half;
    }
}

int isIncludeCubic(const double planes[6][4], const double* point) {
    for (int i = 0; i < 6; ++i) {
        if (getPlaneDistance(planes[i], point) > 0.0) {
            return -1;
        }
    }
    return 1;
}

std::vector<double> calculatePlaneFromPose(const std::vector<double>& pose, double offset) {
    const Eigen::Transform<double, 3, 2, 0> T = to_matrix(pose);
    const Eigen::Vector3d z = T.linear().col(2);
    const Eigen::Vector3d p = T.translation();
    return {-z.x(), -z.y(), -z.z(), z.dot(p) + offset};
}

std::vector<double> calculatePlaneFromReferenceDisplacement(const std::vector<double>& ref,
                                                            double a, double b, bool flip) {
    std::vector<double> plane = ref;
    plane.push_back(flip ? -(a + b) : (a + b));
    return plane;
}

std::vector<double> getPlanePose(const std::vector<double>& n, double a, double b, bool positive) {
    if (n.size() < 3) {
        return std::vector<double>(6, 0.0);
    }
    const Eigen::Vector3d normal(n[0], n[1], n[2]);
    const double s = (a + b) * (positive ? 1.0 : -1.0);
    // A zero normal has no direction to place the origin along; it stays at the origin rather
    // than becoming NaN.
    const Eigen::Vector3d origin = s * normalizedOrZero(normal);

    // Auxiliary direction perpendicular to the normal: from the base X axis, or from the base Y
    // axis when the normal lies along X.
    Eigen::Vector3d h = normal.cross(Eigen::Vector3d::UnitX());
    if (h.cwiseAbs().maxCoeff() <= 1e-12) {
        h = normal.cross(Eigen::Vector3d::UnitY());
    }
    Eigen::Transform<double, 3, 2, 0> T = Eigen::Transform<double, 3, 2, 0>::Identity();
    T.linear().col(0) = normalizedOrZero(h.cross(normal));
    T.linear().col(1) = normalizedOrZero(h);
    T.linear().col(2) = normalizedOrZero(normal);
    T.translation() = origin;
    return from_matrix(T);
}

Eigen::Matrix<double, 3, 1, 0, 3, 1> fitPlaneToPoints(
    const std::vector<std::vector<double>>& points) {
    // Without points the centroid is 0/0: NaN in every component, which callers may test for.
    if (points.empty()) {
        return Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN());
    }
    // A point that has no z: there is no plane to fit, and the zero vector says "no normal"
    // (callers test its length).
    for (const auto& p : points) {
        if (p.size() < 3) {
            return Eigen::Vector3d::Zero();
        }
    }
    const double count = static_cast<double>(points.size());
    Eigen::Vector3d centroid = Eigen::Vector3d::Zero();
    for (const auto& p : points) {
        centroid += Eigen::Vector3d(p[0], p[1], p[2]);
    }
    centroid /= count;

    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (const auto& p : points) {
        const Eigen::Vector3d d = Eigen::Vector3d(p[0], p[1], p[2]) - centroid;
        covariance += d * d.transpose();
    }
    covariance /= count;

    // Eigenvalues come in increasing order: the first eigenvector is the direction of least
    // spread, the plane normal.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
    Eigen::Vector3d normal = solver.eigenvectors().col(0);
    if (normal.dot(centroid) < 0.0) {
        normal = -normal;
    }
    const double squared = normal.squaredNorm();
    if (squared > 0.0) {
        normal /= std::sqrt(squared);
    }
    return normal;
}

bool definePlane(const std::vector<std::vector<double>>& points, const std::vector<double>& ref,
                 std::vector<double>& plane) {
    if (points.size() < 3 || points.front().size() != 3 || ref.size() != 3) {
        return false;
    }
    // Every point is read up to its z value; a later point without one is rejected rather than
    // read past its end.
    for (const auto& p : points) {
        if (p.size() < 3) {
            return false;
        }
    }
    const Eigen::Index rows = static_cast<Eigen::Index>(points.size());
    Eigen::MatrixXd A(rows, 3);
    for (Eigen::Index i = 0; i < rows; ++i) {
        const auto& p = points[static_cast<std::size_t>(i)];
        A.row(i) << p[0], p[1], p[2];
    }
    const Eigen::VectorXd rhs = Eigen::VectorXd::Constant(rows, -1.0);

    // Normal equations solved with column pivoting: a rank-deficient system (points on a plane
    // through the origin) still yields a finite v, which the residual test below then rejects.
    const Eigen::Matrix3d AtA = A.transpose() * A;
    const Eigen::Vector3d Atb = A.transpose() * rhs;
    const Eigen::Vector3d v = AtA.colPivHouseholderQr().solve(Atb);

    // Written as "not within" so that a NaN residual (non-finite points) is rejected as well.
    const double residual = (A * v - rhs).squaredNorm();
    if (!(residual / static_cast<double>(rows) <= 0.5)) {
        return false;
    }

    const Eigen::Vector3d r(ref[0], ref[1], ref[2]);
    const double sign = v.dot(r) < 0.0 ? -1.0 : 1.0;
    if (plane.size() < 4) {
        plane.resize(4);
    }
    plane[0] = sign * v.x();
    plane[1] = sign * v.y();
    plane[2] = sign * v.z();
    plane[3] = sign;
    return true;
}

}  // namespace robot_math
}  // namespace lumo
