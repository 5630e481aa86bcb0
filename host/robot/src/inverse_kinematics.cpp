#include "quarvel/host/robot/inverse_kinematics.h"

#include <robot_math/robot_math.h>

#include <algorithm>
#include <cmath>

namespace quarvel {
namespace host {
namespace {

using Vector6 = Eigen::Matrix<double, 6, 1>;

// Position error, then orientation error as a rotation vector, both in the base frame:
// the motion that carries `current` onto `target`.
Vector6 poseError(const Eigen::Isometry3d& target, const Eigen::Isometry3d& current) {
    Vector6 e;
    e.head<3>() = target.translation() - current.translation();
    const Eigen::AngleAxisd turn(target.linear() * current.linear().transpose());
    e.tail<3>() = turn.axis() * turn.angle();
    return e;
}

bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

InverseKinematics::InverseKinematics(const RobotModel& model, Options options)
    : model_(model), options_(options) {
    const RobotDescription& description = model_.description();
    const std::size_t n = model_.joints();
    lower_.resize(static_cast<Eigen::Index>(n));
    upper_.resize(static_cast<Eigen::Index>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // The same link transform as forwardKinematics: Rx(alpha) * Trans(a, 0, d), and the
        // joint's own Rz(theta) after it.
        Eigen::Isometry3d link(Eigen::AngleAxisd(description.dh[0][i], Eigen::Vector3d::UnitX()));
        link.translate(Eigen::Vector3d(description.dh[1][i], 0.0, description.dh[2][i]));
        fixed_.push_back(link);
        thetaOffset_.push_back(description.dh[3][i]);
        lower_[static_cast<Eigen::Index>(i)] = description.jointLimits[i][0];
        upper_[static_cast<Eigen::Index>(i)] = description.jointLimits[i][1];
    }
    tool_ = Eigen::Isometry3d(lumo::robot_math::to_matrix(description.tool).matrix());
}

Eigen::Isometry3d InverseKinematics::evaluate(const Eigen::VectorXd& q, Jacobian* jacobian) const {
    const Eigen::Index n = q.size();
    // Joint origins and axes in the base frame, for the Jacobian's columns.
    Eigen::Matrix<double, 3, Eigen::Dynamic> origins(3, n);
    Eigen::Matrix<double, 3, Eigen::Dynamic> axes(3, n);
    Eigen::Isometry3d frame = Eigen::Isometry3d::Identity();
    for (Eigen::Index i = 0; i < n; ++i) {
        frame = frame * fixed_[static_cast<std::size_t>(i)];
        frame.rotate(Eigen::AngleAxisd(thetaOffset_[static_cast<std::size_t>(i)] + q[i],
                                       Eigen::Vector3d::UnitZ()));
        origins.col(i) = frame.translation();
        axes.col(i) = frame.linear().col(2);
    }
    const Eigen::Isometry3d tool = frame * tool_;
    if (jacobian) {
        jacobian->resize(6, n);
        for (Eigen::Index i = 0; i < n; ++i) {
            jacobian->block<3, 1>(0, i) = axes.col(i).cross(tool.translation() - origins.col(i));
            jacobian->block<3, 1>(3, i) = axes.col(i);
        }
    }
    return tool;
}

Eigen::Isometry3d InverseKinematics::toolTransform(const std::vector<double>& q) const {
    if (q.size() != model_.joints()) return Eigen::Isometry3d::Identity();
    return evaluate(
        Eigen::Map<const Eigen::VectorXd>(q.data(), static_cast<Eigen::Index>(q.size())), nullptr);
}

InverseKinematics::Search InverseKinematics::search(const Eigen::Isometry3d& goal,
                                                    Eigen::VectorXd q) const {
    // The search starts a little inside the limits: a joint at its limit can only move one
    // way, and where the limit is a folded or stretched arm the error does not change to
    // first order in that joint, so the search would see no way off it.
    constexpr double kInside = 0.01;
    const Eigen::VectorXd inside = Eigen::VectorXd::Constant(q.size(), kInside);
    q = q.cwiseMax(lower_ + inside).cwiseMin(upper_ - inside);
    q = q.cwiseMax(lower_).cwiseMin(upper_);  // limits closer together than twice kInside

    Jacobian jacobian;
    Vector6 error = poseError(goal, evaluate(q, &jacobian));
    Search found{q, error.squaredNorm(), error.head<3>().norm(), error.tail<3>().norm(), 0};
    const auto converged = [&]() {
        return found.positionError <= options_.positionTolerance &&
               found.orientationError <= options_.orientationTolerance;
    };

    // Levenberg-Marquardt damping: small near a solution, so that the last steps converge
    // fast; larger while a step does not reduce the error, which also bounds the steps near
    // singular configurations. A target that needs joints beyond their limits makes the
    // clamped steps stall until the damping runs away.
    //
    // Close to a stretched or folded configuration the remaining error lies along a
    // direction the joints reach only to second order: the Newton step there overshoots
    // and raises the error before it converges quadratically, and a strictly descending
    // search crawls. So near the target a few such steps are taken anyway, and the best
    // joints seen are kept.
    constexpr int kUphillSteps = 4;
    constexpr double kNearTarget = 1e-4;
    int uphill = 0;
    double damping = 1e-3;
    while (!converged() && found.iterations < options_.maxIterations) {
        ++found.iterations;
        Eigen::Matrix<double, 6, 6> normal = jacobian * jacobian.transpose();
        normal.diagonal().array() += damping * damping;
        Eigen::VectorXd step = jacobian.transpose() * normal.ldlt().solve(error);
        const double largest = step.cwiseAbs().maxCoeff();
        if (largest > options_.maxStep) step *= options_.maxStep / largest;
        const Eigen::VectorXd next = (q + step).cwiseMax(lower_).cwiseMin(upper_);

        Jacobian nextJacobian;
        const Vector6 nextError = poseError(goal, evaluate(next, &nextJacobian));
        const bool descends = nextError.squaredNorm() < error.squaredNorm();
        const bool excursion = !descends && uphill < kUphillSteps && error.norm() < kNearTarget &&
                               nextError.norm() < 100 * error.norm();
        if (descends || excursion) {
            uphill += excursion ? 1 : 0;
            q = next;
            jacobian = nextJacobian;
            error = nextError;
            if (descends) damping = std::max(damping / 4, 1e-9);
            if (error.squaredNorm() < found.error) {
                found = {q, error.squaredNorm(), error.head<3>().norm(), error.tail<3>().norm(),
                         found.iterations};
            }
        } else {
            damping *= 8;
            if (damping > 1e4) break;
        }
    }
    return found;
}

InverseKinematics::Result InverseKinematics::solve(const std::vector<double>& target,
                                                   const std::vector<double>& seed) const {
    Result result;
    const std::size_t n = model_.joints();
    if (target.size() != 6 || seed.size() != n || !allFinite(target) || !allFinite(seed)) {
        result.joints = seed;
        return result;
    }
    result.joints = model_.clamped(seed);
    const Eigen::Isometry3d goal(lumo::robot_math::to_matrix(target).matrix());
    const Eigen::VectorXd start =
        Eigen::Map<const Eigen::VectorXd>(result.joints.data(), static_cast<Eigen::Index>(n));

    // Nothing within the sum of the link lengths and the tool's offset is out of reach for
    // that reason alone; beyond it no search can help.
    const double bound = model_.linkLengthSum() + tool_.translation().norm();
    if (goal.translation().norm() > bound + options_.positionTolerance) {
        const Vector6 error = poseError(goal, evaluate(start, nullptr));
        result.positionError = error.head<3>().norm();
        result.orientationError = error.tail<3>().norm();
        return result;
    }

    // A seed on the far side of a singular configuration from the answer (a wrist about
    // to flip, an arm about to stretch) leads the search into a valley it crawls along; a
    // few restarts from seeds shifted by fixed patterns get round it. They cost time only
    // when the first search fails.
    constexpr int kStarts = 5;
    Search best;
    for (int k = 0; k < kStarts; ++k) {
        Eigen::VectorXd from = start;
        for (Eigen::Index i = 0; i < from.size() && k > 0; ++i) {
            from[i] += ((i + k) % 2 == 0 ? 1.0 : -1.0) * (k <= 2 ? 0.1 : 0.25);
        }
        const int spent = best.iterations;
        const Search found = search(goal, from);
        if (k == 0 || found.error < best.error) best = found;
        best.iterations = spent + found.iterations;
        if (found.positionError <= options_.positionTolerance &&
            found.orientationError <= options_.orientationTolerance) {
            result.reached = true;
            result.joints.assign(found.q.data(), found.q.data() + found.q.size());
            break;
        }
    }
    result.iterations = best.iterations;
    result.positionError = best.positionError;
    result.orientationError = best.orientationError;
    return result;
}

}  // namespace host
}  // namespace quarvel
