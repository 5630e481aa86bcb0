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
      proxy_(std::move(proxy)),
      result_(std::make_shared<const controller::RunResult>()),
      wake_([this]() { takeHandovers(); }) {}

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
    // The worker's settings of the maximum and its changes of state reach this thread in the
    // order they came, through one queue: the run hook reads the maximum of that moment.
    simulator_->setMaximumListener([this](double velocity) {
        handOver({Handover::Maximum, velocity, {}});
    });
    simulator_->setStateListener([this](controller::RuntimeState state) {
        bool hooked = false;
        if (!abandoned_ && proxy_) {
            hookTime_ = simulator_->time();
            hookWindow_ = true;
            hooked = waitForEventLoop(state);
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
    // Read on the owning thread once it has joined this one; moved, never copied.
    result_ = std::make_shared<const controller::RunResult>(simulator_->run());
    handOver({Handover::Done, 0.0, {}});
}

void ProgramSimulation::handOver(const Handover& item) {
    {
        const std::lock_guard<std::mutex> lock(handover_);
        handovers_.push_back(item);
    }
    wake_.wake();
}

void ProgramSimulation::takeHandovers() {
    for (;;) {
        Handover item;
        {
            const std::lock_guard<std::mutex> lock(handover_);
            if (handovers_.empty()) {
                return;
            }
            item = handovers_.front();
            handovers_.pop_front();
        }
        // A run ended by cancelAndWait() leaves items behind: the motion control has gone
        // back to its own maximum since, and the host made the stop's reset itself.
        switch (item.kind) {
            case Handover::Maximum:
                if (!finished_) {
                    if (motion_) {
                        motion_->followMaximum(item.velocity);
                    }
                    emit maximumChanged(item.velocity);
                }
                break;
            case Handover::State:
                if (!finished_ && proxy_) {
                    emit proxy_->runtimeStateChanged(item.state);
                }
                // Posted behind whatever the proxy's receivers queued in turn, so that the worker
                // goes on once they have run.
                QMetaObject::invokeMethod(this, "passGate", Qt::QueuedConnection);
                break;
            case Handover::Done:
                // The worker's last item; a receiver of finished() may destroy this object.
                onWorkerDone();
                return;
        }
    }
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

bool ProgramSimulation::waitForEventLoop(controller::RuntimeState state) {
    std::unique_lock<std::mutex> lock(handover_);
    const long long ticket = ++gateAsked_;
    handovers_.push_back({Handover::State, 0.0, state});
    lock.unlock();
    wake_.wake();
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
