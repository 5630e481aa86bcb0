#pragma once

// Controller simulator: runs a controller script (Lua 5.4) the way the robot controller does,
// against a simple motion model that plays a program of linear moves.
//
// Units everywhere: metres, radians, seconds, m/s and m/s². Poses are {x, y, z, rx, ry, rz} in
// the robot base frame with R = Rz(rz)·Ry(ry)·Rx(rx), the controller's convention.
//
// One control cycle of the simulated controller:
//   1. The runtime state advances (Stopped before the program, Running while it moves, Stopped
//      after it); on a change the state listener is called before anything else happens.
//   2. The motion model advances one cycle with the TCP maximum linear velocity in force at the
//      start of the cycle. A velocity the script sets in cycle k is used from cycle
//      k + Program::latencyCycles() on (k + 1 by default).
//   3. The zone occupancy is evaluated and one trace row is recorded.
//   4. Every started script thread is resumed, in the order in which run() was called on them,
//      until it calls sync() (or returns).

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumo/common_interface/motion_control.h"

namespace quarvel {
namespace controller {

using lumo::common_interface::RuntimeState;

// {x, y, z, rx, ry, rz}: metres and radians, robot base frame.
using Pose = std::array<double, 6>;

// ---------------------------------------------------------------------------------------------
// Program
// ---------------------------------------------------------------------------------------------

// One linear move: the TCP goes in a straight line to `to` at `speed` (m/s, > 0).
struct Move {
    Pose to{};
    double speed = 0.0;
};

// What the simulated robot does while its program runs.
struct Program {
    double cycle = 0.002;            // control cycle, s (> 0)
    double maxLinearVelocity = 1.5;  // configured TCP maximum linear velocity, m/s (> 0)
    double acceleration = 2.5;       // bound on the change of TCP speed, m/s² (> 0)
    Pose start{};                    // TCP pose before the program starts
    std::vector<Move> moves;         // at least one
    // How the robot follows a lowered maximum linear velocity: it slows at no more than
    // `deceleration` (m/s², > 0; empty: `acceleration`), and a new maximum takes effect
    // `latency` after the script sets it (s, >= 0, counted in whole cycles, at least one;
    // empty: one cycle).
    std::optional<double> deceleration;
    std::optional<double> latency;

