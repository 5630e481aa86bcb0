#pragma once

// Does every zone of a monitor script hold on a given robot? Sampled paths towards each zone,
// run on the controller simulator with the script as it is, on a robot that brakes at a given
// deceleration after a given reaction time.
//
// Each path starts at rest, speeds up at kCheckAcceleration to its cruise speed (one in four
// at the robot's maximum itself) and reaches the zone along one of five kinds of path, in
// turn by the approach's number: straight at a point anywhere inside it; straight at a point
// within 5 mm of one of its edges or corners (a chord shorter than the monitor's look-ahead);
// along one of its faces within the slow-down distance, then a turn into it at full speed;
// from rest close to it; past another zone and then a turn into this one (straight where
// there is no other zone). The entry is where the segment between two control cycles crosses
// the surface, with the speed interpolated there, so that a zone thinner than one cycle's
// travel is entered too.
//
// Every path starts at rest, from which an ideal controller can always keep to the limit:
// every approach that enters a zone above its limit fails that zone, and gets a cause told
// from the rule the monitor follows (FailureCauses).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {

// Acceleration of the check's programs up to their cruise speed, m/s².
constexpr double kCheckAcceleration = 10.0;

struct CheckOptions {
    double deceleration = 2.0;  // the robot's braking, m/s² (> 0)
    double latency = 0.01;      // the robot's reaction to a new maximum, s (>= 0)
    double maxSpeed = 1.5;      // highest cruise speed, and the robot's maximum, m/s (> 0)
    int approaches = 200;       // per zone (>= 1)
    std::uint64_t seed = 1;
    double cycle = 0.002;  // control cycle, s
    int threads = 0;       // 0: one per core
    // Zones (by number) whose approaches are not run: their rows count none. For zones whose
    // stored values are beyond what the page allows, which cannot be judged meaningfully.
    std::vector<int> skipZones;
};

// The kinds of sampled path, in the order the approach numbers take them.
enum class PathKind { Straight, Edge, Turn, StartNear, PastNeighbour };
constexpr int kPathKinds = 5;

// One sampled approach towards a zone.
struct Approach {
    Program program;
    PathKind kind = PathKind::Straight;
    double speed = 0.0;  // cruise speed, m/s
};

// The approach number `index` to zone `zones[z]` among `zones` (the neighbours a path may
// pass): the same for the same zones and options, whatever the order in which approaches are
// run. The path starts outside zones[z].
Approach sampleApproach(const std::vector<Zone>& zones, std::size_t z, const CheckOptions& options,
                        int index);

// Whether an ideal controller can slow from `speed` to `limit` within `run` metres.
bool idealStoppable(double speed, double limit, double run, double deceleration, double latency);

// Whether the two boxes share a volume (touching faces do not count).
bool boxesOverlap(const Zone& a, const Zone& b);

// The first crossing of a zone's surface by the TCP along a run's trace.
struct ZoneCrossing {
    std::size_t row = 0;  // trace row of the cycle that crossed (the TCP is past the surface)
    double share = 0.0;   // part of that cycle's segment travelled before the surface, 0..1
    double time = 0.0;    // s, interpolated
    double speed = 0.0;   // TCP speed at the surface, m/s, interpolated between the two rows
    std::array<double, 3> position{};  // where the segment crosses the surface, base frame, m
};

// Where the straight segment from `from` to `to` (base frame, m) first enters the inside of
// `zone` (the open box of zoneContains): the share of the segment, 0 when `from` is inside
// already; empty when the segment does not pass through the inside.
std::optional<double> segmentEntry(const Zone& zone, const std::array<double, 3>& from,
                                   const std::array<double, 3>& to);

// The first time the trace passes from outside `zone` into it, between two consecutive rows
// (the first row itself never counts as an entry). Empty when it never does.
std::optional<ZoneCrossing> firstCrossing(const std::vector<TraceRow>& trace, const Zone& zone);

// Distance from `position` (base frame, m) to the box of `zone`, 0 inside, m.
double distanceToZone(const Zone& zone, const std::array<double, 3>& position);

// Why approaches entered a zone above its limit, one cause each, told from the monitor's rule.
// Under the lowest-limit rule only `braking` arises: the rule slows down for every zone by
// distance, so an entry above the limit means the robot brakes later or softer than the
// figures the monitor plans with (or, with figures that match, the margin is too small).
struct FailureCauses {
    // This zone's own slow-down acted as the monitor plans, too late for the robot.
    int braking = 0;
    // The number rule: a looser zone with a lower number was in force near this one.
    int precedence = 0;
    // The number rule: another zone's maximum was released on the way in and the robot, sped
    // up, could not slow down again in time.
    int release = 0;
    // The number rule: this zone's slow-down came too late or not at all because the TCP was
    // not heading for it from beyond its slow-down distance (it turned towards it, or away and
    // back, started near it, or was still speeding up within that distance).
    int heading = 0;
    // The number rule: the zone is shorter along the path than the look-ahead's travel (a thin
    // zone, an edge or a corner clipped), which lands beyond it, so the zone's own slow-down was
    // given back before its face.
    int thin = 0;
    std::vector<int> precedenceZones;  // those looser zones' numbers, ascending, unique
    std::vector<int> releaseZones;     // the released zones' numbers, ascending, unique
    int total() const { return braking + precedence + release + heading + thin; }
    // Counts `other`'s causes in too, the zones named by either once each.
    void add(const FailureCauses& other);
};

