#include "quarvel/controller/zone_check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "joined_threads.h"
#include "pose_math.h"

namespace quarvel {
namespace controller {

namespace {

using Vec3 = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
// Cruise speeds are drawn from this up to the maximum, m/s.
constexpr double kSlowestApproach = 0.05;
// Part of each half size within which the target points of paths other than straight ones lie.
constexpr double kTargetShare = 0.9;
// Straight runs at the cruise speed reach up to twice the robot's stopping distance and this much
// more, m: short runs ask the most of the monitor, long ones show it slows down in time.
constexpr double kRunExtra = 0.05;
// Past the entry the line goes on for the program's own stop and this much more, m.
constexpr double kPastEntry = 0.01;
// Entry speeds within this of the limit count as at the limit, m/s.
constexpr double kSpeedTolerance = 1e-9;
// Between two calls of the progress callback while the workers run.
constexpr std::chrono::milliseconds kProgressInterval{100};

// SplitMix64: spreads (seed, zone, index) over the generator's seed space.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Draws uniform numbers the same way on every platform.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}
    double uniform(double low, double high) {
        state_ = mix(state_);
        return low + (high - low) * static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }
    Vec3 direction() {
        // Uniform on the sphere: z uniform, azimuth uniform.
        const double z = uniform(-1.0, 1.0);
        const double azimuth = uniform(0.0, 2 * kPi);
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        return {r * std::cos(azimuth), r * std::sin(azimuth), z};
    }

private:
    std::uint64_t state_;
};

Pose point(const Vec3& p) { return {p[0], p[1], p[2], 0.0, 0.0, 0.0}; }
Vec3 position(const Pose& p) { return {p[0], p[1], p[2]}; }
Vec3 add(const Vec3& a, const Vec3& b, double scale = 1.0) {
    return {a[0] + scale * b[0], a[1] + scale * b[1], a[2] + scale * b[2]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The box's axes in the base frame.
std::array<Vec3, 3> axes(const Zone& zone) {
    const Vec3 origin = position(zone.center);
    std::array<Vec3, 3> result{};
    for (std::size_t i = 0; i < 3; ++i) {
        Vec3 unit{};
        unit[i] = 1.0;
        result[i] = add(position(poseTrans(zone.center, point(unit))), origin, -1.0);
    }
    return result;
}

// Adds `zones` to the ascending, unique numbers `into`.
void addZones(std::vector<int>& into, const std::vector<int>& zones) {
    into.insert(into.end(), zones.begin(), zones.end());
    std::sort(into.begin(), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
}

}  // namespace

bool idealStoppable(double speed, double limit, double run, double deceleration, double latency) {
    if (speed <= limit) {
        return true;
    }
    return speed * latency + (speed * speed - limit * limit) / (2.0 * deceleration) <= run;
}

namespace {

// The box's axes in the base frame, and a point given in the box's own frame in the base frame.
Vec3 inBase(const Zone& zone, const Vec3& local) {
    return position(poseTrans(zone.center, point(local)));
}

// How far the straight line from `target` (inside the zone) back along -`towards` runs before
// it leaves the box.
double backToSurface(const Zone& zone, const Vec3& target, const Vec3& towards) {
    const std::array<Vec3, 3> axis = axes(zone);
    const Vec3 local = add(target, position(zone.center), -1.0);
    double back = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < 3; ++i) {
        const double along = -dot(towards, axis[i]);
        const double at = dot(local, axis[i]);
        if (std::abs(along) > 1e-12) {
            const double face = along > 0 ? zone.size[i] / 2.0 : -zone.size[i] / 2.0;
            back = std::min(back, (face - at) / along);
        }
    }
    return std::isfinite(back) ? std::max(back, 0.0) : 0.0;
}

Vec3 unit(const Vec3& v) {
    const double n = std::sqrt(dot(v, v));
    return n > 0 ? Vec3{v[0] / n, v[1] / n, v[2] / n} : Vec3{1.0, 0.0, 0.0};
}

// A point inside the box, in its own frame, as a share of each half size.
Vec3 insidePoint(const Zone& zone, Draw& draw, double share) {
    Vec3 local{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double half = zone.size[i] / 2.0 * share;
        local[i] = draw.uniform(-half, half);
    }
    return local;
}

bool insideAny(const std::vector<Zone>& zones, const Vec3& at) {
    return std::any_of(zones.begin(), zones.end(),
                       [&](const Zone& zone) { return zoneContains(zone, point(at)); });
}

}  // namespace

Approach sampleApproach(const std::vector<Zone>& zones, std::size_t z, const CheckOptions& options,
                        int index) {
    const Zone& zone = zones[z];
    Draw draw(mix(options.seed) ^ mix((static_cast<std::uint64_t>(zone.number) << 32) ^
                                      static_cast<std::uint64_t>(index)));
    Approach approach;
    approach.kind = static_cast<PathKind>(index % kPathKinds);
    if (approach.kind == PathKind::PastNeighbour && zones.size() < 2) {
        approach.kind = PathKind::Straight;
    }
    const double slowest = std::min(kSlowestApproach, options.maxSpeed);
    // One in four at the robot's maximum itself.
    approach.speed =
        draw.uniform(0.0, 1.0) < 0.25 ? options.maxSpeed : draw.uniform(slowest, options.maxSpeed);
    const double v = approach.speed;
    const double ramp = v * v / (2.0 * kCheckAcceleration);
    // The robot's own stopping distance from the cruise speed to the limit.
    const double stopping =
        v <= zone.limit
            ? 0.0
            : v * options.latency + (v * v - zone.limit * zone.limit) / (2 * options.deceleration);
    // Waypoints from the start to the last one before the zone; the last move goes from there
    // through `target` inside the zone.
    std::vector<Vec3> points;
    Vec3 local =
        insidePoint(zone, draw, approach.kind == PathKind::Straight ? 0.999 : kTargetShare);
    switch (approach.kind) {
        case PathKind::Straight:
        case PathKind::Edge: {
            if (approach.kind == PathKind::Edge) {
                // Within 0.5 to 5 mm of an edge (two faces) or a corner (three).
                const int faces = draw.uniform(0.0, 1.0) < 0.5 ? 2 : 3;
                const auto first = static_cast<std::size_t>(draw.uniform(0.0, 3.0)) % 3;
                for (int f = 0; f < faces; ++f) {
                    const std::size_t i = (first + static_cast<std::size_t>(f)) % 3;
                    const double half = zone.size[i] / 2.0;
                    const double in = std::min(draw.uniform(0.0005, 0.005), half * 0.5);
                    local[i] = (draw.uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0) * (half - in);
                }
            }
            const Vec3 target = inBase(zone, local);
            const Vec3 towards = draw.direction();
            const Vec3 entry = add(target, towards, -backToSurface(zone, target, towards));
            // A run at the cruise speed of up to twice the robot's stopping distance, and more.
            const double run = draw.uniform(0.0, 1.0) * (2.0 * stopping + kRunExtra);
            points.push_back(add(entry, towards, -(ramp + run)));
            points.push_back(target);
            break;
        }
        case PathKind::Turn:
        case PathKind::PastNeighbour: {
            // Along a face, at up to the slow-down distance and a little more from it, then a
            // turn into the zone at the cruise speed.
            const auto face = static_cast<std::size_t>(draw.uniform(0.0, 3.0)) % 3;
            const double side = draw.uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0;
            const auto runAxis =
                (face + 1 + static_cast<std::size_t>(draw.uniform(0.0, 2.0)) % 2) % 3;
            Vec3 corner = local;
            corner[face] = side * (zone.size[face] / 2.0 + draw.uniform(0.002, stopping + 0.05));
            const double runSide = draw.uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0;
            Vec3 start = corner;
            start[runAxis] += runSide * (ramp + draw.uniform(0.05, 0.3 + stopping));
            const Vec3 cornerBase = inBase(zone, corner);
            Vec3 startBase = inBase(zone, start);
            if (approach.kind == PathKind::PastNeighbour) {
                // From beyond another zone, past it within its slow-down distance, to the
                // corner.
                const auto n = static_cast<std::size_t>(draw.uniform(0.0, 1.0) *
                                                        static_cast<double>(zones.size() - 1)) %
                               (zones.size() - 1);
                const Zone& other = zones[n >= z ? n + 1 : n];
                const Vec3 dir = draw.direction();
                const Vec3 centre = position(other.center);
                Vec3 near = add(centre, dir,
                                backToSurface(other, centre, Vec3{-dir[0], -dir[1], -dir[2]}) +
                                    draw.uniform(0.002, stopping + 0.05));
                if (insideAny(zones, near)) {
                    near = cornerBase;
                }
                const Vec3 away = unit(add(near, cornerBase, -1.0));
                startBase = add(near, away, ramp + draw.uniform(0.05, 0.3));
                points.push_back(startBase);
                points.push_back(near);
            } else {
                points.push_back(startBase);
            }
            points.push_back(cornerBase);
            points.push_back(inBase(zone, local));
            break;
        }
        case PathKind::StartNear: {
            // At rest from 5 mm to the slow-down distance from the zone, then into it.
            const Vec3 target = inBase(zone, local);
            const Vec3 towards = draw.direction();
            const Vec3 entry = add(target, towards, -backToSurface(zone, target, towards));
            points.push_back(add(entry, towards, -draw.uniform(0.005, stopping + ramp + 0.05)));
            points.push_back(target);
            break;
        }
    }
    // A start inside the zone itself (a turn whose run-up lies across it) starts at the
    // corner instead.
    if (zoneContains(zone, point(points.front())) && points.size() > 2) {
        points.erase(points.begin(), points.end() - 2);
    }
    // On through the target, far enough that the program's own stop at its end comes after
    // the entry.
    const Vec3 last = points[points.size() - 2];
    const Vec3 target = points.back();
    const Vec3 towards = unit(add(target, last, -1.0));
    points.back() = add(target, towards, ramp + kPastEntry);

    Program& program = approach.program;
    program.cycle = options.cycle;
    program.maxLinearVelocity = options.maxSpeed;
    program.acceleration = kCheckAcceleration;
    program.deceleration = options.deceleration;
    program.latency = options.latency;
    program.start = {points[0][0], points[0][1], points[0][2], kPi, 0.0, 0.0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        program.moves.push_back({{points[i][0], points[i][1], points[i][2], kPi, 0.0, 0.0}, v});
    }
    return approach;
}

bool boxesOverlap(const Zone& a, const Zone& b) {
    // Separating axes: the six face normals and the nine cross products of edge directions.
    const std::array<Vec3, 3> axesA = axes(a);
    const std::array<Vec3, 3> axesB = axes(b);
    const Vec3 between = add(position(b.center), position(a.center), -1.0);
    std::vector<Vec3> candidates(axesA.begin(), axesA.end());
    candidates.insert(candidates.end(), axesB.begin(), axesB.end());
    for (const Vec3& u : axesA) {
        for (const Vec3& w : axesB) {
            const Vec3 cross = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                u[0] * w[1] - u[1] * w[0]};
            if (dot(cross, cross) > 1e-18) {
                candidates.push_back(cross);
            }
        }
    }
    for (const Vec3& axis : candidates) {
        double reach = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            reach += a.size[i] / 2.0 * std::abs(dot(axesA[i], axis)) +
                     b.size[i] / 2.0 * std::abs(dot(axesB[i], axis));
        }
        if (std::abs(dot(between, axis)) >= reach) {
            return false;
        }
    }
    return true;
}

void FailureCauses::add(const FailureCauses& other) {
    braking += other.braking;
    precedence += other.precedence;
    release += other.release;
    heading += other.heading;
    thin += other.thin;
    addZones(precedenceZones, other.precedenceZones);
    addZones(releaseZones, other.releaseZones);
}

bool CheckReport::holds() const {
    if (cancelled || !error.empty()) {
        return false;
    }
    return std::all_of(rows.begin(), rows.end(),
                       [](const ZoneCheckRow& row) { return row.failed == 0; });
}

std::optional<double> segmentEntry(const Zone& zone, const std::array<double, 3>& from,
                                   const std::array<double, 3>& to) {
    // Clip the segment against the three slabs of the box, in the box's own frame.
    const std::array<Vec3, 3> axis = axes(zone);
    const Vec3 origin = position(zone.center);
    const Vec3 a = add(from, origin, -1.0);
    const Vec3 d = add(to, from, -1.0);
    double enter = 0.0;
    double leave = 1.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double start = dot(a, axis[i]);
        const double step = dot(d, axis[i]);
        const double half = zone.size[i] / 2.0;
        if (std::abs(step) < 1e-15) {
            if (!(std::abs(start) < half)) {
                return std::nullopt;
            }
            continue;
        }
        double t0 = (-half - start) / step;
        double t1 = (half - start) / step;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // The open box: grazing a face or an edge is not an entry.
    if (!(enter < leave) || !std::isfinite(enter)) {
        return std::nullopt;
    }
    return enter;
}

std::optional<ZoneCrossing> firstCrossing(const std::vector<TraceRow>& trace, const Zone& zone) {
    for (std::size_t k = 1; k < trace.size(); ++k) {
        const TraceRow& before = trace[k - 1];
        const TraceRow& after = trace[k];
        if (before.position == after.position) {
            continue;
        }
        const auto share = segmentEntry(zone, before.position, after.position);
        // A segment that starts inside continues a stay, it does not enter.
        if (!share || *share <= 0.0) {
            continue;
        }
        ZoneCrossing crossing;
        crossing.row = k;
        crossing.share = *share;
        crossing.time = before.time + *share * (after.time - before.time);
        crossing.speed = before.speed + *share * (after.speed - before.speed);
        crossing.position =
            add(before.position, add(after.position, before.position, -1.0), *share);
        return crossing;
    }
    return std::nullopt;
}

double distanceToZone(const Zone& zone, const std::array<double, 3>& at) {
    const std::array<Vec3, 3> axis = axes(zone);
    const Vec3 relative = add(at, position(zone.center), -1.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double out = std::max(0.0, std::abs(dot(relative, axis[i])) - zone.size[i] / 2.0);
        sum += out * out;
    }
    return std::sqrt(sum);
}

namespace {

enum class Cause { None, Braking, Precedence, Release, Heading, Thin };

// Maxima and limits within this of each other are the same value: the script computes both
// from the same written speed.
constexpr double kSameMaximum = 1e-6;

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// The zones other than `self` whose limit the maximum `value` is, and which the TCP at `at` is
// in or close enough to be braking for. The monitor sets a zone's limit (or the program's
// maximum when that is lower) while the TCP is inside the zone or within its braking distance
// and moving towards it; `reach` bounds that distance. When no zone of that limit is within
// reach, every zone of that limit is named: the value alone says whose maximum it is.
std::vector<int> zonesSetting(const std::vector<Zone>& zones, std::size_t self, double value,
                              const Vec3& at, double reach) {
    std::vector<int> byValue;
    std::vector<int> near;
    for (std::size_t j = 0; j < zones.size(); ++j) {
        if (j == self || std::abs(zones[j].limit - value) > kSameMaximum) {
            continue;
        }
        byValue.push_back(zones[j].number);
        if (distanceToZone(zones[j], at) <= reach) {
            near.push_back(zones[j].number);
        }
    }
    return near.empty() ? byValue : near;
}

// The robot the check runs, against the figures the monitor plans with.
struct Robot {
    double deceleration = 2.0;
    double reaction = 0.01;  // in whole control cycles, as the simulated robot reacts
};

struct Judgement {
    Cause cause = Cause::None;
    std::vector<int> zones;
};

// Why the TCP entered zones[z] above its limit at trace row `row` (the first cycle at or past
// the surface, which it crossed at `at`), told from the monitor's rule. Only the part of the
// path since the TCP last came within `reach` of the zone (or since the start) counts: the
// monitor has no reason to slow down for the zone before.
Judgement judgeEntry(const std::vector<TraceRow>& trace, std::size_t row, const Vec3& at,
                     const MonitorPlan& plan, std::size_t z, const Robot& robot, double reach,
                     double cycle) {
    const Zone& zone = plan.zones[z];
    Judgement judgement;
    if (plan.rule == ZoneRule::LowestLimit) {
        // The rule slows down for every zone by its distance whatever the heading: an entry
        // above the limit means the robot brakes later or softer than the plan.
        judgement.cause = Cause::Braking;
        return judgement;
    }
    std::size_t from = 0;
    for (std::size_t k = row; k-- > 0;) {
        if (distanceToZone(zone, trace[k].position) > reach) {
            from = k + 1;
            break;
        }
    }
    const auto isOwn = [&](double value) { return std::abs(value - zone.limit) <= kSameMaximum; };

    // Precedence: a looser zone with a lower number in force while the TCP was near this one.
    std::vector<int> looser;
    for (std::size_t k = from; k <= row; ++k) {
        const double value = trace[k].maxLinearVelocity;
        const bool changed = k == from || value != trace[k - 1].maxLinearVelocity;
        if (!changed || value <= zone.limit + kSameMaximum) {
            continue;
        }
        const Vec3 here = k == row ? at : trace[k].position;
        for (int number : zonesSetting(plan.zones, z, value, here, reach)) {
            if (number < zone.number) {
                looser.push_back(number);
            }
        }
    }
    if (!looser.empty()) {
        judgement.cause = Cause::Precedence;
        addZones(judgement.zones, looser);
        return judgement;
    }

    // A raise on the way in: the last cycle up to the entry whose maximum is higher than the
    // one before. This zone's own maximum given back is the look-ahead passing beyond the zone
    // (thin: the zone is shorter along the path than the look-ahead's travel) or the TCP
    // turning away and back (heading); another zone's is the robot speeding up on leaving it.
    for (std::size_t k = row; k > from; --k) {
        const double before = trace[k - 1].maxLinearVelocity;
        if (!(trace[k].maxLinearVelocity > before + kSameMaximum)) {
            continue;
        }
        // Whose maximum was given back: under the number rule the lowest-numbered zone of that
        // limit the TCP was inside, else the lowest-numbered one it was near.
        const Vec3& was = trace[k - 1].position;
        std::optional<std::size_t> setter;
        for (const bool inside : {true, false}) {
            for (std::size_t j = 0; j < plan.zones.size() && !setter; ++j) {
                if (std::abs(plan.zones[j].limit - before) <= kSameMaximum &&
                    (inside ? zoneContains(plan.zones[j], point(was))
                            : distanceToZone(plan.zones[j], was) <= reach)) {
                    setter = j;
                }
            }
        }
        if (setter == z) {
            const Vec3 step = add(trace[k].position, was, -1.0);
            const double travel = length(step) / cycle * kMonitorLookahead;
            const Vec3 ahead = add(was, unit(step), travel);
            const auto share = segmentEntry(zone, was, ahead);
            // Else the TCP turned away from the zone and back: it stopped heading for it.
            judgement.cause =
                share && !zoneContains(zone, point(ahead)) ? Cause::Thin : Cause::Heading;
            return judgement;
        }
        // Another zone's maximum given back is a cause only when the robot sped up after it.
        if (setter && trace[row].speed <= trace[k - 1].speed + kSpeedTolerance) {
            break;
        }
        if (setter) {
            judgement.cause = Cause::Release;
            judgement.zones = {plan.zones[*setter].number};
            return judgement;
        }
        std::vector<int> released =
            zonesSetting(plan.zones, z, before, trace[k - 1].position, reach);
        if (!released.empty() && trace[row].speed > trace[k - 1].speed + kSpeedTolerance) {
            judgement.cause = Cause::Release;
            judgement.zones = std::move(released);
            return judgement;
        }
        break;
    }

    // This zone's own slow-down: when it came in time for a robot braking as the plan says,
    // and the robot brakes later or softer than that, the figures are the cause; else (or
    // never) the TCP was not heading for the zone from beyond its slow-down distance.
    const double planned = plan.braking.deceleration.value_or(2.0);
    const double planReaction = plan.braking.reaction.value_or(0.01);
    const bool softer = robot.deceleration < planned - 1e-9 || robot.reaction > planReaction + 1e-9;
    std::size_t set = row + 1;
    for (std::size_t k = from; k <= row; ++k) {
        if (isOwn(trace[k].maxLinearVelocity)) {
            set = k;
            break;
        }
    }
    if (softer && set <= row) {
        double run = length(add(at, trace[row - 1].position, -1.0));
        for (std::size_t k = set + 1; k < row; ++k) {
            run += length(add(trace[k].position, trace[k - 1].position, -1.0));
        }
        if (idealStoppable(trace[set].speed, zone.limit, run, planned,
                           std::max(planReaction, robot.reaction))) {
            judgement.cause = Cause::Braking;
            return judgement;
        }
    }
    judgement.cause = Cause::Heading;
    return judgement;
}

void count(FailureCauses& causes, const Judgement& judgement) {
    switch (judgement.cause) {
        case Cause::None:
            break;
        case Cause::Braking:
            ++causes.braking;
            break;
        case Cause::Precedence:
            ++causes.precedence;
            addZones(causes.precedenceZones, judgement.zones);
            break;
        case Cause::Release:
            ++causes.release;
            addZones(causes.releaseZones, judgement.zones);
            break;
        case Cause::Heading:
            ++causes.heading;
            break;
        case Cause::Thin:
            ++causes.thin;
            break;
    }
}

struct Outcome {
    bool cut = false;  // ended early by a cancel: counts as not run
    bool ran = false;
    bool entered = false;
    double entrySpeed = 0.0;
    Judgement judgement;
    std::string error;
};

Outcome runApproach(const std::string& script, const MonitorPlan& plan, std::size_t z,
                    const CheckOptions& options, double reach, int index,
                    const std::atomic<bool>* cancel, const std::atomic<bool>& stop) {
    const Zone& zone = plan.zones[z];
    const Approach approach = sampleApproach(plan.zones, z, options, index);
    SimulatorOptions simulation;
    simulation.scriptName = "monitor";
    simulation.idleCyclesAfter = 1;
    // Nothing after the entry counts: the run ends at the first cycle that crosses into the
    // zone (the test of firstCrossing, on the newest segment).
    // A cancel or an unwinding check ends the approach at its next control cycle.
    bool cut = false;
    simulation.endAfter = [&zone, &cut, cancel, &stop](const std::vector<TraceRow>& trace) {
        if (stop.load() || (cancel != nullptr && cancel->load())) {
            cut = true;
            return true;
        }
        const std::size_t n = trace.size();
        if (n < 2 || trace[n - 2].position == trace[n - 1].position) {
            return false;
        }
        const auto share = segmentEntry(zone, trace[n - 2].position, trace[n - 1].position);
        return share && *share > 0.0;
    };
    Simulator simulator(approach.program, script, simulation);
    const RunResult result = simulator.run();
    Outcome outcome;
    if (cut) {
        outcome.cut = true;
        return outcome;
    }
    if (!result.ok()) {
        outcome.error = result.error;
        return outcome;
    }
    outcome.ran = true;
    const auto crossing = firstCrossing(result.trace, zone);
    if (!crossing) {
        return outcome;  // stopped short of the zone: not above the limit
    }
    outcome.entered = true;
    outcome.entrySpeed = crossing->speed;
    if (crossing->speed > zone.limit + kSpeedTolerance) {
        const Robot robot{options.deceleration,
                          static_cast<double>(approach.program.latencyCycles()) * options.cycle};
        outcome.judgement = judgeEntry(result.trace, crossing->row, crossing->position, plan, z,
                                       robot, reach, options.cycle);
    }
    return outcome;
}

}  // namespace

CheckReport checkZones(const std::string& script, const CheckOptions& options,
                       const CheckProgress& progress, const std::atomic<bool>* cancel) {
    CheckReport report;
    const MonitorPlan plan = readMonitorPlan(script);
    const std::vector<Zone>& zones = plan.zones;
    report.rule = plan.rule;
    // Only under the number rule does a looser zone numbered first apply where zones overlap.
    for (std::size_t j = 0; plan.rule == ZoneRule::ZoneNumber && j < zones.size(); ++j) {
        for (std::size_t k = j + 1; k < zones.size(); ++k) {
            if (zones[j].limit > zones[k].limit + kSpeedTolerance &&
                boxesOverlap(zones[j], zones[k])) {
                report.overlaps.push_back({zones[j].number, zones[k].number});
            }
        }
    }
    // How far from a zone the monitor may be braking for it: its braking distance at the
    // highest speed, with the figures it plans with, and one cycle's travel.
    const double reach =
        slowDownDistance(plan.braking, options.maxSpeed) + options.maxSpeed * options.cycle;
    const int perZone = std::max(options.approaches, 1);
    const int total = static_cast<int>(zones.size()) * perZone;
    std::vector<Outcome> outcomes(static_cast<std::size_t>(total));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    // Raised when this call unwinds before its workers are through: they stop taking work.
    std::atomic<bool> stop{false};
    // The reporting loop below waits on `ended` for the last worker, so that the check returns
    // as soon as the work is done rather than at the next progress tick.
    std::mutex mutex;
    std::condition_variable ended;
    int threads = options.threads > 0 ? options.threads
                                      : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, std::max(total, 1));
    int running = threads;
    const auto work = [&]() {
        for (int i = next++; i < total; i = next++) {
            if (stop.load() || (cancel != nullptr && cancel->load())) {
                break;
            }
            const std::size_t z = static_cast<std::size_t>(i / perZone);
            if (std::find(options.skipZones.begin(), options.skipZones.end(), zones[z].number) ==
                options.skipZones.end()) {
                outcomes[static_cast<std::size_t>(i)] =
                    runApproach(script, plan, z, options, reach, i % perZone, cancel, stop);
                if (outcomes[static_cast<std::size_t>(i)].cut) {
                    break;
                }
            }
            ++done;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        ended.notify_all();
    };
    {
        // Declared after everything the workers use, so that they are joined before any of it
        // goes, on every way out of this block: a thread that cannot be started or a progress
        // callback that throws leaves through here with its exception.
        JoinedThreads workers(stop);
        workers.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) {
            workers.start(work);
        }
        // This thread only reports progress, so that the callback never runs concurrently.
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0 && !(cancel != nullptr && cancel->load())) {
            lock.unlock();
            if (progress) {
                progress(done.load(), total);
            }
            lock.lock();
            ended.wait_for(lock, kProgressInterval, [&] { return running == 0; });
        }
        lock.unlock();
        workers.join();
    }
    report.cancelled = done.load() < total;
    if (progress) {
        progress(done.load(), total);
    }

    for (std::size_t z = 0; z < zones.size(); ++z) {
        ZoneCheckRow row;
        row.zone = zones[z].number;
        row.limit = zones[z].limit;
        for (int i = 0; i < perZone; ++i) {
            const Outcome& o =
                outcomes[z * static_cast<std::size_t>(perZone) + static_cast<std::size_t>(i)];
            if (!o.error.empty() && report.error.empty()) {
                report.error = o.error;
            }
            if (!o.ran) {
                continue;
            }
            ++row.approaches;
            ++row.stoppable;
            if (!o.entered) {
                continue;
            }
            ++row.entered;
            row.worstRatio = std::max(row.worstRatio, o.entrySpeed / row.limit);
            if (o.entrySpeed <= row.limit + kSpeedTolerance) {
                continue;
            }
            ++row.aboveLimit;
            ++row.failed;
            count(row.causes, o.judgement);
            if (o.judgement.cause == Cause::Braking) {
                row.worstFailedExcess = std::max(
                    row.worstFailedExcess, (o.entrySpeed * o.entrySpeed - row.limit * row.limit) /
                                               (2.0 * options.deceleration));
            }
        }
        report.rows.push_back(row);
    }
    return report;
}

