#include "quarvel/host/simulation/program_simulation.h"

#include <QDebug>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <mutex>

namespace quarvel {
namespace host {
namespace {

// The runs collecting the plug-in's log lines, and the handler that was there before the
// first of them. Qt's message handler is one per process and may be called from any thread.
struct Collectors {
    std::mutex mutex;
    std::vector<ProgramSimulation*> runs;
    QtMessageHandler previous = nullptr;
};

Collectors& collectors() {
    static Collectors instance;
    return instance;
}

}  // namespace

controller::SimulatorOptions ProgramSimulation::options() {
    controller::SimulatorOptions options;
    options.scriptName = "check_robot_pose";
    return options;
}

ProgramSimulation::ProgramSimulation(controller::Program program, std::string script,
                                     std::shared_ptr<HostMotionControl> motion,
                                     std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy,
                                     QObject* parent)
    : QObject(parent),
      script_(std::move(script)),
      programMaximum_(program.maxLinearVelocity),
      simulator_(std::make_shared<controller::Simulator>(std::move(program), script_, options())),
      motion_(std::move(motion)),
      proxy_(std::move(proxy)) {}

ProgramSimulation::~ProgramSimulation() { cancelAndWait(); }

void ProgramSimulation::cancel() {
    if (isRunning()) {
        simulator_->cancel();
    }
}

void ProgramSimulation::cancelAndWait() {
    if (!isRunning()) {
        return;
    }
    // The worker stops waiting for the event loop (the owning thread waits here instead)
    // and the simulator stops at its next cycle.
    abandoned_ = true;
    gateOpened_.notify_all();
    simulator_->cancel();
    end();
}

void ProgramSimulation::end() {
    if (worker_.joinable()) {
        worker_.join();
    }
    if (motion_) {
        motion_->attach(nullptr);
    }
    if (collecting_) {
        auto& all = collectors();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.runs.erase(std::remove(all.runs.begin(), all.runs.end(), this), all.runs.end());
        if (all.runs.empty()) {
            qInstallMessageHandler(all.previous);
        }
        collecting_ = false;
    }
    finished_ = true;
}

void ProgramSimulation::start() {
    if (started_) {
        return;
    }
    started_ = true;
    if (motion_) {
        motion_->attach(simulator_);
    }
    {
        auto& all = collectors();
        std::lock_guard<std::mutex> lock(all.mutex);
        if (all.runs.empty()) {
            all.previous = qInstallMessageHandler(&ProgramSimulation::collect);
        }
        all.runs.push_back(this);
        collecting_ = true;
    }
    // The worker's settings of the maximum, queued to this thread in their order: the state
    // changes are queued behind them, so the run hook reads the maximum of that moment.
    simulator_->setMaximumListener([this](double velocity) {
        {
            const std::lock_guard<std::mutex> lock(handover_);
            maxima_.push_back(velocity);
        }
        QMetaObject::invokeMethod(this, "takeMaximum", Qt::QueuedConnection);
    });
    simulator_->setStateListener([this](controller::RuntimeState state) {
        bool hooked = false;
        if (!abandoned_ && proxy_) {
            hookTime_ = simulator_->time();
            hookWindow_ = true;
            emit proxy_->runtimeStateChanged(state);
            hooked = waitForEventLoop();
            hookWindow_ = false;
        }
        if (!hooked && abandoned_ &&
            (state == controller::RuntimeState::Stopped ||
             state == controller::RuntimeState::Aborted)) {
            resetAtStop();
        }
    });
    worker_ = std::thread([this]() { work(); });
}

void ProgramSimulation::work() {
    controller::RunResult result = simulator_->run();
    // Read on the owning thread once it has joined this one.
    result_ = std::move(result);
    QMetaObject::invokeMethod(this, "onWorkerDone", Qt::QueuedConnection);
}

void ProgramSimulation::takeMaximum() {
    double velocity = 0.0;
    {
        const std::lock_guard<std::mutex> lock(handover_);
        if (maxima_.empty()) {
            return;
        }
        velocity = maxima_.front();
        maxima_.pop_front();
    }
    // A run ended by cancelAndWait() leaves settings behind in the queue: the motion control
    // has gone back to its own maximum since.
    if (finished_) {
        return;
    }
    if (motion_) {
        motion_->followMaximum(velocity);
    }
    emit maximumChanged(velocity);
}

void ProgramSimulation::resetAtStop() {
    // What the plug-in's hook does on a stop, here on the worker while the owning thread
    // waits for it: the simulator is only touched by this thread now.
    simulator_->resetTcpMaxLinearVelocity();
    simulator_->speedFractionCritical(false);
    qInfo().noquote() << QStringLiteral(
                             "Program run stopped at %1 s: the host reset the maximum linear "
                             "velocity to %2 m/s")
                             .arg(simulator_->time(), 0, 'f', 3)
                             .arg(simulator_->getTcpMaxLinearVelocity(), 0, 'f', 3);
}

bool ProgramSimulation::waitForEventLoop() {
    // Events of one thread are delivered in the order they were posted: once this call has
    // run, so has every receiver the emission queued before it.
    std::unique_lock<std::mutex> lock(handover_);
    const long long ticket = ++gateAsked_;
    lock.unlock();
    QMetaObject::invokeMethod(this, "passGate", Qt::QueuedConnection);
    lock.lock();
    while (gatePassed_ < ticket) {
        if (abandoned_) {
            return false;
        }
        gateOpened_.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

void ProgramSimulation::passGate() {
    hookWindow_ = false;
    {
        const std::lock_guard<std::mutex> lock(handover_);
        ++gatePassed_;
    }
    gateOpened_.notify_all();
}

void ProgramSimulation::onWorkerDone() {
    if (finished_) {
        return;  // ended by cancelAndWait() already
    }
    end();
    emit finished();
}

void ProgramSimulation::collect(QtMsgType type, const QMessageLogContext& context,
                                const QString& text) {
    auto& all = collectors();
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        if (text.startsWith("[Reduce]->")) {
            // Lines of the run hook, which acts while the worker waits at a change of state:
            // they get the time of that change. Lines of the operator's edits meanwhile are
            // no part of the run.
            for (ProgramSimulation* run : all.runs) {
                if (run->hookWindow_) {
                    run->pluginLines_.push_back({run->hookTime_.load(), text});
                }
            }
        }
        previous = all.previous;
    }
    if (previous) {
        previous(type, context, text);
    }
}

}  // namespace host
}  // namespace quarvel
