#include "quarvel/host/robot/arm_path.h"

#include <algorithm>
#include <cmath>

namespace quarvel {
namespace host {
namespace {

// followPath over `count` poses, the i-th written by `poseAt(i, pose)` into a six-value
// vector: the poses are read where they are, never gathered into a copy.
template <typename PoseAt>
ArmPath follow(const InverseKinematics& solver, const std::vector<double>& start, std::size_t count,
               const PoseAt& poseAt, double maxJointStep, std::size_t lostStride,
               const std::atomic<bool>* cancel) {
    ArmPath path;
    path.joints.reserve(count);
    path.reached.reserve(count);
    std::vector<double> joints = start;
    std::vector<double> pose(6);
    // The first pose may lie far from the start: the search may take large steps there.
    bool first = true;
    std::size_t sinceTried = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) break;
        const bool lost = !path.reached.empty() && !path.reached.back();
        bool reached = false;
        if (!lost || ++sinceTried >= std::max<std::size_t>(lostStride, 1)) {
            sinceTried = 0;
            poseAt(i, pose);
            const auto result = solver.solve(pose, joints);
            if (result.reached) {
                double step = 0.0;
                for (std::size_t k = 0; k < joints.size(); ++k) {
                    step = std::max(step, std::abs(result.joints[k] - joints[k]));
                }
                // After the arm was lost it may rejoin the path wherever the search finds it.
                reached = first || lost || step <= maxJointStep;
                if (reached) joints = result.joints;
            }
        }
        first = false;
        if (!reached && !path.firstLost) path.firstLost = i;
        path.joints.push_back(joints);
        path.reached.push_back(reached);
    }
    return path;
}

}  // namespace

ArmPath followPath(const InverseKinematics& solver, const std::vector<double>& start,
                   const std::vector<std::vector<double>>& poses, double maxJointStep,
                   std::size_t lostStride, const std::atomic<bool>* cancel) {
    return follow(
        solver, start, poses.size(),
        [&poses](std::size_t i, std::vector<double>& pose) { pose = poses[i]; }, maxJointStep,
        lostStride, cancel);
}

ArmPath followTrace(const InverseKinematics& solver, const std::vector<double>& start,
                    const std::vector<controller::TraceRow>& trace,
                    const std::atomic<bool>* cancel) {
    return follow(
        solver, start, trace.size(),
        [&trace](std::size_t i, std::vector<double>& pose) {
            const controller::TraceRow& row = trace[i];
            pose.assign({row.position[0], row.position[1], row.position[2], row.angles[0],
                         row.angles[1], row.angles[2]});
        },
        0.2, 10, cancel);
}

}  // namespace host
}  // namespace quarvel
