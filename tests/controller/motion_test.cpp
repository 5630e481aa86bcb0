// The motion model and the runtime state sequence, seen through a simulator run.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "quarvel/controller/simulator.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

using testing::lineProgram;
using testing::testOptions;

// Compares positions alone: entries 3 to 5 of the pose are angles and are left out.
double distance(const std::array<double, 3>& a, const Pose& b) {
    return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) +
                     std::pow(a[2] - b[2], 2));
}

// Drops the idle rows before and after the program and keeps the rest in time order.
std::vector<TraceRow> runningRows(const RunResult& result) {
    std::vector<TraceRow> rows;
    for (const TraceRow& row : result.trace) {
        if (row.state == RuntimeState::Running) {
            rows.push_back(row);
        }
    }
    return rows;
}

struct MotionCase {
    const char* name;
    Program program;
    double expectedDuration;  // s of Running for continuous ramps; the cycles add up to three
};

// Prints the case by name, as the program itself would be unreadable in a failure message.
void PrintTo(const MotionCase& value, std::ostream* out) { *out << value.name; }

// The first leg runs along y to 0 at 0.5 m/s, the second 0.3 m up in z at 0.2 m/s, so the TCP has
// to slow down around a right angle.
Program cornerProgram() {
    Program program = lineProgram(-0.5, 0.0, 0.5);
    program.moves.push_back({{0.5, 0.0, 0.6, 0.0, 0.0, 0.0}, 0.2});
    return program;
}

Program shortProgram() {
    // Too short to reach the programmed speed: accelerate to the middle, then brake.
    Program program = lineProgram(0.0, 0.01, 1.0);
    // With 1 m/s² over 0.01 m the speed peaks at sqrt(0.01 * 1.0) = 0.1 m/s, far below the
    // programmed 1.0.
    program.acceleration = 1.0;
    return program;
}

// The second move repeats the first target's position and changes one angle. Its path has no
// length, yet the run must still end in the new orientation.
Program zeroLengthProgram() {
    Program program = lineProgram(0.0, 0.2, 0.4);
    program.moves.push_back({program.moves[0].to, 0.4});
    program.moves.back().to[5] = 1.0;
    return program;
}

class MotionModelRun : public ::testing::TestWithParam<MotionCase> {};

// Holds for any program in the table: the duration is checked against its case, the speed and its
// change in each row, and the pose at the end.
TEST_P(MotionModelRun, FollowsThePathWithinSpeedAndAccelerationAndStopsAtTheEnd) {
    const Program& program = GetParam().program;
    Simulator simulator(program, "", testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;

    const auto rows = runningRows(result);
    ASSERT_FALSE(rows.empty());
    // Each row stands for one cycle, so the span between the first and last row is one cycle short
    // of the duration.
    const double duration = rows.back().time - rows.front().time + program.cycle;
    EXPECT_NEAR(duration, GetParam().expectedDuration, 3 * program.cycle);

    // The highest speed of any move is the bound for the whole run, so this does not check each
    // leg against its own speed.
    double topSpeed = 0.0;
    for (const Move& move : program.moves) {
        topSpeed = std::max(topSpeed, move.speed);
    }
    // The largest change allowed from one row to the next, for example 2.5 m/s² * 0.002 s = 0.005
    // m/s. The small extra absorbs rounding.
    const double step = program.acceleration * program.cycle + 1e-12;
    // Starting from 0 makes the first row count as well: it may be at most one step away from
    // rest.
    double previous = 0.0;
    for (const TraceRow& row : result.trace) {
        EXPECT_LE(std::abs(row.speed - previous), step) << "at t=" << row.time;
        EXPECT_LE(row.speed, topSpeed + 1e-12) << "at t=" << row.time;
        previous = row.speed;
    }
    // At rest on the last target, both at the end of the program and afterwards.
    EXPECT_LT(distance(result.trace.back().position, program.moves.back().to), 1e-6);
    EXPECT_LT(distance(rows.back().position, program.moves.back().to), 1e-6);
    EXPECT_EQ(result.trace.back().speed, 0.0);
    const Pose end = simulator.tcpPose();
    // Entries 3 to 5 are angles. std::remainder brings the difference to within half a turn of
    // zero, so two values a full turn apart count as equal.
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_NEAR(std::remainder(end[i] - program.moves.back().to[i], 2 * M_PI), 0.0, 1e-9);
        // The trace carries the orientation as well.
        EXPECT_EQ(result.trace.back().angles[i - 3], end[i]);
    }
}

