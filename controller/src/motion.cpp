#include "motion.h"

#include <algorithm>
#include <cmath>

namespace quarvel {
namespace controller {

namespace {

// Remaining path below which the TCP counts as arrived, m.
constexpr double kArrival = 1e-7;
constexpr double kPi = 3.14159265358979323846;

// a - b reduced to [-pi, pi).
double angleDifference(double a, double b) {
    const double d = std::fmod(a - b + kPi, 2 * kPi);
    return (d < 0 ? d + 2 * kPi : d) - kPi;
}

}  // namespace

MotionModel::MotionModel(const Program& program)
    : cycle_(program.cycle),
      acceleration_(program.acceleration),
      deceleration_(program.effectiveDeceleration()),
      pose_(program.start) {
    Pose from = program.start;
    for (const Move& move : program.moves) {
        Segment segment;
        double squared = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            segment.from[i] = from[i];
            segment.fromAngles[i] = from[3 + i];
            segment.angleChange[i] = angleDifference(move.to[3 + i], from[3 + i]);
            const double d = move.to[i] - from[i];
            squared += d * d;
        }
        segment.length = std::sqrt(squared);
        if (segment.length > 0.0) {
            for (std::size_t i = 0; i < 3; ++i) {
                segment.direction[i] = (move.to[i] - from[i]) / segment.length;
            }
        }
        segment.start = total_;
        segment.speed = move.speed;
        total_ += segment.length;
        segments_.push_back(segment);
        from = move.to;
    }
}

void MotionModel::step(double maxLinearVelocity) {
    if (finished_ || segments_.empty()) {
        finished_ = true;
        return;
    }
    const double dt = cycle_;
    const double a = acceleration_;
    const double remaining = std::max(total_ - travelled_, 0.0);

    const double target =
        std::max(0.0, std::min(segments_[current_].speed, std::max(maxLinearVelocity, 0.0)));
    // Close enough to cover the rest in this cycle and stop in the next one within the bound.
    const double rest = remaining / dt;
    if (rest <= std::min(a * dt, target) && std::abs(rest - speed_) <= a * dt) {
        travelled_ = total_;
        finished_ = true;
        speed_ = rest;
        place();
        return;
    }
    double next = speed_ + std::clamp(target - speed_, -deceleration_ * dt, a * dt);
    // Highest speed from which the TCP, after this cycle, still stops at the end braking at a:
    // v·dt + v²/(2a) <= remaining. Following it never asks for more than a·dt of change per cycle.
    const double braking = -a * dt + std::sqrt(a * dt * a * dt + 2 * a * remaining);
    next = std::max(0.0, std::min(next, braking));

    travelled_ = std::min(travelled_ + next * dt, total_);
    if (total_ - travelled_ <= kArrival) {
        travelled_ = total_;
        finished_ = true;
    }
    speed_ = next;
    place();
}

void MotionModel::halt() { speed_ = 0.0; }

void MotionModel::place() {
    while (current_ + 1 < segments_.size() &&
           travelled_ >= segments_[current_].start + segments_[current_].length) {
        ++current_;
    }
    const Segment& segment = segments_[current_];
    const double along = std::clamp(travelled_ - segment.start, 0.0, segment.length);
    const double fraction = segment.length > 0.0 ? along / segment.length : 1.0;
    for (std::size_t i = 0; i < 3; ++i) {
        pose_[i] = segment.from[i] + segment.direction[i] * along;
        pose_[3 + i] =
            std::remainder(segment.fromAngles[i] + segment.angleChange[i] * fraction, 2 * kPi);
    }
}

std::array<double, 3> MotionModel::velocity() const {
    if (segments_.empty()) {
        return {};
    }
    const auto& direction = segments_[current_].direction;
    return {direction[0] * speed_, direction[1] * speed_, direction[2] * speed_};
}

}  // namespace controller
}  // namespace quarvel
