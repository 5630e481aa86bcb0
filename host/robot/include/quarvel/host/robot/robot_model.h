#pragma once

#include <Eigen/Core>
#include <cstddef>
#include <vector>

#include "quarvel/host/sdk/robot_description.h"

// The robot arm as the pendant shows it: its frames for given joint angles, and the scene
// of plain cylinders that the 3D view draws. No OpenGL here.
namespace quarvel {
namespace host {

// Poses are six values {x, y, z, rx, ry, rz} in the robot base frame: metres, and radians
// with R = Rz(rz) * Ry(ry) * Rx(rx). Joint vectors hold one angle per joint, in radians.
class RobotModel {
public:
    // `description` as RobotDescription::fromJson or builtInRobot give it (four rows of N values, N
    // limit pairs, a six-value tool).
    explicit RobotModel(RobotDescription description);

    const RobotDescription& description() const { return description_; }
    std::size_t joints() const { return description_.joints(); }

    // The pose of frame `index` for the joint angles q, computed by the math library's
    // forwardKinematics: 0 ... joints() - 1 the frame of that joint (its z axis is the joint's
    // axis, its origin lies on it; the last one is the flange), -1 the tool on the flange.
    // An empty vector when q does not hold joints() values or the index is out of range.
    std::vector<double> framePose(const std::vector<double>& q, int index) const;
    // Every joint's frame, 0 ... joints() - 1; empty for a q of the wrong length.
    std::vector<std::vector<double>> jointPoses(const std::vector<double>& q) const;
    std::vector<double> flangePose(const std::vector<double>& q) const;
    std::vector<double> toolPose(const std::vector<double>& q) const;

    // True when q holds joints() values, each within its limits (ends included).
    bool withinLimits(const std::vector<double>& q) const;
    // q with each value moved into its limits; q itself when its length is wrong.
    std::vector<double> clamped(std::vector<double> q) const;

    // The sum of the link lengths sqrt(a^2 + d^2), in metres: no joint angles bring the
    // flange farther than this from the base origin. Also the arm's scale in the drawing.
    double linkLengthSum() const;

private:
    RobotDescription description_;
};

// A solid cylinder between two points of its axis, in the base frame (m).
struct Cylinder {
    Eigen::Vector3d from = Eigen::Vector3d::Zero();
    Eigen::Vector3d to = Eigen::Vector3d::Zero();
    double radius = 0.0;

    double length() const { return (to - from).norm(); }
    Eigen::Vector3d midpoint() const { return (from + to) / 2; }
};

// What the 3D view draws of the arm at one set of joint angles.
struct ArmScene {
    // From the base origin to joint 0's origin, then between consecutive joints' origins up
    // to the flange; segments shorter than a millimetre are left out.
    std::vector<Cylinder> links;
    // One per joint: a short, wider cylinder along the joint's axis, centred on its origin;
    // the last one ends at the flange's disc instead, behind the flange, and stops short of
    // the last link's midpoint.
    std::vector<Cylinder> housings;
    // A thin disc ending at the flange's face (the last joint frame's origin), along the
    // flange's z axis.
    Cylinder flange;
    std::vector<double> flangePose;
    std::vector<double> toolPose;

    // Radii and lengths as fractions of RobotModel::linkLengthSum(), for the long links.
    static constexpr double kLinkRadius = 0.035;
    static constexpr double kHousingRadius = 0.048;
    static constexpr double kHousingLength = 0.09;  // housings keep this ratio to their radius
    static constexpr double kFlangeRadius = 0.04;   // at most the last housing's radius
    static constexpr double kFlangeThickness = 0.01;
    // Short links (a wrist) get narrower parts, so that each link still shows between the
    // housings at its ends: a housing's radius is at most this fraction of the shortest
    // link beside it, and a link's radius at most kLinkToHousing of its housings' radii.
    static constexpr double kHousingToLink = 0.3;
    static constexpr double kLinkToHousing = 0.75;
};

// The arm's scene at the joint angles q; an empty scene (no cylinders, empty poses) when q
// does not hold model.joints() values.
ArmScene armScene(const RobotModel& model, const std::vector<double>& q);

}  // namespace host
}  // namespace quarvel
