/*
 * Computes where the arm's frames lie for given joint angles and turns them into the simple solids
 * of a drawing. The pose methods all go through framePose, which runs the forward kinematics on
 * the spec's table and returns an empty pose on failure. armScene joins the frame origins into
 * links and sizes every part by linkLengthSum, so the proportions hold for small and large arms.
 */
#include "robot_model.h"

#include <robot_math/robot_math.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quarvel {
namespace host {
namespace {

Eigen::Vector3d originOf(const std::vector<double>& pose) {
    return Eigen::Vector3d(pose[0], pose[1], pose[2]);
}

Eigen::Vector3d zAxisOf(const std::vector<double>& pose) {
    // The third column of the rotation is the frame's z axis as a unit vector in the base frame.
    return lumo::robot_math::to_matrix(pose).linear().col(2);
}

}  // namespace

RobotModel::RobotModel(RobotSpec spec) : spec_(std::move(spec)) {}

// An index from 0 to joints() - 1 selects a joint's frame, and -1 the tool's.
std::vector<double> RobotModel::framePose(const std::vector<double>& q, int index) const {
    if (q.size() != joints()) return {};
    std::vector<double> pose;
    // No correction table: the arm is drawn as its nominal kinematics say.
    if (lumo::robot_math::forwardKinematics(pose, q, spec_.tool, spec_.dh, {}, index) != 0) {
        return {};
    }
    return pose;
}

std::vector<std::vector<double>> RobotModel::jointPoses(const std::vector<double>& q) const {
    std::vector<std::vector<double>> poses;
    if (q.size() != joints()) return poses;
    for (std::size_t i = 0; i < joints(); ++i) {
        poses.push_back(framePose(q, static_cast<int>(i)));
    }
    return poses;
}

std::vector<double> RobotModel::flangePose(const std::vector<double>& q) const {
    return framePose(q, static_cast<int>(joints()) - 1);
}

std::vector<double> RobotModel::toolPose(const std::vector<double>& q) const {
    return framePose(q, -1);
}

bool RobotModel::withinLimits(const std::vector<double>& q) const {
    if (q.size() != joints()) return false;
    for (std::size_t i = 0; i < q.size(); ++i) {
        // Written as a negated "inside" test so that a NaN angle, for which both comparisons are
        // false, is rejected.
        if (!(q[i] >= spec_.jointLimits[i][0] && q[i] <= spec_.jointLimits[i][1])) return false;
    }
    return true;
}

std::vector<double> RobotModel::clamped(std::vector<double> q) const {
    // A vector of the wrong size comes back unchanged, so the result is not proof of a valid
    // position.
    if (q.size() != joints()) return q;
    for (std::size_t i = 0; i < q.size(); ++i) {
        q[i] = std::clamp(q[i], spec_.jointLimits[i][0], spec_.jointLimits[i][1]);
    }
    return q;
}

double RobotModel::linkLengthSum() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < joints(); ++i) {
        // Each joint adds the straight distance its two table lengths span: 0.3 and 0.4 add 0.5.
        sum += std::hypot(spec_.dh[1][i], spec_.dh[2][i]);
    }
    return sum;
}

ArmScene armScene(const RobotModel& model, const std::vector<double>& q) {
    ArmScene scene;
    const auto frames = model.jointPoses(q);
    if (frames.empty()) return scene;
    const double scale = model.linkLengthSum();

    Eigen::Vector3d previous = Eigen::Vector3d::Zero();
    for (const auto& frame : frames) {
        const Eigen::Vector3d origin = originOf(frame);
        // Frames less than a millimetre apart get no link between them, though each still gets its
        // housing.
        if ((origin - previous).norm() >= 1e-3) {
            scene.links.push_back({previous, origin, ArmScene::kLinkRadius * scale});
        }
        previous = origin;
        // Half the housing's length along the joint axis, so that the housing is centred on the
        // frame's origin.
        const Eigen::Vector3d half = zAxisOf(frame) * (ArmScene::kHousingLength * scale / 2);
        scene.housings.push_back({origin - half, origin + half, ArmScene::kHousingRadius * scale});
    }
    scene.flangePose = frames.back();
    scene.toolPose = model.toolPose(q);
    const Eigen::Vector3d face = originOf(scene.flangePose);
    // The disc ends at the flange origin and its thickness extends back against z, towards the
    // arm.
    scene.flange = {face - zAxisOf(scene.flangePose) * (ArmScene::kFlangeThickness * scale), face,
                    ArmScene::kFlangeRadius * scale};
    return scene;
}

}  // namespace host
}  // namespace quarvel
