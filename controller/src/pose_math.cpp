#include "pose_math.h"

#include <algorithm>

#include "robot_math/robot_math.h"

namespace quarvel {
namespace controller {

namespace {

std::vector<double> toVector(const Pose& pose) { return {pose.begin(), pose.end()}; }

Pose toPose(const std::vector<double>& values) {
    Pose pose{};
    std::copy_n(values.begin(), std::min(values.size(), pose.size()), pose.begin());
    return pose;
}

}  // namespace

Pose poseTrans(const Pose& a, const Pose& b) {
    return toPose(lumo::robot_math::pose_trans(toVector(a), toVector(b)));
}

Pose poseInverse(const Pose& p) { return toPose(lumo::robot_math::pose_inverse(toVector(p))); }

}  // namespace controller
}  // namespace quarvel
