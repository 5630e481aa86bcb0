#pragma once

#include <lumo/tarv_sdk/robot_proxy.h>
#include <quarvel/controller/simulator.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/simulation/thread_wake.h"

namespace quarvel {
namespace host {

// One program run on the controller simulator with the fragment a node wrote, on a worker
// thread of its own (the simulator builds its own Lua state). For the length of the run the
// simulator stands behind the installation's motion control, and its runtime state goes out
// through the installation's robot proxy, emitted on the thread that owns this object (the
// GUI thread). At every change of state the worker waits until that thread has emitted it
// and handled what the proxy's receivers queued: the plug-in's run hook then acts at that
// moment of the run, as it would on a robot, and it calls the simulator only while the worker
// waits. The maximum the script sets reaches the installation's motion control by the event
// loop too (maximumChanged()), so that the owning thread never reads the simulator's while
// the worker writes it.
//
// Create, start and destroy it on the thread whose event loop runs the plug-in.
class ProgramSimulation : public QObject {
    Q_OBJECT
public:
    // A log line of the plug-in during the run, with the simulated time (s) it came at.
    using PluginLine = std::pair<double, QString>;

    // The settings of every run: the monitor's thread name in the controller's messages.
    static controller::SimulatorOptions options();

    ProgramSimulation(controller::Program program, std::string script,
                      std::shared_ptr<HostMotionControl> motion,
                      std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy, QObject* parent = nullptr);
    // A run still going on is ended as by cancelAndWait().
    ~ProgramSimulation() override;
    ProgramSimulation(const ProgramSimulation&) = delete;
    ProgramSimulation& operator=(const ProgramSimulation&) = delete;

    // Starts the run; finished() follows from the event loop. Once only.
    void start();
    // Started and not yet ended (finished() not yet emitted, no cancelAndWait()).
    bool isRunning() const { return started_ && !finished_; }

    // Asks the run to end before its next control cycle, like a program stopped there:
    // the stop goes through the robot proxy as any other, so the plug-in's run hook resets
    // the maximum at that simulated time, and finished() follows from the event loop with a
    // result whose `cancelled` is set. Returns at once; nothing while no run goes on.
    void cancel();
    // Ends the run here and now, without the event loop: cancels it and waits for the
    // worker, which then leaves a change of state unannounced. The stop's reset is made by
    // the host on the simulator at the simulated time of the stop (recorded in the result's
    // resets, and written to the Qt log as "Program run stopped at <t> s: ..."), since the
    // plug-in's hook would need the event loop. finished() is not emitted; result() and
    // pluginLines() are valid on return. Returns within a control cycle and a few ms.
    void cancelAndWait();
    // The program's configured maximum linear velocity, m/s: what a reset goes back to.
    double programMaximum() const { return programMaximum_; }

    // Valid after finished().
    const controller::RunResult& result() const { return *result_; }
    // The same result, to be shared read-only: holders of it keep it beyond this object.
    std::shared_ptr<const controller::RunResult> sharedResult() const { return result_; }
    const std::vector<PluginLine>& pluginLines() const { return pluginLines_; }
    const std::string& script() const { return script_; }

signals:
    void finished();
    // The script set the maximum linear velocity to `velocity` (m/s). Emitted on the owning
    // thread, in the order of the settings, after the installation's motion control has taken
    // the value: a read of its maximum on this thread then gives it, with no read of the
    // simulator that the run changes meanwhile.
    void maximumChanged(double velocity);

private slots:
    // Posted by the owning thread behind a change of state it emitted.
    void passGate();

private:
    // What the worker hands to the owning thread, in order.
    struct Handover {
        enum Kind { Maximum, State, Done } kind = Done;
        double velocity = 0.0;
        controller::RuntimeState state{};
    };

    void work();
    // On the worker: queues `item` and wakes the owning thread.
    void handOver(const Handover& item);
    // On the owning thread: everything the worker has queued, in order.
    void takeHandovers();
    void onWorkerDone();
    // Has the owning thread emit `state` through the proxy and waits until it has run what
    // that queued. True once it has; false when the run was abandoned first.
    bool waitForEventLoop(controller::RuntimeState state);
    // The host's reset at a stop the plug-in's hook cannot see; on the worker.
    void resetAtStop();
    // Joins the worker and leaves the run: the motion control and the log as before it.
    void end();
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text);

    std::string script_;
    double programMaximum_;
    std::shared_ptr<controller::Simulator> simulator_;
    std::shared_ptr<HostMotionControl> motion_;
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy_;
    // Never null; the run's own once it has ended.
    std::shared_ptr<const controller::RunResult> result_;
    std::vector<PluginLine> pluginLines_;
    std::thread worker_;
    std::atomic<bool> abandoned_{false};
    // Set while the worker waits at a change of state, with the simulated time of it.
    std::atomic<bool> hookWindow_{false};
    std::atomic<double> hookTime_{0.0};
    bool started_ = false;
    bool finished_ = false;
    bool collecting_ = false;
    // What the worker hands to the owning thread goes through this lock and the wake (not
    // through Qt's queue), so that every hand-over is one a race detector sees too.
    std::mutex handover_;
    std::deque<Handover> handovers_;
    long long gateAsked_ = 0;
    long long gatePassed_ = 0;
    std::condition_variable gateOpened_;
    ThreadWake wake_;
};

}  // namespace host
}  // namespace quarvel
