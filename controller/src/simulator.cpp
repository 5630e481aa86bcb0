// The simulated controller: runtime state sequence, control cycles, records.

#include "quarvel/controller/simulator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "c_numeric_scope.h"
#include "motion.h"
#include "quarvel/controller/zone_check.h"
#include "recent_scripts.h"
#include "script_runtime.h"

namespace quarvel {
namespace controller {

namespace {

// Runs a program and its monitoring script together in simulated time. Each control cycle moves
// the motion model, records a trace row and then resumes the script, which acts back through the
// ControllerPort calls. A maximum set by the script waits in a queue and reaches the motion only
// after the latency. Impl holds the state that the public methods, the script and the run share;
// calls are recorded only while its result pointer is set, that is, during a run.
std::string formatNumber(double value, int precision = 6) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(precision);
    text << value;
    return text.str();
}

// The zones of recent scripts: a check parses the same script for each of its runs.
std::vector<Zone> zonesOf(const std::string& script) {
    static RecentScripts<std::vector<Zone>> recent;
    if (const auto known = recent.find(script)) {
        return *known;
    }
    auto zones = std::make_shared<const std::vector<Zone>>(readMonitorPlan(script).zones);
    recent.keep(script, zones);
    return *zones;
}

// Rows reserved for a run's trace before it starts: the fewest it takes, up to this many
// (a longer run grows its trace as it goes).
constexpr double kReservedRows = 65536;

}  // namespace

// Adds up each move's length over its speed, ignoring acceleration, plus the idle cycles. One move
// of 1 m at 0.5 m/s takes 2 s; with a 0.008 s cycle that is 250 cycles, and 251 with one idle
// cycle after it.
double minimumCycles(const Program& program, const SimulatorOptions& options) {
    double seconds = 0.0;
    Pose from = program.start;
    for (const Move& move : program.moves) {
        double squared = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            squared += (move.to[i] - from[i]) * (move.to[i] - from[i]);
        }
        seconds += std::sqrt(squared) / std::min(move.speed, program.maxLinearVelocity);
        from = move.to;
    }
    // NaN (an overflowing distance) counts as too long.
    if (!(seconds <= options.timeLimit)) {
        // A moving program is ended at timeLimit anyway, so a longer one needs no more cycles than
        // that.
        seconds = options.timeLimit;
    }
    // The lower bounds 0 and 1 match those in run(); change them together.
    return static_cast<double>(std::max(options.idleCyclesBefore, 0)) + seconds / program.cycle +
           static_cast<double>(std::max(options.idleCyclesAfter, 1));
}

// Returns an empty string when the program fits, else the message that run() hands back as its
// error before any cycle.
std::string checkProgramFits(const Program& program, const SimulatorOptions& options) {
    const double needed = minimumCycles(program, options);
    if (needed <= static_cast<double>(options.cycleLimit)) {
        return {};
    }
    // Fifteen digits keep a large count whole: with the default six, 1234567 would print as
    // 1.23457e+06.
    return "the program needs at least " + formatNumber(std::ceil(needed), 15) +
           " control cycles of " + formatNumber(program.cycle) +
           " s, more than the simulator runs (" + std::to_string(options.cycleLimit) +
           "): use a longer cycle or shorter moves";
}

struct Simulator::Impl : ControllerPort {
    Impl(Program programIn, std::string scriptIn, SimulatorOptions optionsIn)
        : program(std::move(programIn)),
          script(std::move(scriptIn)),
          options(std::move(optionsIn)),
          maxSetting(program.maxLinearVelocity),
          inForce(program.maxLinearVelocity),
          motion(program) {}

    RunResult run();
    void changeState(RuntimeState next);
    void record(RunResult& out, double usedMaximum);

    // ControllerPort: what the script reads and changes.
    RuntimeState runtimeState() const override { return state; }
    // The script reads back its latest setting at once, even while the motion still follows an
    // older one.
    double maxLinearVelocity() const override { return maxSetting; }
    Pose tcpPose() const override { return motion.pose(); }
    std::array<double, 3> tcpVelocity() const override { return motion.velocity(); }
    // With a latency of 3 cycles, a setting made in cycle 10 first moves the robot in cycle 13.
    // With none it acts from cycle 11, because the script runs after the motion of its cycle.
    void setMaxLinearVelocity(double velocity) override {
        maxSetting = velocity;
        // The robot follows a new maximum only after its latency; a later setting waits behind
        // an earlier one.
        pending.push_back({currentCycle + latencyCycles, velocity});
        if (result != nullptr) {
            result->setPoints.push_back({time, velocity});
        }
        if (maximumListener) {
            maximumListener(velocity);
        }
    }
    // Only noted in the result; the motion does not change.
    void speedFractionCritical1(bool critical) override {
        if (result != nullptr) {
            result->scriptCritical.push_back({time, critical});
        }
    }
    void textmsg(const std::string& text) override {
        if (result != nullptr) {
            result->log.push_back({time, text});
        }
    }