bool ProgramCheckReport::holds() const {
    if (cancelled || runs.empty()) {
        return false;
    }
    return std::all_of(runs.begin(), runs.end(), [](const ProgramRun& run) {
        return run.error.empty() &&
               std::all_of(run.zones.begin(), run.zones.end(),
                           [](const ProgramZoneResult& zone) { return zone.aboveLimit == 0; });
    });
}

namespace {

// From the program's start to its stop, s: the cycles in which it ran.
double runDuration(const RunResult& result) {
    std::size_t first = result.trace.size();
    std::size_t last = 0;
    for (std::size_t k = 0; k < result.trace.size(); ++k) {
        if (result.trace[k].state != RuntimeState::Stopped) {
            first = std::min(first, k);
            last = k;
        }
    }
    if (first > last) {
        return 0.0;
    }
    return result.trace[last].time - result.trace[first].time + result.cycle;
}

// Runs `program` with `script`, ended within one cycle by *cancel.
RunResult runCancellable(const Program& program, const std::string& script,
                         const std::atomic<bool>* cancel, bool& cut) {
    SimulatorOptions simulation;
    simulation.scriptName = "monitor";
    simulation.idleCyclesAfter = 1;
    cut = false;
    if (cancel != nullptr) {
        simulation.endAfter = [cancel, &cut](const std::vector<TraceRow>&) {
            cut = cut || cancel->load();
            return cut;
        };
    }
    Simulator simulator(program, script, simulation);
    return simulator.run();
}

}  // namespace