// In the corner case, speeding up takes 0.2 s and 0.05 m, which leaves 0.45 m or 0.9 s at full
// speed. Braking to 0.2 m/s takes 0.12 s and 0.042 m of the second leg, and the final stop takes
// 0.08 s and 0.008 m. The remaining 0.25 m last 1.25 s, 2.55 s in all. The zero-length move adds
// no time: 0.5 + 0.16 = 0.66 s.
INSTANTIATE_TEST_SUITE_P(
    Programs, MotionModelRun,
    ::testing::Values(
        // 0.8 m at 0.5 m/s with 2.5 m/s^2: 0.8/0.5 + 0.5/2.5.
        MotionCase{"StraightLine", lineProgram(-0.6, 0.2, 0.5), 1.8},
        // 0.5 m at 0.5, then 0.3 m at 0.2 after braking down past the corner:
        // 0.2 + 0.9 + 0.12 + (0.3 - 0.042 - 0.008) / 0.2 + 0.08.
        MotionCase{"CornerWithSlowerSecondMove", cornerProgram(), 2.55},
        // Triangle profile: 2 * sqrt(0.01 / 1.0).
        MotionCase{"TooShortForTheProgrammedSpeed", shortProgram(), 0.2},
        MotionCase{"ZeroLengthMoveAtTheEnd", zeroLengthProgram(), 0.2 / 0.4 + 0.4 / 2.5}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

// Each row must lie on one of the two legs: z exactly 0.3 while y is at most 0, or y at 0 while z
// rises from 0.3. A path that cut the corner would have rows on neither.
TEST(MotionModel, FollowsTheCornerOfThePolyline) {
    Simulator simulator(cornerProgram(), "", testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    for (const TraceRow& row : result.trace) {
        EXPECT_DOUBLE_EQ(row.position[0], 0.5);
        const bool firstLeg = row.position[2] == 0.3 && row.position[1] <= 0.0;
        const bool secondLeg = std::abs(row.position[1]) < 1e-12 && row.position[2] >= 0.3;
        EXPECT_TRUE(firstLeg || secondLeg) << row.position[1] << " " << row.position[2];
    }
}

// Lowers the maximum to 0.1 m/s in the 50th cycle of the program, while the TCP accelerates.
const char* const kLimiterScript = R"(
local limiter = thread(function()
    local cycles = 0
    while true do
        sync()
        if getRuntimeState() == RuntimeState.Running then
            cycles = cycles + 1
            if cycles == 50 then
                setTcpMaxLinearVelocity(0.1)
            end
        end
    end
end, "limiter")
run(limiter)
)";

// At 0.005 m/s per cycle the TCP is at about 0.25 m/s in the 50th cycle, half the programmed 0.5.
// It is still speeding up, so the switch to braking shows as a change of sign.
TEST(MotionModel, NewMaximumTakesEffectInTheNextCycle) {
    const Program program = lineProgram(-0.6, 0.2, 0.5);
    Simulator simulator(program, kLimiterScript, testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.setPoints.size(), 1u);
    const double setTime = result.setPoints[0].time;
    EXPECT_DOUBLE_EQ(result.setPoints[0].value, 0.1);

    const double dt = program.cycle;
    const double dv = program.acceleration * dt;
    // Ends up as the last row not later than the set-point, which is the cycle in which the script
    // made its call.
    std::size_t setRow = 0;
    for (std::size_t i = 0; i < result.trace.size(); ++i) {
        const TraceRow& row = result.trace[i];
        if (row.time <= setTime + 1e-12) {
            EXPECT_DOUBLE_EQ(row.maxLinearVelocity, 1.5) << "at t=" << row.time;
            setRow = i;
        } else {
            EXPECT_DOUBLE_EQ(row.maxLinearVelocity, 0.1) << "at t=" << row.time;
        }
    }
    // Accelerating in the cycle of the set-point, braking from the next one on.
    ASSERT_LT(setRow + 1, result.trace.size());
    // Reads the row before setRow, which exists because the script waits for 50 Running cycles.
    const double before = result.trace[setRow - 1].speed;
    const double at = result.trace[setRow].speed;
    EXPECT_NEAR(at - before, dv, 1e-12);
    EXPECT_NEAR(result.trace[setRow + 1].speed, at - dv, 1e-12);
    // Down to the new maximum and never above it until the end.
    bool reached = false;
    // Starts after the set-point because the slow rows at the start of the program are below 0.1
    // as well and would set the flag too early.
    for (std::size_t i = setRow + 1; i < result.trace.size(); ++i) {
        reached = reached || result.trace[i].speed <= 0.1 + 1e-12;
        if (reached) {
            EXPECT_LE(result.trace[i].speed, 0.1 + 1e-12);
        }
    }
    EXPECT_TRUE(reached);
}

// Without a latency the new maximum applies one cycle later, and without a deceleration the
// braking uses the acceleration of 2.5 m/s². A latency of 0.02 s at a cycle of 0.002 s makes 10
// cycles, and 0.05 s makes 25.
TEST(MotionModel, ALoweredMaximumWaitsForTheLatencyThenBrakesAtTheDeceleration) {
    struct Case {
        std::optional<double> latency;
        std::optional<double> deceleration;
        long long latencyCycles;
        double brake;  // m/s² once the new maximum is in force
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1, 2.5},
        {0.02, std::nullopt, 10, 2.5},
        {std::nullopt, 0.5, 1, 0.5},
        {0.05, 0.8, 25, 0.8},
    };
    for (const Case& c : cases) {
        Program program = lineProgram(-0.6, 0.2, 0.5);
        program.latency = c.latency;
        program.deceleration = c.deceleration;
        Simulator simulator(program, kLimiterScript, testOptions());
        const RunResult result = simulator.run();
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.setPoints.size(), 1u);
        const double dt = program.cycle;
        std::size_t setRow = 0;
        // Finds the first row at the time of the set-point. The loop has no end check of its own,
        // so it depends on the set-point lying within the trace, and the size check above ensures
        // that there is one.
        while (result.trace[setRow].time < result.setPoints[0].time - 1e-12) {
            ++setRow;
        }
        // The first row in which the new maximum applies.
        const std::size_t firstRow = setRow + static_cast<std::size_t>(c.latencyCycles);
        ASSERT_LT(firstRow + 5, result.trace.size());
        // The old maximum up to the latency, the new one from then on.
        EXPECT_DOUBLE_EQ(result.trace[firstRow - 1].maxLinearVelocity, 1.5);
        EXPECT_DOUBLE_EQ(result.trace[firstRow].maxLinearVelocity, 0.1);
        // Until then the TCP goes on accelerating. Even 25 cycles of waiting take it to about
        // 0.375 m/s, still below the programmed 0.5.
        EXPECT_GT(result.trace[firstRow - 1].speed, result.trace[firstRow - 2].speed);
        // Five rows are few enough to stay in the braking phase: from about 0.25 m/s, five steps
        // of 0.005 m/s end well above the new maximum of 0.1.
        for (std::size_t i = firstRow; i < firstRow + 5; ++i) {
            EXPECT_NEAR(result.trace[i - 1].speed - result.trace[i].speed, c.brake * dt, 1e-12)
                << "row " << i;
        }
    }
}

