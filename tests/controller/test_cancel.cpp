// Cancelling a run: it ends between two control cycles like a stop at that moment.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "quarvel/controller/simulator.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

using testing::lineProgram;
using testing::testOptions;

// A script thread that sets the maximum once per cycle from the program's start on, so that
// the maximum listener marks each moving cycle.
const char* const kPacer = R"(
run(thread(function()
    while getRuntimeState() ~= RuntimeState.Running do sync() end
    while true do
        setTcpMaxLinearVelocity(1.5)
        sync()
    end
end, "pacer"))
)";

// What the host's run hook does on a stop, recorded with the simulated time.
struct Hook {
    Simulator& simulator;
    std::vector<RuntimeState> states;
    std::vector<double> stopTimes;

    void attach() {
        simulator.setStateListener([this](RuntimeState state) {
            states.push_back(state);
            if (state == RuntimeState::Stopped || state == RuntimeState::Aborted) {
                stopTimes.push_back(simulator.time());
                simulator.resetTcpMaxLinearVelocity();
                simulator.speedFractionCritical(false);
            }
        });
    }
};

struct CancelPoint {
    const char* name;
    int afterSettings;  // cancel when the script has set the maximum this often (0: at Running)
};

void PrintTo(const CancelPoint& value, std::ostream* out) { *out << value.name; }

class SimulatorCancel : public ::testing::TestWithParam<CancelPoint> {};

// Cancelled from the run's own thread at a known cycle: the run ends before the next cycle,
// halted and Stopped at that cycle's time, with the hook's reset then, and nothing after.
TEST_P(SimulatorCancel, EndsBeforeTheNextCycleWithTheResetOfAStop) {
    const CancelPoint point = GetParam();
    // 0.5 m at 1 mm/s: far longer than any of these runs goes.
    Simulator simulator(lineProgram(0.0, 0.5, 0.001), kPacer, testOptions());
    Hook hook{simulator, {}, {}};
    hook.attach();
    int settings = 0;
    simulator.setMaximumListener([&](double) {
        if (++settings == point.afterSettings) simulator.cancel();
    });
    if (point.afterSettings == 0) {
        simulator.setStateListener([&](RuntimeState state) {
            hook.states.push_back(state);
            if (state == RuntimeState::Running) {
                simulator.cancel();
            } else {
                hook.stopTimes.push_back(simulator.time());
                simulator.resetTcpMaxLinearVelocity();
                simulator.speedFractionCritical(false);
            }
        });
    }
    const RunResult result = simulator.run();

    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("cancelled"), std::string::npos) << result.error;
    EXPECT_EQ(hook.states,
              (std::vector<RuntimeState>{RuntimeState::Running, RuntimeState::Stopped}));
    ASSERT_FALSE(result.trace.empty());
    // The settings come from the script threads after the cycle's row: the cycle of the
    // cancel is the last one recorded, and the stop comes at the next cycle's time.
    // The script sets its first maximum in the cycle of the start.
    EXPECT_EQ(static_cast<int>(result.setPoints.size()), std::max(point.afterSettings, 1));
    const double stop = result.trace.back().time + result.cycle;
    ASSERT_EQ(hook.stopTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(hook.stopTimes[0], stop);
    ASSERT_EQ(result.resets.size(), 1u);
    EXPECT_DOUBLE_EQ(result.resets[0], stop);
    ASSERT_EQ(result.hostCritical.size(), 1u);
    EXPECT_FALSE(result.hostCritical[0].critical);
    EXPECT_EQ(simulator.runtimeState(), RuntimeState::Stopped);
    EXPECT_DOUBLE_EQ(simulator.getTcpMaxLinearVelocity(), 1.5);
    // Halted where it was: the last row's position, not the program's end.
    EXPECT_LT(result.trace.back().position[1], 0.5);
    EXPECT_EQ(simulator.tcpPose()[1], result.trace.back().position[1]);
}

INSTANTIATE_TEST_SUITE_P(Points, SimulatorCancel,
                         ::testing::Values(CancelPoint{"AtTheProgramStart", 0},
                                           CancelPoint{"AfterTwoCycles", 2},
                                           CancelPoint{"AfterAHundredCycles", 100}),
                         [](const ::testing::TestParamInfo<CancelPoint>& info) {
                             return info.param.name;
                         });

