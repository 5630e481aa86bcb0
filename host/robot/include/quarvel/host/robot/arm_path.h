#pragma once

#include <quarvel/controller/simulator.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

#include "quarvel/host/robot/inverse_kinematics.h"

namespace quarvel {
namespace host {

// The arm's joints along a sequence of tool poses (a program run's TCP, one pose per control
// cycle), each solved from the joints before it so that the arm moves continuously.
struct ArmPath {
    // One joint vector per pose: the solution where one was found; otherwise the last
    // reachable joints (the arm stays where it was).
    std::vector<std::vector<double>> joints;
    // Per pose: true where the arm's tool is on the pose.
    std::vector<bool> reached;
    // The first pose the arm could not follow, if any.
    std::optional<std::size_t> firstLost;
};

// Follows `poses` (six values each, base frame, m and rad) from the joints `start`
// (normally the arm's home). A pose counts as reached only when the solver reaches it within
// the limits and no joint moves more than `maxJointStep` radians from the previous joints:
// a larger change is a jump to another solution branch, not a motion along the path.
// Where the arm is lost, it stays and later poses are tried from where it stays; while it
// is lost, only every `lostStride`-th pose is tried (a lost search costs far more than a
// found one).
// When `cancel` is given and becomes true (from any thread), the search ends before the
// next pose: the path then holds the poses solved so far only.
ArmPath followPath(const InverseKinematics& solver, const std::vector<double>& start,
                   const std::vector<std::vector<double>>& poses, double maxJointStep = 0.2,
                   std::size_t lostStride = 10, const std::atomic<bool>* cancel = nullptr);

// followPath over a program run's trace: one pose per row, from its position and angles, read
// from the trace itself (nothing of it is copied, so a long run costs no second trace).
// Safe to call on any thread with a solver of its own or one no other thread changes.
ArmPath followTrace(const InverseKinematics& solver, const std::vector<double>& start,
                    const std::vector<controller::TraceRow>& trace,
                    const std::atomic<bool>* cancel = nullptr);

}  // namespace host
}  // namespace quarvel