    const Program program;
    const std::string script;
    const SimulatorOptions options;
    StateListener listener;
    MaximumListener maximumListener;

    RuntimeState state = RuntimeState::Stopped;
    double time = 0.0;
    double maxSetting;  // current TCP maximum linear velocity setting, m/s
    double inForce;     // the maximum the motion follows, m/s
    // Settings not yet in force: first cycle that moves with each, and the value.
    std::deque<std::pair<long long, double>> pending;
    // Initialised from program, which must therefore stay declared above it.
    const long long latencyCycles = program.latencyCycles();
    long long currentCycle = -1;  // -1 while the script's top level runs
    MotionModel motion;
    // Set by cancel() from any thread; cleared when a run returns.
    std::atomic<bool> cancelRequested{false};
    // Points to a local of run(), so it must be null again once that returns.
    RunResult* result = nullptr;         // the run in progress
    std::vector<bool> inside;            // per zone of result->zones
    // Meaningful only while inside[i] is true.
    std::vector<std::size_t> openEntry;  // per zone: its last entry in result->zoneEntries
};

Simulator::Simulator(Program program, std::string script, SimulatorOptions options)
    : impl_(std::make_unique<Impl>(std::move(program), std::move(script), std::move(options))) {}

Simulator::~Simulator() = default;

void Simulator::setStateListener(StateListener listener) { impl_->listener = std::move(listener); }

void Simulator::setMaximumListener(MaximumListener listener) {
    impl_->maximumListener = std::move(listener);
}

// The cancel flag is cleared after the run and not before, so a cancel() made just ahead of run()
// still ends it at cycle 0.
RunResult Simulator::run() {
    RunResult result = impl_->run();
    // A request that came after the last cycle has nothing left to end.
    impl_->cancelRequested = false;
    return result;
}

void Simulator::cancel() { impl_->cancelRequested = true; }

// Reads a plain field, unlike the atomic used by cancel(), so call it from the thread of the run,
// for example in a listener.
RuntimeState Simulator::runtimeState() const { return impl_->state; }

double Simulator::time() const { return impl_->time; }

Pose Simulator::tcpPose() const { return impl_->motion.pose(); }

double Simulator::getTcpMaxLinearVelocity() { return impl_->maxSetting; }

int Simulator::resetTcpMaxLinearVelocity() {
    // The host's reset is no script command: it takes effect at once.
    impl_->maxSetting = impl_->program.maxLinearVelocity;
    impl_->inForce = impl_->maxSetting;
    // Otherwise an older script setting still waiting would later replace the reset value.
    impl_->pending.clear();
    if (impl_->result != nullptr) {
        impl_->result->resets.push_back(impl_->time);
    }
    return 0;
}

int Simulator::speedFractionCritical(bool critical) {
    if (impl_->result != nullptr) {
        impl_->result->hostCritical.push_back({impl_->time, critical});
    }
    return 0;
}

// The listener hears real changes only, and runs after the new state is stored, so it can read it
// back.
void Simulator::Impl::changeState(RuntimeState next) {
    if (next == state) {
        return;
    }
    state = next;
    if (listener) {
        listener(next);
    }
}

namespace {

// Whether the segment from `a` to `b` can meet the box at all: the spheres around the segment
// and around the box overlap. Cheap enough for every zone in every cycle.
bool segmentMayCross(const Zone& zone, const std::array<double, 3>& a,
                     const std::array<double, 3>& b) {
    double between = 0.0;
    double along = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        const double middle = (a[k] + b[k]) / 2.0 - zone.center[k];
        between += middle * middle;
        along += (b[k] - a[k]) * (b[k] - a[k]);
    }
    const double box = std::sqrt(zone.size[0] * zone.size[0] + zone.size[1] * zone.size[1] +
                                 zone.size[2] * zone.size[2]) /
                       2.0;
    const double reach = box + std::sqrt(along) / 2.0;
    return between <= reach * reach * (1.0 + 1e-9) + 1e-18;
}

}  // namespace

void Simulator::Impl::record(RunResult& out, double usedMaximum) {
    const Pose& pose = motion.pose();
    const double speed = motion.speed();
    int zone = 0;
    const std::array<double, 3> position = {pose[0], pose[1], pose[2]};
    for (std::size_t i = 0; i < out.zones.size(); ++i) {
        const bool in = zoneContains(out.zones[i], pose);
        if (!in && !inside[i] && !out.trace.empty() && out.trace.back().position != position &&
            segmentMayCross(out.zones[i], out.trace.back().position, position)) {
            const TraceRow& before = out.trace.back();
            const auto share = segmentEntry(out.zones[i], before.position, position);
            if (share && *share > 0.0) {
                out.zoneEntries.push_back({out.zones[i].number,
                                           before.time + *share * (time - before.time),
                                           before.speed + *share * (speed - before.speed),
                                           out.zones[i].limit, time, true});
            }
        }
        if (in && !inside[i]) {
            openEntry[i] = out.zoneEntries.size();
            out.zoneEntries.push_back(
                {out.zones[i].number, time, speed, out.zones[i].limit, std::nullopt, false});
        } else if (!in && inside[i]) {
            out.zoneEntries[openEntry[i]].exitTime = time;
        }
        inside[i] = in;
        if (in && zone == 0) {
            zone = out.zones[i].number;
        }
    }
    out.trace.push_back({time,
                         {pose[0], pose[1], pose[2]},
                         speed,
                         usedMaximum,
                         zone,
                         state,
                         {pose[3], pose[4], pose[5]}});
}