TEST(Simulator, GoesFromStoppedToRunningToStoppedAndTellsTheListener) {
    const Program program = lineProgram(-0.1, 0.1, 0.5);
    SimulatorOptions options = testOptions();
    options.idleCyclesBefore = 7;
    options.idleCyclesAfter = 20;
    Simulator simulator(program, "", options);
    struct Change {
        RuntimeState state;
        double time;
    };
    std::vector<Change> changes;
    // The simulator must have changed its state before it calls the listener, so that a host
    // asking from inside the callback gets the new state.
    simulator.setStateListener([&](RuntimeState state) {
        EXPECT_EQ(simulator.runtimeState(), state);
        changes.push_back({state, simulator.time()});
    });
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;

    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].state, RuntimeState::Running);
    // Seven idle cycles of 0.002 s come first, so Running begins at 0.014 s.
    EXPECT_DOUBLE_EQ(changes[0].time, 7 * program.cycle);
    EXPECT_EQ(changes[1].state, RuntimeState::Stopped);

    // Stopped rows, Running rows, then idleCyclesAfter Stopped rows, in one block each.
    std::size_t i = 0;
    // While idle the TCP rests at the start of the path, y = -0.1.
    for (; i < 7; ++i) {
        EXPECT_EQ(result.trace[i].state, RuntimeState::Stopped);
        EXPECT_EQ(result.trace[i].speed, 0.0);
        EXPECT_EQ(result.trace[i].position[1], -0.1);
    }
    while (i < result.trace.size() && result.trace[i].state == RuntimeState::Running) {
        ++i;
    }
    // The first row after the Running block has the time at which the listener heard of the stop.
    EXPECT_DOUBLE_EQ(result.trace[i].time, changes[1].time);
    EXPECT_EQ(result.trace.size() - i, 20u);
    for (; i < result.trace.size(); ++i) {
        EXPECT_EQ(result.trace[i].state, RuntimeState::Stopped);
    }
    // Row k lies k cycles after the start, so no cycle is skipped or recorded twice across the
    // state changes.
    for (std::size_t k = 0; k < result.trace.size(); ++k) {
        EXPECT_NEAR(result.trace[k].time, k * program.cycle, 1e-12);
    }
}

