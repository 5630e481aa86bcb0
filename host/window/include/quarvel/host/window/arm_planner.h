#pragma once

#include <quarvel/controller/simulator.h>

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quarvel {
namespace host {

struct ArmPath;
class RobotArm3D;
class ThreadWake;

// Plans the arm's path along a program run's trace (one pose per row, found by inverse
// kinematics from the arm's home) on a thread of its own, and hands it back through the
// event loop. The trace is the run's own, shared and never changed: nothing of it is copied.
// Create, use and destroy it on one thread with an event loop (the GUI thread).
class ArmPlanner : public QObject {
    Q_OBJECT
public:
    explicit ArmPlanner(QObject* parent = nullptr);
    // Cancels what is still being planned and joins its threads; a cancelled plan ends
    // before its next pose.
    ~ArmPlanner() override;
    ArmPlanner(const ArmPlanner&) = delete;
    ArmPlanner& operator=(const ArmPlanner&) = delete;

    // Starts planning `arm`'s path along `run`'s trace; planned() follows from the event loop.
    // A plan still being made is dropped first.
    void plan(const RobotArm3D& arm, std::shared_ptr<const controller::RunResult> run);
    // Drops the plan being made, if any: planned() does not come for it. Returns at once:
    // its thread is cancelled and joined from the event loop once it has ended.
    void drop();
    // A plan has been started and neither handed back nor dropped.
    bool isPlanning() const { return planning_; }

signals:
    // The path planned for the last run given to plan(), one joint vector per row.
    void planned(const std::shared_ptr<ArmPath>& path);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Woken by a planning thread: its plan is there to take, or it has ended cancelled.
    void takePlan();
    // Joins the threads that have ended.
    void joinEnded();

    std::vector<Worker> workers_;
    std::mutex plannedMutex_;
    std::pair<unsigned, std::shared_ptr<ArmPath>> planned_;  // generation and plan
    unsigned generation_ = 0;
    bool planning_ = false;
    ThreadWake* wake_;
};

}  // namespace host
}  // namespace quarvel
