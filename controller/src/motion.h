#pragma once

// Motion model of the simulated robot: the TCP follows the polyline from the start position
// through the moves' target positions.
//
// - The TCP speed ramps towards min(programmed speed of the current move, maximum linear
//   velocity), rising by at most `acceleration` and falling by at most the program's
//   deceleration per second, and is capped so that, braking at `acceleration`, the TCP comes to
//   rest exactly at the end of the last move. Corners between
//   moves are passed without stopping; the speed of the next move is approached after the corner.
// - Orientation: each angle is interpolated linearly, the shortest way round, from the previous
//   target's (the start's for the first move) to the move's target, in proportion to the
//   distance covered on the segment. A move of zero length takes its target orientation at once.

#include <array>
#include <cstddef>
#include <vector>

#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {

class MotionModel {
public:
    explicit MotionModel(const Program& program);

    // Advances one cycle with the given maximum linear velocity (m/s, negative counts as 0).
    // Does nothing once the end has been reached.
    void step(double maxLinearVelocity);
    // Sets the speed to zero where the TCP stands (the program has stopped).
    void halt();

    bool finished() const { return finished_; }
    const Pose& pose() const { return pose_; }
    // Linear speed along the path, m/s.
    double speed() const { return speed_; }
    // Linear velocity in the base frame, m/s.
    std::array<double, 3> velocity() const;

private:
    struct Segment {
        std::array<double, 3> from{};
        std::array<double, 3> direction{};  // unit vector, zero for a zero-length segment
        std::array<double, 3> fromAngles{};
        std::array<double, 3> angleChange{};
        double start = 0.0;  // path distance at `from`
        double length = 0.0;
        double speed = 0.0;  // programmed speed of the move
    };

    void place();

    std::vector<Segment> segments_;
    double cycle_;
    double acceleration_;
    double deceleration_;
    double total_ = 0.0;
    double travelled_ = 0.0;
    double speed_ = 0.0;
    std::size_t current_ = 0;
    bool finished_ = false;
    Pose pose_{};
};

}  // namespace controller
}  // namespace quarvel