// Lowers the maximum once the program runs, as a monitor does inside a zone.
const char* const kLowerOnceScript = R"(
local h = thread(function()
    while true do
        sync()
        if getRuntimeState() == RuntimeState.Running and getTcpMaxSpeeds()[1] > 0.3 then
            setTcpMaxLinearVelocity(0.3)
        end
    end
end, "lower")
run(h)
)";

// The script lowers the maximum when it is above 0.3, so it acts once and then leaves it alone.
// That gives one set-point and a value of 0.3 for the host to find at the stop.
TEST(Simulator, HostResetsTheMaximumThroughMotionControlAtTheStop) {
    const Program program = lineProgram(-0.1, 0.1, 0.5);
    Simulator simulator(program, kLowerOnceScript, testOptions());
    // The host's calls go through the interface, and the simulator records them apart from the
    // script's set-points.
    lumo::common_interface::MotionControl& motionControl = simulator;
    std::vector<double> velocityBeforeReset;
    // The value is read before the reset, as it would otherwise be the program's maximum again.
    simulator.setStateListener([&](RuntimeState state) {
        if (state == RuntimeState::Stopped || state == RuntimeState::Aborted) {
            velocityBeforeReset.push_back(motionControl.getTcpMaxLinearVelocity());
            EXPECT_EQ(motionControl.resetTcpMaxLinearVelocity(), 0);
            EXPECT_EQ(motionControl.speedFractionCritical(false), 0);
        }
    });
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;

    // One entry means that the host was told of a single stop, with the script's maximum still in
    // force.
    EXPECT_EQ(velocityBeforeReset, std::vector<double>{0.3});
    ASSERT_EQ(result.resets.size(), 1u);
    ASSERT_EQ(result.hostCritical.size(), 1u);
    EXPECT_FALSE(result.hostCritical[0].critical);
    EXPECT_DOUBLE_EQ(motionControl.getTcpMaxLinearVelocity(), 1.5);
    // The host's reset is listed in resets and does not count as a set-point.
    EXPECT_EQ(result.setPoints.size(), 1u);
    for (const TraceRow& row : result.trace) {
        if (row.time >= result.resets[0]) {
            EXPECT_DOUBLE_EQ(row.maxLinearVelocity, 1.5) << "at t=" << row.time;
        }
    }
    // A second run starts over from the program's maximum.
    const RunResult again = simulator.run();
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.setPoints.size(), 1u);
    EXPECT_EQ(again.trace.size(), result.trace.size());
}

// A maximum of 0 keeps the TCP from reaching its target, so Running would not end by itself. The
// time limit has to end the run with an error.
TEST(Simulator, StopsAProgramThatCannotFinishWithinTheTimeLimit) {
    const char* const script = R"(
local h = thread(function()
    while true do
        if getRuntimeState() == RuntimeState.Running then setTcpMaxLinearVelocity(0) end
        sync()
    end
end, "halt")
run(h)
)";
    SimulatorOptions options = testOptions();
    // Simulated seconds, not real ones; the same number appears in the error text.
    options.timeLimit = 0.5;
    Simulator simulator(lineProgram(0.0, 1.0, 0.5), script, options);
    std::vector<RuntimeState> states;
    simulator.setStateListener([&](RuntimeState state) { states.push_back(state); });
    const RunResult result = simulator.run();
    // The text names the maximum in force as well, which tells the reader why the program got
    // stuck.
    EXPECT_EQ(result.error,
              "the program did not finish within 0.5 s of simulated time (TCP maximum linear "
              "velocity 0 m/s)");
    // The run ends as Aborted and not as Stopped, so a listener can tell a cut-off program from a
    // finished one.
    EXPECT_EQ(states, (std::vector<RuntimeState>{RuntimeState::Running, RuntimeState::Aborted}));
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
