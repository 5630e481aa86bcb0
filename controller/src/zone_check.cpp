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
// Part of each half size that target points keep away from the faces.
constexpr double kTargetShare = 0.9;
// Run-ups reach up to twice the ideal stopping distance and this much more, m, so that about
// half of the fast approaches are stoppable.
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

}  // namespace

bool idealStoppable(double speed, double limit, double run, double deceleration, double latency) {
    if (speed <= limit) {
        return true;
    }
    return speed * latency + (speed * speed - limit * limit) / (2.0 * deceleration) <= run;
}

Approach sampleApproach(const Zone& zone, const CheckOptions& options, int index) {
    Draw draw(mix(options.seed) ^ mix((static_cast<std::uint64_t>(zone.number) << 32) ^
                                      static_cast<std::uint64_t>(index)));
    // A point inside the box, in its own frame and in the base frame.
    Vec3 local{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double half = zone.size[i] / 2.0 * kTargetShare;
        local[i] = draw.uniform(-half, half);
    }
    const Vec3 target = position(poseTrans(zone.center, point(local)));
    const Vec3 towards = draw.direction();

    // Back along the line from the target to the box's surface.
    const std::array<Vec3, 3> axis = axes(zone);
    double back = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < 3; ++i) {
        const double along = -dot(towards, axis[i]);
        if (std::abs(along) > 1e-12) {
            const double face = along > 0 ? zone.size[i] / 2.0 : -zone.size[i] / 2.0;
            back = std::min(back, (face - local[i]) / along);
        }
    }
    const Vec3 entry = add(target, towards, -back);

    Approach approach;
    const double slowest = std::min(kSlowestApproach, options.maxSpeed);
    approach.speed = draw.uniform(slowest, options.maxSpeed);
    const double v = approach.speed;
    const double ideal = v <= zone.limit ? 0.0
                                         : v * options.latency + (v * v - zone.limit * zone.limit) /
                                                                     (2 * options.deceleration);
    approach.run = draw.uniform(0.0, 1.0) * (2.0 * ideal + kRunExtra);
    const double ramp = v * v / (2.0 * kCheckAcceleration);

    Program& program = approach.program;
    program.cycle = options.cycle;
    program.maxLinearVelocity = options.maxSpeed;
    program.acceleration = kCheckAcceleration;
    program.deceleration = options.deceleration;
    program.latency = options.latency;
    const Vec3 start = add(entry, towards, -(ramp + approach.run));
    const Vec3 end = add(entry, towards, ramp + kPastEntry);
    program.start = {start[0], start[1], start[2], kPi, 0.0, 0.0};
    program.moves.push_back({{end[0], end[1], end[2], kPi, 0.0, 0.0}, v});
    // The simulated robot reacts after whole cycles: judge the ideal by what it really does.
    const double reaction = static_cast<double>(program.latencyCycles()) * program.cycle;
    approach.stoppable =
        idealStoppable(v, zone.limit, approach.run, options.deceleration, reaction);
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

enum class Cause { None, Braking, Precedence, Release };

struct Outcome {
    bool cut = false;  // ended early by a cancel: counts as not run
    bool ran = false;
    bool entered = false;
    double entrySpeed = 0.0;
    bool stoppable = false;
    Cause cause = Cause::None;
    std::vector<int> causeZones;
    std::string error;
};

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

