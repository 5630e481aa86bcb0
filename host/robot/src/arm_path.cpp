/*
 * Turns tool poses into joint angles, seeding each search with the joints held after the pose
 * before. followTrace only repacks trace rows as poses and leaves the solving to followPath. The
 * last reached flag doubles as the loop's lost state, so skipped poses must be recorded as not
 * reached too.
 */
#include "quarvel/host/robot/arm_path.h"

#include <algorithm>
#include <cmath>

namespace quarvel {
namespace host {

ArmPath followPath(const InverseKinematics& solver, const std::vector<double>& start,
                   const std::vector<std::vector<double>>& poses, double maxJointStep,
                   std::size_t lostStride, const std::atomic<bool>* cancel) {
    ArmPath path;
    path.joints.reserve(poses.size());
    path.reached.reserve(poses.size());
    std::vector<double> joints = start;
    // The first pose may lie far from the start: the search may take large steps there.
    bool first = true;
    std::size_t sinceTried = 0;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        // Relaxed order is enough: the flag only ends the loop and publishes no other data.
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) break;
        const bool lost = !path.reached.empty() && !path.reached.back();
        bool reached = false;
        // With a stride of 10, an arm lost at pose 5 skips poses 6 to 14 and searches again at 15.
        if (!lost || ++sinceTried >= std::max<std::size_t>(lostStride, 1)) {
            sinceTried = 0;
            const auto result = solver.solve(poses[i], joints);
            if (result.reached) {
                double step = 0.0;
                // A reached result has as many joints as the seed, since solve rejects seeds of
                // another length.
                for (std::size_t k = 0; k < joints.size(); ++k) {
                    step = std::max(step, std::abs(result.joints[k] - joints[k]));
                }
                // After the arm was lost it may rejoin the path wherever the search finds it.
                reached = first || lost || step <= maxJointStep;
                if (reached) joints = result.joints;
            }
        }
        first = false;
        // Set once; rejoining the path later does not clear it.
        if (!reached && !path.firstLost) path.firstLost = i;
        path.joints.push_back(joints);
        path.reached.push_back(reached);
    }
    return path;
}

ArmPath followTrace(const InverseKinematics& solver, const std::vector<double>& start,
                    const std::vector<controller::TraceRow>& trace,
                    const std::atomic<bool>* cancel) {
    std::vector<std::vector<double>> poses;
    poses.reserve(trace.size());
    for (const auto& row : trace) {
        poses.push_back({row.position[0], row.position[1], row.position[2], row.angles[0],
                         row.angles[1], row.angles[2]});
    }
    return followPath(solver, start, poses, 0.2, 10, cancel);
}

}  // namespace host
}  // namespace quarvel