ProgramCheckReport checkProgram(const std::string& script, const Program& program,
                                const ProgramCheckOptions& options,
                                const std::atomic<bool>* cancel) {
    ProgramCheckReport report;
    const MonitorPlan plan = readMonitorPlan(script);
    report.rule = plan.rule;
    const double reach = options.reach > 0.0
                             ? options.reach
                             : slowDownDistance(plan.braking, program.maxLinearVelocity) +
                                   program.maxLinearVelocity * program.cycle;
    for (const double share : options.overrides) {
        ProgramRun run;
        run.override = share;
        Program robot = program;
        robot.deceleration = options.deceleration;
        robot.latency = options.latency;
        for (Move& move : robot.moves) {
            move.speed *= share;
        }
        bool cut = false;
        const RunResult without = runCancellable(robot, std::string(), cancel, cut);
        if (cut) {
            report.cancelled = true;
            return report;
        }
        const RunResult with = runCancellable(robot, script, cancel, cut);
        if (cut) {
            report.cancelled = true;
            return report;
        }
        run.error = !with.ok() ? with.error : without.error;
        run.duration = runDuration(with);
        run.durationWithout = runDuration(without);
        const Robot figures{options.deceleration,
                            static_cast<double>(robot.latencyCycles()) * robot.cycle};
        for (std::size_t z = 0; z < plan.zones.size(); ++z) {
            const Zone& zone = plan.zones[z];
            ProgramZoneResult result;
            result.zone = zone.number;
            result.limit = zone.limit;
            for (const ZoneEntry& entry : with.zoneEntries) {
                if (entry.zone != zone.number) {
                    continue;
                }
                ++result.entries;
                result.worstRatio = std::max(result.worstRatio, entry.speed / zone.limit);
                if (entry.speed <= zone.limit + kSpeedTolerance) {
                    continue;
                }
                ++result.aboveLimit;
                // The cycle at or past the surface, and where the TCP crossed it.
                std::size_t row = 1;
                while (row + 1 < with.trace.size() && with.trace[row].time < entry.time - 1e-9) {
                    ++row;
                }
                row = std::min(row, with.trace.size() - 1);
                Vec3 at = with.trace[row].position;
                if (const auto share =
                        segmentEntry(zone, with.trace[row - 1].position, with.trace[row].position);
                    share && *share > 0.0) {
                    at = add(with.trace[row - 1].position,
                             add(with.trace[row].position, with.trace[row - 1].position, -1.0),
                             *share);
                }
                const Judgement judgement =
                    judgeEntry(with.trace, row, at, plan, z, figures, reach, robot.cycle);
                count(result.causes, judgement);
                if (judgement.cause == Cause::Braking) {
                    result.worstFailedExcess =
                        std::max(result.worstFailedExcess,
                                 (entry.speed * entry.speed - zone.limit * zone.limit) /
                                     (2.0 * options.deceleration));
                }
            }
            run.zones.push_back(result);
        }
        report.runs.push_back(std::move(run));
    }
    return report;
}

}  // namespace controller
}  // namespace quarvel
