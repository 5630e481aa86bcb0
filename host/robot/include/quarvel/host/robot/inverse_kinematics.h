#pragma once

#include <Eigen/Geometry>
#include <vector>

#include "quarvel/host/robot/robot_model.h"

namespace quarvel {
namespace host {

struct InverseKinematicsOptions {
    double positionTolerance = 1e-9;     // m
    double orientationTolerance = 1e-9;  // rad
    int maxIterations = 100;
    double maxStep = 0.3;  // rad per joint and iteration
};

// Joint angles for a tool pose, found numerically: damped least squares on the arm's
// Jacobian, starting from a seed (normally the previous solution, so that the arm moves
// continuously) and kept within the joint limits throughout.
class InverseKinematics {
public:
    using Options = InverseKinematicsOptions;

    struct Result {
        // True when the tool pose of `joints` lies within the tolerances of the target.
        bool reached = false;
        // The solution, within the joint limits; when not reached, the seed moved into the
        // limits (never a pose that misses the target).
        std::vector<double> joints;
        double positionError = 0.0;     // m, of the best joints found
        double orientationError = 0.0;  // rad, of the best joints found
        int iterations = 0;
    };

    explicit InverseKinematics(const RobotModel& model, Options options = Options());

    // Joint angles whose tool pose is `target` (six values, base frame, m and rad). Not
    // reached ("out of reach") when the target lies beyond the arm, when only joints
    // outside the limits reach it, or when the search from `seed` finds no way there; a
    // search from a distant seed may miss a solution that exists. A target or seed of the
    // wrong length or with values that are not finite is not reached.
    Result solve(const std::vector<double>& target, const std::vector<double>& seed) const;

    // The tool pose for q as a transform (the same kinematics as RobotModel::toolPose,
    // without its pose conversions); the identity for a q of the wrong length.
    Eigen::Isometry3d toolTransform(const std::vector<double>& q) const;

private:
    using Jacobian = Eigen::Matrix<double, 6, Eigen::Dynamic>;
    // The tool transform for q and, when asked, the geometric Jacobian in the base frame
    // (rows: linear then angular velocity of the tool per joint velocity).
    Eigen::Isometry3d evaluate(const Eigen::VectorXd& q, Jacobian* jacobian) const;

    // One damped least-squares search from q: the best joints it found and their error.
    struct Search {
        Eigen::VectorXd q;
        double error = 0.0;  // squared norm of position and orientation error
        double positionError = 0.0;
        double orientationError = 0.0;
        int iterations = 0;
    };
    Search search(const Eigen::Isometry3d& goal, Eigen::VectorXd q) const;

    RobotModel model_;
    Options options_;
    std::vector<Eigen::Isometry3d> fixed_;  // Rx(alpha) * Trans(a, 0, d) per joint
    std::vector<double> thetaOffset_;
    Eigen::Isometry3d tool_;
    Eigen::VectorXd lower_;
    Eigen::VectorXd upper_;
};

}  // namespace host
}  // namespace quarvel
