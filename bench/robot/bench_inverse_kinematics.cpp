// Inverse kinematics of the built-in arm as the window uses it: one solve per frame, seeded
// with the previous frame's solution, while the tool follows a circle; and what a frame
// costs when the target is out of reach.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "quarvel/host/robot/inverse_kinematics.h"
#include "quarvel/host/robot/robot_model.h"

namespace {

using quarvel::host::builtInRobot;
using quarvel::host::InverseKinematics;
using quarvel::host::RobotModel;

constexpr double kPi = 3.14159265358979323846;

// A 0.15 m circle around the home tool pose at 0.25 m/s, sampled at 60 frames per second
// (about 4 mm per frame), the tool turning slowly about its own axis.
std::vector<std::vector<double>> circle(const RobotModel& arm) {
    const auto home = arm.toolPose(arm.description().home);
    const int frames = static_cast<int>(2 * kPi * 0.15 / 0.25 * 60);
    std::vector<std::vector<double>> targets;
    for (int k = 0; k < frames; ++k) {
        const double t = 2 * kPi * k / frames;
        auto pose = home;
        pose[0] += 0.15 * std::cos(t) - 0.15;
        pose[1] += 0.15 * std::sin(t);
        pose[5] += 0.3 * std::sin(t);
        targets.push_back(pose);
    }
    return targets;
}

void SolveFromPreviousFrame(benchmark::State& state) {
    const RobotModel arm(builtInRobot());
    const InverseKinematics solver(arm);
    const auto targets = circle(arm);
    std::vector<double> joints = arm.description().home;
    std::size_t k = 0;
    long iterations = 0;
    for (auto _ : state) {
        const auto result = solver.solve(targets[k], joints);
        if (!result.reached) {
            state.SkipWithError("a point of the circle was not reached");
            break;
        }
        joints = result.joints;
        iterations += result.iterations;
        k = (k + 1) % targets.size();
    }
    state.counters["iterations"] =
        benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(SolveFromPreviousFrame);

void SolveOutOfReach(benchmark::State& state) {
    // Within the sum of the link lengths but beyond the stretched arm: every search and
    // restart runs until it gives up.
    const RobotModel arm(builtInRobot());
    const InverseKinematics solver(arm);
    const std::vector<double> target = {0.0, 0.0, -0.95, 0.0, 0.0, 0.0};
    for (auto _ : state) {
        const auto result = solver.solve(target, arm.description().home);
        benchmark::DoNotOptimize(result.reached);
    }
}
BENCHMARK(SolveOutOfReach);

void ForwardKinematicsOfTheTool(benchmark::State& state) {
    const RobotModel arm(builtInRobot());
    const auto q = arm.description().home;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arm.toolPose(q));
    }
}
BENCHMARK(ForwardKinematicsOfTheTool);

}  // namespace
