#include "quarvel/host/robot/robot_model.h"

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
    return lumo::robot_math::to_matrix(pose).linear().col(2);
}

}  // namespace

RobotModel::RobotModel(RobotDescription description) : description_(std::move(description)) {}

std::vector<double> RobotModel::framePose(const std::vector<double>& q, int index) const {
    if (q.size() != joints()) return {};
    std::vector<double> pose;
    // No correction table: the arm is drawn as its nominal kinematics say.
    if (lumo::robot_math::forwardKinematics(pose, q, description_.tool, description_.dh, {},
                                            index) != 0) {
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
        if (!(q[i] >= description_.jointLimits[i][0] && q[i] <= description_.jointLimits[i][1]))
            return false;
    }
    return true;
}

std::vector<double> RobotModel::clamped(std::vector<double> q) const {
    if (q.size() != joints()) return q;
    for (std::size_t i = 0; i < q.size(); ++i) {
        q[i] = std::clamp(q[i], description_.jointLimits[i][0], description_.jointLimits[i][1]);
    }
    return q;
}

double RobotModel::linkLengthSum() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < joints(); ++i) {
        sum += std::hypot(description_.dh[1][i], description_.dh[2][i]);
    }
    return sum;
}

ArmScene armScene(const RobotModel& model, const std::vector<double>& q) {
    ArmScene scene;
    const auto frames = model.jointPoses(q);
    if (frames.empty()) return scene;
    const double scale = model.linkLengthSum();
    const std::size_t n = frames.size();

    // Segment k runs from the base (k = 0) or joint k - 1 to joint k; its length does not
    // depend on the angles. Segments shorter than a millimetre are not drawn.
    std::vector<Eigen::Vector3d> origins{Eigen::Vector3d::Zero()};
    for (const auto& frame : frames) origins.push_back(originOf(frame));
    const auto segment = [&](std::size_t k) { return (origins[k + 1] - origins[k]).norm(); };
    constexpr double kShortest = 1e-3;

    std::vector<double> housingRadius(n);
    for (std::size_t i = 0; i < n; ++i) {
        double radius = ArmScene::kHousingRadius * scale;
        for (std::size_t k : {i, i + 1}) {
            if (k < n && segment(k) >= kShortest) {
                radius = std::min(radius, ArmScene::kHousingToLink * segment(k));
            }
        }
        housingRadius[i] = radius;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (segment(k) < kShortest) continue;
        double radius =
            std::min(ArmScene::kLinkRadius * scale, ArmScene::kLinkToHousing * housingRadius[k]);
        if (k > 0) radius = std::min(radius, ArmScene::kLinkToHousing * housingRadius[k - 1]);
        scene.links.push_back({origins[k], origins[k + 1], radius});
    }
    const double lengthPerRadius = ArmScene::kHousingLength / ArmScene::kHousingRadius;
    for (std::size_t i = 0; i < n; ++i) {
        const Eigen::Vector3d half = zAxisOf(frames[i]) * (lengthPerRadius * housingRadius[i] / 2);
        scene.housings.push_back({origins[i + 1] - half, origins[i + 1] + half, housingRadius[i]});
    }

    scene.flangePose = frames.back();
    scene.toolPose = model.toolPose(q);
    // The flange's face is the last frame's origin; its disc and the last joint's housing
    // lie behind it, so that nothing covers a tool mounted there.
    const Eigen::Vector3d face = originOf(scene.flangePose);
    const Eigen::Vector3d axis = zAxisOf(scene.flangePose);
    const Eigen::Vector3d disc = face - axis * (ArmScene::kFlangeThickness * scale);
    scene.flange = {disc, face, std::min(ArmScene::kFlangeRadius * scale, housingRadius[n - 1])};
    // Where the last link runs along the flange's axis, the housing stops short of its
    // midpoint, so that the link still shows.
    Cylinder& last = scene.housings.back();
    double length = last.length();
    if (segment(n - 1) >= kShortest) {
        const double free = segment(n - 1) / 2 - ArmScene::kFlangeThickness * scale;
        length = std::min(length, 0.8 * std::max(0.0, free));
    }
    last.from = disc - axis * length;
    last.to = disc;
    return scene;
}

}  // namespace host
}  // namespace quarvel
