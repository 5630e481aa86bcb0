#pragma once

// Does every zone of a monitor script hold on a given robot? Straight approaches from random
// directions outside each zone towards random points inside it, run on the controller
// simulator with the script as it is, on a robot that brakes at a given deceleration after a
// given reaction time.
//
// One approach: the TCP starts at rest on the line, reaches its cruise speed within a short
// ramp (kCheckAcceleration), runs a random distance at that speed and crosses the zone's
// surface. It is "stoppable" when an ideal controller braking at the robot's deceleration
// after its reaction time could have slowed it from the cruise speed to the zone's limit
// within that run: reaction·v + (v² − limit²)/(2·deceleration) <= run, or v <= limit. A
// stoppable approach that enters above the limit is a failure of the braking settings, unless
// another zone changed the maximum on the way (a lower-numbered zone hit first sets the speed;
// after a slower zone the robot speeds up again): such entries are counted as "shadowed", a
// matter of where the zones lie, not of the braking figures.

#include <atomic>
#include <cstdint>
#include <functional>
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

struct FailureCauses {
    int braking = 0;     // only this zone's own slow-down acted: figures do not match the robot
    int precedence = 0;  // a looser zone's maximum was in force at the entry
    int release = 0;     // the robot sped up after another zone's maximum was released
    std::vector<int> precedenceZones;  // those looser zones' numbers, ascending, unique
    std::vector<int> releaseZones;     // the released zones' numbers, ascending, unique
};

struct ZoneCheckRow {
    int zone = 0;
    double limit = 0.0;              // m/s
    int approaches = 0;              // run to their end
    int aboveLimit = 0;              // entered above the limit
    double worstRatio = 0.0;         // highest entry speed / limit
    int stoppable = 0;               // of the approaches
    int failed = 0;                  // stoppable, entered above the limit and not shadowed
    int shadowed = 0;                // entered above the limit under a looser lower-numbered zone
    double worstFailedExcess = 0.0;  // largest (entry² − limit²)/(2·deceleration) of a failure, m
    FailureCauses causes;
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
// state each). Stops early, with `cancelled`, when *cancel becomes true. A script with no zone
// gives an empty report.
CheckReport checkZones(const std::string& script, const CheckOptions& options,
                       const CheckProgress& progress = {},
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace controller
}  // namespace quarvel
