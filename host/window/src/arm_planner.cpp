#include "quarvel/host/window/arm_planner.h"

#include <algorithm>

#include "quarvel/host/robot/arm_path.h"
#include "quarvel/host/simulation/thread_wake.h"
#include "quarvel/host/window/robot_arm_3d.h"

namespace quarvel {
namespace host {

ArmPlanner::ArmPlanner(QObject* parent)
    : QObject(parent), wake_(new ThreadWake([this]() { takePlan(); }, this)) {}

ArmPlanner::~ArmPlanner() {
    // Every thread wakes this object when it ends: none may outlive it.
    for (Worker& worker : workers_) *worker.cancel = true;
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

void ArmPlanner::plan(const RobotArm3D& arm, std::shared_ptr<const controller::RunResult> run) {
    drop();
    planning_ = true;
    const unsigned generation = ++generation_;
    Worker worker{
        {}, std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
    // Solving the arm along a long run takes seconds. The thread has a solver of its own
    // and shares the run's trace, which nobody changes.
    worker.thread = std::thread([this, generation, cancel = worker.cancel, done = worker.done,
                                 solver = arm.solver(), home = arm.model().description().home,
                                 run = std::move(run)]() {
        auto path = std::make_shared<ArmPath>(followTrace(solver, home, run->trace, cancel.get()));
        if (!cancel->load()) {
            // Handed over under the lock; the wake only says that it is there. A thread
            // cancelled too late to notice never replaces the plan of a later one.
            const std::lock_guard<std::mutex> lock(plannedMutex_);
            if (generation > planned_.first) planned_ = {generation, std::move(path)};
        }
        *done = true;
        wake_->wake();
    });
    workers_.push_back(std::move(worker));
}

void ArmPlanner::drop() {
    if (!planning_) return;
    // The thread stops before its next pose and is joined once it says it has ended.
    for (Worker& worker : workers_) *worker.cancel = true;
    ++generation_;
    planning_ = false;
    joinEnded();
}

void ArmPlanner::joinEnded() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            // Its function has returned: the join only collects the thread.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void ArmPlanner::takePlan() {
    joinEnded();
    std::pair<unsigned, std::shared_ptr<ArmPath>> taken;
    {
        const std::lock_guard<std::mutex> lock(plannedMutex_);
        // The generation stays: what an older thread hands over after this is still older.
        taken = {planned_.first, std::move(planned_.second)};
        planned_.second.reset();
    }
    if (taken.second && taken.first == generation_ && planning_) {
        planning_ = false;
        emit planned(taken.second);
    }
}

}  // namespace host
}  // namespace quarvel