// Cancelled from another thread while a long program moves: the caller's run() returns early,
// the stop's reset comes at the time the run was halted.
TEST(SimulatorCancel, FromAnotherThreadEndsALongRun) {
    // 500 simulated seconds of motion.
    Simulator simulator(lineProgram(0.0, 0.5, 0.001), kPacer, testOptions());
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    std::vector<double> stopTimes;
    simulator.setStateListener([&](RuntimeState state) {
        if (state == RuntimeState::Running) {
            std::lock_guard<std::mutex> lock(mutex);
            running = true;
            changed.notify_all();
        } else {
            stopTimes.push_back(simulator.time());
            simulator.resetTcpMaxLinearVelocity();
        }
    });
    RunResult result;
    std::thread worker([&]() { result = simulator.run(); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&]() { return running; });
    }
    simulator.cancel();
    worker.join();

    EXPECT_TRUE(result.cancelled);
    ASSERT_FALSE(result.trace.empty());
    EXPECT_LT(result.trace.back().time, 500.0);
    ASSERT_EQ(stopTimes.size(), 1u);
    ASSERT_EQ(result.resets.size(), 1u);
    EXPECT_DOUBLE_EQ(result.resets[0], stopTimes[0]);
    EXPECT_DOUBLE_EQ(stopTimes[0], result.trace.back().time + result.cycle);
}

// A cancel while no run goes ends the next one before its first cycle (the run's thread may
// start after the request), and only that one.
TEST(SimulatorCancel, BeforeTheRunEndsItAtOnceAndOnlyThatRun) {
    Simulator simulator(lineProgram(0.0, 0.05, 0.5), kPacer, testOptions());
    std::vector<RuntimeState> states;
    simulator.setStateListener([&](RuntimeState state) { states.push_back(state); });
    simulator.cancel();
    const RunResult cancelled = simulator.run();
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.trace.empty());
    EXPECT_TRUE(cancelled.resets.empty());
    EXPECT_TRUE(states.empty());

    const RunResult next = simulator.run();
    EXPECT_TRUE(next.ok()) << next.error;
    EXPECT_FALSE(next.cancelled);
    EXPECT_EQ(states, (std::vector<RuntimeState>{RuntimeState::Running, RuntimeState::Stopped}));
}

// A run asked to end after an event ends at the first cycle that shows it, as the same run
// would have gone up to there, and without a stop: the program is not over.
TEST(SimulatorEndAfter, EndsAtTheFirstCycleAskedForWithoutAStop) {
    const Program program = lineProgram(0.0, 0.3, 0.5);
    Simulator whole(program, kPacer, testOptions());
    const RunResult full = whole.run();
    ASSERT_TRUE(full.ok()) << full.error;

    SimulatorOptions options = testOptions();
    int asked = 0;
    options.endAfter = [&asked](const std::vector<TraceRow>& trace) {
        ++asked;
        return trace.back().position[1] >= 0.1;
    };
    Simulator simulator(program, kPacer, options);
    std::vector<RuntimeState> states;
    simulator.setStateListener([&](RuntimeState state) { states.push_back(state); });
    const RunResult early = simulator.run();
    EXPECT_TRUE(early.ok()) << early.error;
    EXPECT_TRUE(early.endedEarly);
    EXPECT_FALSE(full.endedEarly);
    ASSERT_GE(early.trace.size(), 2u);
    EXPECT_GE(early.trace.back().position[1], 0.1);
    EXPECT_LT(early.trace[early.trace.size() - 2].position[1], 0.1);
    EXPECT_EQ(early.trace.back().state, RuntimeState::Running);
    EXPECT_EQ(states, std::vector<RuntimeState>{RuntimeState::Running});
    EXPECT_TRUE(early.resets.empty());
    // Asked only while the program moves, once a cycle.
    EXPECT_EQ(asked, static_cast<int>(early.trace.size()) - testOptions().idleCyclesBefore);
    ASSERT_LT(early.trace.size(), full.trace.size());
    for (std::size_t k = 0; k < early.trace.size(); ++k) {
        EXPECT_EQ(early.trace[k].position, full.trace[k].position) << "row " << k;
        EXPECT_EQ(early.trace[k].maxLinearVelocity, full.trace[k].maxLinearVelocity) << "row " << k;
    }
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
