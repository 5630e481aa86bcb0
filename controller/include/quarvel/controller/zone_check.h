#pragma once

// Does every zone of a monitor script hold on a given robot? Straight approaches from random
// directions outside each zone towards random points inside it, run on the controller
// simulator with the script as it is, on a robot that brakes at a given deceleration after a
// given reaction time.
//
// One approach: the TCP starts at rest on the line, reaches its cruise speed within a short
// ramp (kCheckAcceleration), runs a random distance at that speed and crosses the zone's
// surface. The entry is where the segment between two control cycles crosses the surface, with
// the speed interpolated there, so that a zone thinner than one cycle's travel is entered too.
//
// An approach is "stoppable" when an ideal controller braking at the robot's deceleration
// after its reaction time could have slowed it to the zone's limit before the zone:
// reaction·v + (v² − limit²)/(2·deceleration) <= run, or v <= limit. It is judged from the
// maximum really in force on the way: from the last point before the entry where the maximum
// was raised (another zone's maximum released) with the TCP speed there, else from the cruise
// start with the cruise speed. Every stoppable approach that enters above the limit fails the
// zone, whatever set-points came before, and gets a cause (FailureCauses).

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

// One sampled approach towards `zone`.
struct Approach {
    Program program;
    double speed = 0.0;  // cruise speed, m/s
    double run = 0.0;    // distance covered at the cruise speed before the entry, m
    bool stoppable = false;
};

// The approach number `index` of zone `zone.number`: the same for the same options, whatever
// the order in which approaches are run.
Approach sampleApproach(const Zone& zone, const CheckOptions& options, int index);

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

// Why stoppable approaches entered a zone above its limit.
struct FailureCauses {
    int braking = 0;     // only this zone's own slow-down acted: figures do not match the robot
    int precedence = 0;  // a looser zone's maximum was in force at the entry
    int release = 0;     // the robot sped up after another zone's maximum was released
    std::vector<int> precedenceZones;  // those looser zones' numbers, ascending, unique
    std::vector<int> releaseZones;     // the released zones' numbers, ascending, unique
};

struct ZoneCheckRow {
    int zone = 0;
    double limit = 0.0;       // m/s
    int approaches = 0;       // run to their end
    int entered = 0;          // of the approaches, those that reached the zone
    int aboveLimit = 0;       // entered above the limit
    double worstRatio = 0.0;  // highest entry speed / limit
    int stoppable = 0;        // of the approaches
    int failed = 0;           // stoppable and entered above the limit, every cause
    FailureCauses causes;
    // Largest (entry² − limit²)/(2·deceleration) of a failure with the cause "braking", m.
    double worstFailedExcess = 0.0;
};

// A lower-numbered zone with a looser limit overlapping a zone with a tighter one: inside
// both, the looser limit applies.
struct ZoneOverlap {
    int looser = 0;
    int tighter = 0;
};

struct CheckReport {
    std::vector<ZoneCheckRow> rows;  // one per zone of the script, by number
    std::vector<ZoneOverlap> overlaps;
    bool cancelled = false;
    // The first simulator error, if any approach could not be run (its row counts it out).
    std::string error;
    // No stoppable approach entered above its limit (and nothing was cancelled or failed to run).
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

}  // namespace controller
}  // namespace quarvel
