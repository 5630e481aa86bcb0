#include "node/zone_teach.h"

#include <algorithm>
#include <cmath>

#include "robot_math/robot_math.h"

namespace zone_teach {

namespace {

bool isPose(const std::vector<double>& pose) {
    return pose.size() == 6 &&
           std::all_of(pose.begin(), pose.end(), [](double v) { return std::isfinite(v); });
}

// The checks a face set must pass before the node is asked to store it, the same whichever
// teach made it.
Result judged(const Faces& faces, double limit, double thinnest) {
    Result result;
    for (double face : faces) {
        // Not finite counts as out of range: a point far enough away overflows.
        if (!(std::abs(face) <= limit)) {
            result.refusal = Refusal::BeyondRange;
            return result;
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::abs(faces[2 * axis] - faces[2 * axis + 1]) >= thinnest)) {
            result.refusal = Refusal::NoSize;
            return result;
        }
    }
    result.faces = faces;
    return result;
}

Result refused(Refusal why) {
    Result result;
    result.refusal = why;
    return result;
}

}  // namespace

std::vector<double> pointInFrame(const std::vector<double>& framePose,
                                 const std::vector<double>& tcpPose) {
    if (!isPose(framePose) || !isPose(tcpPose)) {
        return {};
    }
    // The TCP's position as a pose without rotation, carried into the frame by the frame's
    // inverse: its translation is the position in frame coordinates.
    const std::vector<double> point{tcpPose[0], tcpPose[1], tcpPose[2], 0.0, 0.0, 0.0};
    const std::vector<double> local =
        lumo::robot_math::pose_trans(lumo::robot_math::pose_inverse(framePose), point);
    return {local[0], local[1], local[2]};
}

Result centredAt(const Faces& faces, const std::vector<double>& framePose,
                 const std::vector<double>& tcpPose, double limit, double thinnest) {
    if (!isPose(framePose)) {
        return refused(Refusal::NoFrame);
    }
    if (!isPose(tcpPose)) {
        return refused(Refusal::NoTcp);
    }
    const std::vector<double> centre = pointInFrame(framePose, tcpPose);
    Faces moved{};
    for (int axis = 0; axis < 3; ++axis) {
        // Half the signed extent, so that a box whose plus face lies below its minus face
        // keeps them that way round.
        const double half = (faces[2 * axis] - faces[2 * axis + 1]) / 2.0;
        moved[2 * axis] = centre[axis] + half;
        moved[2 * axis + 1] = centre[axis] - half;
    }
    return judged(moved, limit, thinnest);
}

Result spannedBy(const std::vector<double>& framePose, const std::vector<double>& firstTcp,
                 const std::vector<double>& secondTcp, double limit, double thinnest) {
    if (!isPose(framePose)) {
        return refused(Refusal::NoFrame);
    }
    if (!isPose(firstTcp) || !isPose(secondTcp)) {
        return refused(Refusal::NoTcp);
    }
    const std::vector<double> a = pointInFrame(framePose, firstTcp);
    const std::vector<double> b = pointInFrame(framePose, secondTcp);
    Faces faces{};
    for (int axis = 0; axis < 3; ++axis) {
        faces[2 * axis] = std::max(a[axis], b[axis]);
        faces[2 * axis + 1] = std::min(a[axis], b[axis]);
    }
    return judged(faces, limit, thinnest);
}

}  // namespace zone_teach