// The monitor's look-ahead under the number rule, s: it counts as heading for a zone when the
// TCP, this far ahead at its present velocity, would be closer to it.
constexpr double kMonitorLookahead = 0.08;

struct ZoneCheckRow {
    int zone = 0;
    double limit = 0.0;       // m/s
    int approaches = 0;       // run to their end
    int entered = 0;          // of the approaches, those that reached the zone
    int aboveLimit = 0;       // entered above the limit
    double worstRatio = 0.0;  // highest entry speed / limit
    // Every approach starts at rest, from which an ideal controller keeps to the limit: each
    // one that ran is stoppable.
    int stoppable = 0;
    int failed = 0;  // entered above the limit: every one fails the zone, with its cause
    FailureCauses causes;
    // Largest (entry² − limit²)/(2·deceleration) of a failure with the cause "braking", m.
    double worstFailedExcess = 0.0;
};

// Under the number rule, a lower-numbered zone with a looser limit overlapping a zone with a
// tighter one: inside both, the looser limit applies. (Under the lowest limit the tighter one
// does, and none is reported.)
struct ZoneOverlap {
    int looser = 0;
    int tighter = 0;
};

struct CheckReport {
    ZoneRule rule = ZoneRule::ZoneNumber;  // the rule the script's monitor follows
    std::vector<ZoneCheckRow> rows;        // one per zone of the script, by number
    std::vector<ZoneOverlap> overlaps;
    bool cancelled = false;
    // The first simulator error, if any approach could not be run (its row counts it out).
    std::string error;
    // No approach entered above its limit (and nothing was cancelled or failed to run).
    bool holds() const;
};

// Called on the thread that called checkZones, about ten times a second and once at the end.
using CheckProgress = std::function<void(int done, int total)>;

// Runs options.approaches approaches per zone of `script` on options.threads threads (one Lua
// state each). Stops early, with `cancelled`, when *cancel becomes true: an approach under way
// ends at its next control cycle and is not counted. A script with no zone
// gives an empty report. Returns as soon as the last approach is done (not at the next progress
// tick). An exception thrown by `progress`, or std::system_error when a worker thread cannot be
// started, ends the check and reaches the caller, but only after every worker thread has
// stopped and been joined.
CheckReport checkZones(const std::string& script, const CheckOptions& options,
                       const CheckProgress& progress = {},
                       const std::atomic<bool>* cancel = nullptr);

// ---------------------------------------------------------------------------------------------
// The integrator's own programs
// ---------------------------------------------------------------------------------------------

struct ProgramCheckOptions {
    double deceleration = 2.0;  // the robot's braking, m/s² (> 0): replaces the program's
    double latency = 0.01;      // the robot's reaction to a new maximum, s (>= 0)
    // Speed overrides to run at, each a share of the programmed speeds in (0, 1].
    std::vector<double> overrides{0.25, 0.5, 1.0};
    // How far from a zone the monitor may be braking for it (the slow-down distance at the
    // program's maximum), m; 0: worked out from the script's figures.
    double reach = 0.0;
};

// One zone in one run of a program.
struct ProgramZoneResult {
    int zone = 0;
    double limit = 0.0;              // m/s
    int entries = 0;                 // times the TCP entered it
    int aboveLimit = 0;              // of those, above the limit: each one fails the zone
    double worstRatio = 0.0;         // highest entry speed / limit, 0 without entries
    FailureCauses causes;            // one per entry above the limit
    double worstFailedExcess = 0.0;  // as ZoneCheckRow's, m
};

// One run of a program at one speed override.
struct ProgramRun {
    double override = 1.0;
    // Why the run with the monitor (or without it) did not complete; empty when it did.
    std::string error;
    double duration = 0.0;         // s from the program's start to its stop, with the monitor
    double durationWithout = 0.0;  // the same without any monitor, s
    std::vector<ProgramZoneResult> zones;  // one per zone of the script, by number
};

struct ProgramCheckReport {
    ZoneRule rule = ZoneRule::ZoneNumber;
    std::vector<ProgramRun> runs;  // one per override, in the options' order
    bool cancelled = false;
    // Every run completed and no zone was entered above its limit.
    bool holds() const;
};

// Runs `program` with the script's monitor on a robot that brakes at options.deceleration
// after options.latency (the program's own figures are replaced), at each of the speed
// overrides (every move's speed times the override; the maximum stays the program's), and
// without the monitor for its cost. Every entry above a zone's limit fails that zone, with
// its cause as checkZones tells it. Stops early, with `cancelled`, when *cancel becomes
// true, within one control cycle. Never throws for a script or program that cannot be run:
// the run's `error` says why.
ProgramCheckReport checkProgram(const std::string& script, const Program& program,
                                const ProgramCheckOptions& options,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace controller
}  // namespace quarvel