RunResult Simulator::Impl::run() {
    // Lua's tostring and the script's number literals follow the C library's numeric locale;
    // the controller writes and reads a decimal point. Only this thread is switched.
    const CNumericScope numericLocale;
    RunResult out;
    out.cycle = program.cycle;
    out.zones = zonesOf(script);
    out.error = checkProgramFits(program, options);
    if (!out.error.empty()) {
        return out;
    }
    out.trace.reserve(
        static_cast<std::size_t>(std::min(minimumCycles(program, options), kReservedRows)));

    // Fresh controller: nothing of an earlier run carries over.
    state = RuntimeState::Stopped;
    time = 0.0;
    maxSetting = program.maxLinearVelocity;
    inForce = maxSetting;
    pending.clear();
    currentCycle = -1;
    motion = MotionModel(program);
    inside.assign(out.zones.size(), false);
    openEntry.assign(out.zones.size(), 0);

    struct Recording {
        Impl& impl;
        ~Recording() { impl.result = nullptr; }
    } recording{*this};
    result = &out;

    std::optional<ScriptRuntime> runtime;
    try {
        runtime.emplace(*this,
                        ScriptRuntime::Limits{options.instructionLimit, options.memoryLimit});
    } catch (const std::runtime_error& error) {
        out.error = error.what();
        return out;
    }
    out.error = runtime->load(script, options.scriptName);
    if (!out.error.empty()) {
        return out;
    }

    enum class Phase { Before, Moving, After };
    Phase phase = Phase::Before;
    const long long idleBefore = std::max(options.idleCyclesBefore, 0);
    const long long idleAfter = std::max(options.idleCyclesAfter, 1);
    long long startCycle = 0;
    long long stopCycle = 0;
    for (long long cycle = 0;; ++cycle) {
        time = static_cast<double>(cycle) * program.cycle;
        if (cancelRequested.load()) {
            // Ended between cycles, like a program stopped at this moment: the hook of the
            // stop (the host's reset) still runs, at this simulated time.
            out.cancelled = true;
            out.error = "the run was cancelled at " + formatNumber(time) + " s";
            if (phase == Phase::Moving) {
                motion.halt();
                changeState(RuntimeState::Stopped);
            }
            break;
        }
        if (phase == Phase::Before && cycle >= idleBefore) {
            phase = Phase::Moving;
            startCycle = cycle;
            changeState(RuntimeState::Running);
        } else if (phase == Phase::Moving && motion.finished()) {
            phase = Phase::After;
            stopCycle = cycle;
            motion.halt();
            changeState(RuntimeState::Stopped);
        }
        if (phase == Phase::After && cycle - stopCycle >= idleAfter) {
            break;
        }

        currentCycle = cycle;
        while (!pending.empty() && pending.front().first <= cycle) {
            inForce = pending.front().second;
            pending.pop_front();
        }
        const double maximum = inForce;
        if (phase == Phase::Moving) {
            motion.step(maximum);
        }
        record(out, maximum);
        if (phase == Phase::Moving && options.endAfter && options.endAfter(out.trace)) {
            out.endedEarly = true;
            break;
        }

        std::string error = runtime->resumeAll();
        if (error.empty() && phase == Phase::Moving && !motion.finished() &&
            static_cast<double>(cycle - startCycle + 1) * program.cycle >= options.timeLimit) {
            error = "the program did not finish within " + formatNumber(options.timeLimit) +
                    " s of simulated time (TCP maximum linear velocity " +
                    formatNumber(maxSetting) + " m/s)";
        }
        if (error.empty() && cycle + 1 >= options.cycleLimit) {
            if (phase == Phase::After) {
                break;  // the program has ended; only idle cycles are left out
            }
            error = "the run reached the limit of " + std::to_string(options.cycleLimit) +
                    " control cycles before the program ended (TCP maximum linear velocity " +
                    formatNumber(maxSetting) + " m/s)";
        }
        if (!error.empty()) {
            out.error = std::move(error);
            if (phase == Phase::Moving) {
                motion.halt();
                changeState(RuntimeState::Aborted);
            }
            break;
        }
    }
    return out;
}

}  // namespace controller
}  // namespace quarvel