Outcome runApproach(const std::string& script, const std::vector<Zone>& zones, std::size_t z,
                    const CheckOptions& options, double reach, int index,
                    const std::atomic<bool>* cancel, const std::atomic<bool>& stop) {
    const Zone& zone = zones[z];
    const Approach approach = sampleApproach(zone, options, index);
    SimulatorOptions simulation;
    simulation.scriptName = "monitor";
    simulation.idleCyclesAfter = 1;
    // Nothing after the entry counts: the run ends at the first cycle that crosses into the
    // zone (the test of firstCrossing, on the newest segment), about a third of its cycles.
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
    outcome.stoppable = approach.stoppable;
    if (cut) {
        outcome.cut = true;
        return outcome;
    }
    if (!result.ok()) {
        outcome.error = result.error;
        return outcome;
    }
    outcome.ran = true;
    const std::vector<TraceRow>& trace = result.trace;
    const auto crossing = firstCrossing(trace, zone);
    if (!crossing) {
        return outcome;  // stopped short of the zone: not above the limit
    }
    outcome.entered = true;
    outcome.entrySpeed = crossing->speed;

    // Stoppability from the maximum really in force on the way. The last cycle up to the
    // entry whose maximum is higher than the one before is where another zone's maximum was
    // released: an ideal controller would have kept the TCP at the speed it had there, so the
    // approach is judged from that point, that speed and the path left to the entry. Without
    // a release, from the cruise start as sampled.
    std::size_t release = 0;
    for (std::size_t k = crossing->row; k >= 1; --k) {
        if (trace[k].maxLinearVelocity > trace[k - 1].maxLinearVelocity + kSameMaximum) {
            release = k;
            break;
        }
    }
    if (release > 0) {
        const TraceRow& from = trace[release - 1];
        double run = length(add(crossing->position, trace[crossing->row - 1].position, -1.0));
        for (std::size_t k = release; k < crossing->row; ++k) {
            run += length(add(trace[k].position, trace[k - 1].position, -1.0));
        }
        const double reaction =
            static_cast<double>(approach.program.latencyCycles()) * approach.program.cycle;
        outcome.stoppable =
            idealStoppable(from.speed, zone.limit, run, options.deceleration, reaction);
    }
    if (crossing->speed <= zone.limit + kSpeedTolerance || !outcome.stoppable) {
        return outcome;
    }

    // The cause, by the maximum in force. Between the point the approach is judged from and
    // the entry, another zone's looser limit in force with the TCP in or near that zone is
    // precedence: that zone's maximum kept this zone's slow-down from acting (at the entry,
    // or long enough before it). Else, a release before the entry from another zone's limit
    // is the robot speeding up after that zone. Else only this zone's own maximum acted, and
    // too late for the robot: its braking figures (or its own release, which the figures of
    // the monitor's lookahead decide as well).
    std::vector<int> looser;
    for (std::size_t k = release; k <= crossing->row; ++k) {
        const double value = trace[k].maxLinearVelocity;
        const bool changed = k == release || value != trace[k - 1].maxLinearVelocity;
        if (!changed || value <= zone.limit + kSameMaximum) {
            continue;
        }
        const Vec3 at = k == crossing->row ? crossing->position : trace[k].position;
        for (int number : zonesSetting(zones, z, value, at, reach)) {
            looser.push_back(number);
        }
    }
    if (!looser.empty()) {
        std::sort(looser.begin(), looser.end());
        looser.erase(std::unique(looser.begin(), looser.end()), looser.end());
        outcome.cause = Cause::Precedence;
        outcome.causeZones = std::move(looser);
        return outcome;
    }
    if (release > 0) {
        std::vector<int> released = zonesSetting(zones, z, trace[release - 1].maxLinearVelocity,
                                                 trace[release - 1].position, reach);
        if (!released.empty()) {
            outcome.cause = Cause::Release;
            outcome.causeZones = std::move(released);
            return outcome;
        }
    }
    outcome.cause = Cause::Braking;
    return outcome;
}

void addZones(std::vector<int>& into, const std::vector<int>& zones) {
    into.insert(into.end(), zones.begin(), zones.end());
    std::sort(into.begin(), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
}

}  // namespace

CheckReport checkZones(const std::string& script, const CheckOptions& options,
                       const CheckProgress& progress, const std::atomic<bool>* cancel) {
    CheckReport report;
    const std::vector<Zone> zones = parseZones(script);
    for (std::size_t j = 0; j < zones.size(); ++j) {
        for (std::size_t k = j + 1; k < zones.size(); ++k) {
            if (zones[j].limit > zones[k].limit + kSpeedTolerance &&
                boxesOverlap(zones[j], zones[k])) {
                report.overlaps.push_back({zones[j].number, zones[k].number});
            }
        }
    }
    // How far from a zone the monitor may be braking for it: its braking distance at the
    // highest speed, with the figures it plans with, and one cycle's travel.
    const double reach = slowDownDistance(parseMonitorBraking(script), options.maxSpeed) +
                         options.maxSpeed * options.cycle;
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
                    runApproach(script, zones, z, options, reach, i % perZone, cancel, stop);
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
            row.stoppable += o.stoppable ? 1 : 0;
            if (!o.entered) {
                continue;
            }
            ++row.entered;
            row.worstRatio = std::max(row.worstRatio, o.entrySpeed / row.limit);
            if (o.entrySpeed <= row.limit + kSpeedTolerance) {
                continue;
            }
            ++row.aboveLimit;
            switch (o.cause) {
                case Cause::None:
                    continue;
                case Cause::Braking:
                    ++row.causes.braking;
                    row.worstFailedExcess =
                        std::max(row.worstFailedExcess,
                                 (o.entrySpeed * o.entrySpeed - row.limit * row.limit) /
                                     (2.0 * options.deceleration));
                    break;
                case Cause::Precedence:
                    ++row.causes.precedence;
                    addZones(row.causes.precedenceZones, o.causeZones);
                    break;
                case Cause::Release:
                    ++row.causes.release;
                    addZones(row.causes.releaseZones, o.causeZones);
                    break;
            }
            ++row.failed;
        }
        report.rows.push_back(row);
    }
    return report;
}

}  // namespace controller
}  // namespace quarvel