    double effectiveDeceleration() const { return deceleration.value_or(acceleration); }
    // Cycles from the one in which a maximum is set to the first one that moves with it.
    long long latencyCycles() const;
};

// Reads a program from JSON text:
//   {"cycle": 0.002, "max_linear_velocity": 1.5, "acceleration": 2.5,
//    "start": [x, y, z, rx, ry, rz], "moves": [{"to": [x, y, z, rx, ry, rz], "speed": 0.5}, ...]}
// `cycle`, `max_linear_velocity`, `acceleration`, `deceleration` (m/s²) and `latency` (s, may be
// 0) are optional (defaults as in Program);
// `start` and a non-empty `moves` are required. Unknown keys are rejected so that a misspelt
// setting is not silently ignored.
// Throws std::runtime_error whose message starts with `sourceName`: "name:line:column: ..." for
// JSON syntax errors (line and column 1-based), "name: moves[2].speed: ..." (indexes 0-based)
// for values of the wrong shape: a pose that is not six finite numbers, a speed, cycle,
// velocity or acceleration that is not a positive finite number, a missing key.
Program parseProgram(const std::string& text, const std::string& sourceName);

// parseProgram on the contents of the file at `path` (which also names the source).
// Throws std::runtime_error when the file cannot be read or does not parse.
Program loadProgram(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Zones
// ---------------------------------------------------------------------------------------------

// A speed zone as declared by a generated monitor script.
struct Zone {
    int number = 0;                // k of center<k>/size<k>/speed<k>
    Pose center{};                 // box centre pose, base frame
    std::array<double, 3> size{};  // edge lengths along the box's own x, y, z
    double speed = 0.0;            // speed written in the script, m/s
    double limit = 0.0;            // what the script applies: max(speed - 0.01, 0.01), m/s
};

// The braking figures a monitor plans with (a figure the script does not declare as a finite
// number stays empty).
struct MonitorBraking {
    std::optional<double> deceleration;  // m/s²
    std::optional<double> reaction;      // s
    std::optional<double> margin;        // m
};

// Which zone sets the maximum where the TCP is in, or braking for, more than one.
enum class ZoneRule {
    ZoneNumber,   // the first zone hit in number order, for a TCP heading towards it
    LowestLimit,  // every zone by distance whatever the heading; the lowest bound applies
};

// What a generated monitor script watches and how: the one reading of its text that the
// check, the verdicts, the slow-down shells and the run log share.
//   local center<k> = {x, y, z, rx, ry, rz}
//   local size<k> = {sx, sy, sz}
//   local speed<k> = <v> - 0.01
// declare zone k, recognised only when all three lines are present with the right number of
// values; `braking_acc`, `delay_compensation` and `distance_margin` the figures; a script that
// sends its maximum on a ladder (`local ladder_ratio = ...`) follows the lowest-limit rule.
struct MonitorPlan {
    ZoneRule rule = ZoneRule::ZoneNumber;
    MonitorBraking braking;
    std::vector<Zone> zones;  // sorted by number
    bool empty() const { return zones.empty(); }
};

// Never throws on malformed text; a text without zones gives a plan without zones.
MonitorPlan readMonitorPlan(const std::string& scriptText);

// How far from a zone's box (m) the monitor starts to slow a TCP moving towards it at `speed`
// (m/s): speed²/(2·deceleration) + speed·reaction + margin, with the script's figures, or
// 2 m/s², 0.01 s and 0.01 m where it has none. At the robot's maximum speed this is the zone's
// slow-down shell. A deceleration that is not positive leaves the braking term out.
double slowDownDistance(const MonitorBraking& braking, double speed);

// Whether the TCP position lies strictly inside the box: in the box frame
// (pose_trans(pose_inverse(center), tcp)) every coordinate satisfies |c| < size/2.
bool zoneContains(const Zone& zone, const Pose& tcp);

// ---------------------------------------------------------------------------------------------
// Run result
// ---------------------------------------------------------------------------------------------

// State at the end of one control cycle.
struct TraceRow {
    double time = 0.0;                 // s since the first cycle (cycle index · cycle)
    std::array<double, 3> position{};  // TCP position, base frame, m
    double speed = 0.0;                // TCP linear speed, m/s
    double maxLinearVelocity = 0.0;    // maximum used by the motion in this cycle, m/s
    int zone = 0;                      // lowest-numbered zone containing the TCP, 0 if none
    RuntimeState state = RuntimeState::Stopped;
    std::array<double, 3> angles{};  // TCP orientation rx, ry, rz, rad (not in the CSV trace)
};

// The TCP entering a zone.
// An entry of the TCP into a zone. A zone crossed between two control cycles (thinner than one
// cycle's travel, or an edge clipped) is entered too, as the zone check counts it: at the time
// and speed interpolated where the straight segment between the two cycles enters the box, and
// left at the later cycle.
struct ZoneEntry {
    int zone = 0;
    double time = 0.0;               // first cycle with the TCP inside, s (or the crossing's)
    double speed = 0.0;              // TCP speed in that cycle, m/s (or at the crossing)
    double limit = 0.0;              // the zone's limit, m/s
    std::optional<double> exitTime;  // first cycle outside again; empty if still inside at the end
    bool betweenCycles = false;      // crossed between two cycles, inside at neither
};

// A value handed to setTcpMaxLinearVelocity by the script.
struct SetPoint {
    double time = 0.0;
    double value = 0.0;  // m/s
};

// A line of the controller log (textmsg and print).
struct LogLine {
    double time = 0.0;
    std::string text;
};

// A call of speedFractionCritical1 (script) or MotionControl::speedFractionCritical (host).
struct CriticalCall {
    double time = 0.0;
    bool critical = false;
};

struct RunResult {
    // Empty when the run completed; otherwise why it stopped early (a Lua error with its message,
    // the instruction bound, the memory bound, the time limit, the cycle limit, a cancel()).
    // The other fields hold what happened up to that point.
    std::string error;
    bool ok() const { return error.empty(); }
    // The run was ended by Simulator::cancel(); `error` then says so too.
    bool cancelled = false;
    // The run was ended by SimulatorOptions::endAfter.
    bool endedEarly = false;

    double cycle = 0.0;                        // s
    std::vector<Zone> zones;                   // parsed from the script text
    std::vector<TraceRow> trace;               // one row per cycle
    std::vector<ZoneEntry> zoneEntries;        // in time order
    std::vector<SetPoint> setPoints;           // in call order
    std::vector<LogLine> log;                  // in call order
    std::vector<CriticalCall> scriptCritical;  // speedFractionCritical1 calls of the script
    std::vector<CriticalCall> hostCritical;    // MotionControl::speedFractionCritical calls
    std::vector<double> resets;                // times of resetTcpMaxLinearVelocity calls
};

// ---------------------------------------------------------------------------------------------
// Simulator
// ---------------------------------------------------------------------------------------------

struct SimulatorOptions {
    // Name used in Lua messages ("name:line: ...") and in error texts.
    std::string scriptName = "script";
    // Cycles in Stopped before the program starts (at least 0), and after it has stopped (at
    // least 1, counting the cycle of the stop). The monitor needs a few cycles to reach its loop
    // before the start, and the cycles after the stop show what the script and the host do then.
    int idleCyclesBefore = 5;
    int idleCyclesAfter = 50;
    // A script thread (or the script's top level) that executes this many Lua instructions
    // without yielding in sync() (without finishing, for the top level) stops the run.
    int instructionLimit = 1000000;
    // Bytes that the Lua state may allocate; an allocation beyond fails with a Lua memory error.
    std::size_t memoryLimit = std::size_t{256} << 20;
    // Simulated seconds the program may take from its start; beyond that the run stops (for
    // example when the script set the maximum velocity to 0).
    double timeLimit = 600.0;
    // Control cycles a run may take in all, idle cycles included: one trace row each, so this
    // bounds the work and the memory of a run (about 60 bytes a row). A program that needs
    // more is refused before it starts (checkProgramFits); a run that reaches the bound (the
    // script slowed the motion) stops there.
    long long cycleLimit = 1000000;
    // Asked after each cycle of the program is recorded, with the trace so far. When it answers
    // true the run ends there, before the script's turn in that cycle, as a completed run: the
    // program is not stopped, no idle cycle follows, and RunResult::endedEarly is set. For
    // callers that need a run only up to an event (the first entry into a zone); empty: the
    // run goes on to its end.
    std::function<bool(const std::vector<TraceRow>&)> endAfter;
};

// Fewest control cycles a run of `program` takes with `options`: the idle cycles, and the
// program's moves at their programmed speeds (acceleration only adds to that), or up to the
// time limit when they would take longer.
double minimumCycles(const Program& program, const SimulatorOptions& options);

// Empty when a run of `program` fits options.cycleLimit; otherwise why not, with what the
// program needs and what to change.
std::string checkProgramFits(const Program& program, const SimulatorOptions& options);

// The simulated controller. It is also the host's MotionControl, so that the host's run hook
// resets the velocity on this object when the listener reports the stop.
//
// Lua environment of the script: the base library (without dofile and loadfile), coroutine,
// table, string, math and utf8; no io, os, package or debug. Controller functions:
//   getRuntimeState()            integer, compare with RuntimeState.Running / .Stopped / ...
//   RuntimeState                 {Running = 0, Paused = 1, Stopping = 5, Stopped = 6, Aborted = 7}
//   getTcpMaxSpeeds()            {max linear velocity setting (m/s), max angular 3.14159 (rad/s)};
//                                the setting reads back a value set in this cycle already
//   getTcpPose()                 {x, y, z, rx, ry, rz}
//   getTcpSpeed()                {vx, vy, vz, 0, 0, 0}, base frame, m/s
//   setTcpMaxLinearVelocity(v)   v a finite number >= 0; used by the motion from the next cycle
//   speedFractionCritical1(flag) recorded
//   textmsg(...)                 the arguments converted as by tostring and joined, to the log
//   print(...)                   like textmsg
//   poseInverse(p), poseTrans(a, b)   inverse and composition a·b of 6-table poses, computed
//                                by the controller itself; angles returned with ry in
//                                [-pi/2, pi/2], rx and rz in [-pi, pi], rx = 0 at |ry| = pi/2
//   sync()                       ends the thread's work for this cycle (only in a script thread)
//   sched.cancel_point()         does nothing; threads still running at the end are dropped
//   thread(fn [, name])          creates a thread, returns its handle
//   run(handle)                  starts it; it is first resumed in the next cycle
// Any yield of a thread to the scheduler counts as sync(). A wrong argument raises a Lua error.
//
// Numbers in the script and its log read and print with a decimal point, as on the controller,
// whatever the process locale: run() gives its own thread the "C" numeric locale for its
// duration and never changes the process locale, so runs on other threads are unaffected.
class Simulator : public lumo::common_interface::MotionControl {
public:
    using StateListener = std::function<void(RuntimeState)>;

    // The script is only stored here; it is compiled and executed by run().
    Simulator(Program program, std::string script, SimulatorOptions options = {});
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Called synchronously on every change of the runtime state during run(): Running when the
    // program starts, Stopped when it has ended, Aborted when the run stops early while the
    // program moves. The listener may call this object's MotionControl operations.
    void setStateListener(StateListener listener);

    // Called synchronously on run()'s thread each time the script sets the maximum linear
    // velocity (setTcpMaxLinearVelocity), with the value set, m/s; not for the host's reset.
    // Lets another thread follow the setting without reading it while the run writes it.
    using MaximumListener = std::function<void(double)>;
    void setMaximumListener(MaximumListener listener);

    // Runs the whole sequence from a fresh Lua state and motion: loads the script (its top
    // level must return), idle cycles, the program, idle cycles. Can be called again; every
    // call starts over, with the maximum velocity back at the program's. A program that does
    // not fit the cycle limit is not run: RunResult::error says checkProgramFits' reason.
    // Does not throw for script problems: they end up in RunResult::error.
    RunResult run();

    // Asks the run in progress to end before its next control cycle, as if the program had
    // been stopped there: a program that moves is halted and the state goes to Stopped at the
    // simulated time of that cycle (the state listener is called as for any stop, so the
    // host's reset on stop happens then), no further cycle runs, and run() returns a result
    // with `cancelled` set. A call while no run is in progress ends the next run before its
    // first cycle. Safe from any thread; returns at once.
    void cancel();

    // Current runtime state, simulated time (s) and TCP pose.
    RuntimeState runtimeState() const;
    double time() const;
    Pose tcpPose() const;

    // MotionControl. The current TCP maximum linear velocity setting, m/s.
    double getTcpMaxLinearVelocity() override;
    // Back to the program's max_linear_velocity at once; always 0. Recorded during run().
    int resetTcpMaxLinearVelocity() override;
    // Recorded during run(); always 0.
    int speedFractionCritical(bool critical) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------

// The trace as CSV: the header row "time_s,x_m,y_m,z_m,speed_mps,max_linear_velocity_mps,zone",
// then one row per cycle; numbers with a decimal point whatever the locale, zone 0 for none.
// The path overload throws std::runtime_error when the file cannot be written.
void writeTraceCsv(const RunResult& result, std::ostream& out);
void writeTraceCsv(const RunResult& result, const std::string& path);

}  // namespace controller
}  // namespace quarvel
