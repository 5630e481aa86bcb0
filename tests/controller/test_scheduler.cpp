// The script environment and the scheduler: pacing, order, errors and bounds.

#include <gtest/gtest.h>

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

std::vector<std::string> logTexts(const RunResult& result) {
    std::vector<std::string> texts;
    for (const LogLine& line : result.log) {
        texts.push_back(line.text);
    }
    return texts;
}

TEST(Scheduler, ResumesAThreadOncePerCycleUntilItsSync) {
    const char* const script = R"(
local h = thread(function()
    local pass = 0
    while true do
        textmsg("pass ", pass)
        pass = pass + 1
        sync()
    end
end, "pacer")
run(h)
)";
    Simulator simulator(lineProgram(0.0, 0.05, 0.5), script, testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.log.size(), result.trace.size());
    for (std::size_t i = 0; i < result.log.size(); ++i) {
        EXPECT_EQ(result.log[i].text, "pass " + std::to_string(i));
        EXPECT_DOUBLE_EQ(result.log[i].time, result.trace[i].time);
    }
}

TEST(Scheduler, ResumesInRunOrderAndStartsNewThreadsInTheNextCycle) {
    const char* const script = R"(
local function worker(name, cycles, spawn)
    return function()
        for i = 1, cycles do
            textmsg(name, i)
            if spawn and i == 1 then run(thread(worker("c", 2), "c")) end
            sync()
        end
    end
end
local b = thread(worker("b", 3), "b")
local a = thread(worker("a", 3, true), "a")
run(a)
run(b)
)";
    Simulator simulator(lineProgram(0.0, 0.05, 0.5), script, testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    const std::vector<std::string> expected{"a1", "b1", "a2", "b2", "c1", "a3", "b3", "c2"};
    EXPECT_EQ(logTexts(result), expected);
    EXPECT_DOUBLE_EQ(result.log[4].time, result.cycle);
}

TEST(Scheduler, OffersTheControllerFunctionsToTheScript) {
    const char* const script = R"(
local h = thread(function()
    sync()
    local p = poseTrans({1, 2, 3, 0, 0, 0}, {0.5, 0, 0, 0, 0, 0})
    local c = {1, 2, 3, 0, 0, 1.5707963267948966}
    local q = poseTrans(poseInverse(c), c)
    local speeds = getTcpMaxSpeeds()
    local pose = getTcpPose()
    local speed = getTcpSpeed()
    textmsg(p[1], " ", p[2], " ", p[3], " ", math.abs(q[1]) + math.abs(q[2]) + math.abs(q[6]) < 1e-9)
    textmsg(speeds[1], " ", speeds[2], " ", #pose, " ", pose[2], " ", #speed, " ", speed[4])
    textmsg(getRuntimeState() == RuntimeState.Stopped, " ", RuntimeState.Running, " ",
            RuntimeState.Stopped, " ", RuntimeState.Aborted)
    speedFractionCritical1(true)
    speedFractionCritical1(false)
    sched.cancel_point()
    print("io", io == nil, " os", os == nil, " dofile", dofile == nil)
    while true do sync() end
end, "probe")
run(h)
)";
    Simulator simulator(lineProgram(-0.25, 0.05, 0.5), script, testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    const std::vector<std::string> expected{"1.5 2.0 3.0 true", "1.5 3.14159 6 -0.25 6 0.0",
                                            "true 0 6 7", "iotrue ostrue dofiletrue"};
    EXPECT_EQ(logTexts(result), expected);
    ASSERT_EQ(result.scriptCritical.size(), 2u);
    EXPECT_TRUE(result.scriptCritical[0].critical);
    EXPECT_FALSE(result.scriptCritical[1].critical);
    EXPECT_DOUBLE_EQ(result.scriptCritical[0].time, result.cycle);
}

TEST(Scheduler, ReportsTheTcpVelocityInTheBaseFrame) {
    const char* const script = R"(
local h = thread(function()
    while true do
        sync()
        local v = getTcpSpeed()
        if getRuntimeState() == RuntimeState.Running then
            textmsg(string.format("%.6f %.6f %.6f", v[1], v[2], v[3]))
        end
    end
end, "probe")
run(h)
)";
    Program program;
    program.start = {0, 0, 0, 0, 0, 0};
    program.moves.push_back({{0.3, 0.0, -0.4, 0, 0, 0}, 0.5});  // direction (0.6, 0, -0.8)
    Simulator simulator(program, script, testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_GE(result.log.size(), 3u);
    // First cycle of motion: 2.5 m/s^2 * 0.002 s.
    EXPECT_EQ(result.log[0].text, "0.003000 0.000000 -0.004000");
}

struct ScriptFailure {
    const char* name;
    std::string script;
    std::string error;  // expected exactly
    int instructionLimit = 1000000;
    std::size_t memoryLimit = std::size_t{256} << 20;
};

void PrintTo(const ScriptFailure& value, std::ostream* out) { *out << value.name; }

class SchedulerStops : public ::testing::TestWithParam<ScriptFailure> {};

TEST_P(SchedulerStops, TheRunWithAClearMessage) {
    SimulatorOptions options = testOptions();
    options.instructionLimit = GetParam().instructionLimit;
    options.memoryLimit = GetParam().memoryLimit;
    // The second run loads the chunk the first compiled: the same lines, names and bounds.
    for (int run = 0; run < 2; ++run) {
        Simulator simulator(lineProgram(0.0, 0.2, 0.5), GetParam().script, options);
        const RunResult result = simulator.run();
        EXPECT_FALSE(result.ok()) << "run " << run;
        EXPECT_EQ(result.error, GetParam().error) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SchedulerStops,
    ::testing::Values(
        ScriptFailure{"SyntaxError", "local x = = 1\n",
                      "cannot compile the script: test.lua:1: unexpected symbol near '='"},
        ScriptFailure{"TopLevelError", "\nlocal t = nil\nlocal y = t.x\n",
                      "the script's top level failed: test.lua:3: attempt to index a nil value "
                      "(local 't')"},
        ScriptFailure{"TopLevelNeverReturns", "while true do end\n",
                      "the script's top level executed 5000 instructions without finishing", 5000},
        ScriptFailure{"TopLevelSync", "sync()\n",
                      "the script's top level failed: test.lua:1: sync() called by the script's "
                      "top level; only a script thread may wait for the next cycle"},
        ScriptFailure{"ThreadError",
                      "run(thread(function()\n  sync()\n  error('boom')\nend, 'bad'))\n",
                      "script thread 'bad' failed: test.lua:3: boom"},
        ScriptFailure{"ThreadErrorObject", "run(thread(function() error({}) end, 'bad'))\n",
                      "script thread 'bad' failed: (error object is a table value)"},
        ScriptFailure{"ThreadNeverSyncs",
                      "run(thread(function()\n  sync()\n  while true do end\nend, "
                      "'check_robot_pose'))\n",
                      "script thread 'check_robot_pose' executed 5000 instructions without calling "
                      "sync()",
                      5000},
        ScriptFailure{"ThreadNeverSyncsInsidePcall",
                      "run(thread(function()\n  while true do pcall(function() while true do end "
                      "end) end\nend, 'spin'))\n",
                      "script thread 'spin' executed 5000 instructions without calling sync()",
                      5000},
        ScriptFailure{"ThreadLoopsInItsOwnCoroutine",
                      "run(thread(function()\n  coroutine.wrap(function() while true do end "
                      "end)()\nend, 'spin'))\n",
                      "script thread 'spin' executed 5000 instructions without calling sync()",
                      5000},
        ScriptFailure{"SyncInsideACoroutineOfAThread",
                      "run(thread(function()\n  local ok, message = coroutine.resume("
                      "coroutine.create(function() sync() end))\n  error(message, 0)\nend, 't'))\n",
                      "script thread 't' failed: test.lua:2: sync() called inside a coroutine of "
                      "a script thread; only the thread itself may wait for the next cycle"},
        ScriptFailure{"NegativeVelocity",
                      "run(thread(function() setTcpMaxLinearVelocity(-1) end, 't'))\n",
                      "script thread 't' failed: test.lua:1: bad argument #1 to "
                      "'setTcpMaxLinearVelocity' (expected a finite velocity >= 0 (m/s))"},
        ScriptFailure{"PoseOfFiveNumbers",
                      "run(thread(function() poseTrans({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}) end, "
                      "'t'))\n",
                      "script thread 't' failed: test.lua:1: bad argument #1 to 'poseTrans' "
                      "(expected a pose of six numbers {x, y, z, rx, ry, rz})"},
        ScriptFailure{"RunTwice", "local h = thread(function() end, 't')\nrun(h)\nrun(h)\n",
                      "the script's top level failed: test.lua:3: thread 't' has already been "
                      "started"},
        ScriptFailure{"RunWithoutHandle", "run(42)\n",
                      "the script's top level failed: test.lua:1: bad argument #1 to 'run' (not "
                      "a thread handle)"},
        ScriptFailure{"MemoryExhausted",
                      "local t = {}\nfor i = 1, 1e7 do t[i] = tostring(i) .. 'x' end\n",
                      "the script's top level failed: not enough memory (the script may allocate "
                      "at most 4 MiB)",
                      100000000, std::size_t{4} << 20}),
    [](const ::testing::TestParamInfo<ScriptFailure>& info) {
        return std::string(info.param.name);
    });

TEST(Scheduler, ErrorWhileRunningAbortsTheProgramAndEndsTheTrace) {
    const char* const script = R"(
run(thread(function()
    while getRuntimeState() ~= RuntimeState.Running do sync() end
    for i = 1, 10 do sync() end
    error("monitor failed")
end, "m"))
)";
    Simulator simulator(lineProgram(0.0, 0.2, 0.5), script, testOptions());
    std::vector<RuntimeState> states;
    simulator.setStateListener([&](RuntimeState state) { states.push_back(state); });
    const RunResult result = simulator.run();
    EXPECT_EQ(result.error, "script thread 'm' failed: test.lua:5: monitor failed");
    EXPECT_EQ(states, (std::vector<RuntimeState>{RuntimeState::Running, RuntimeState::Aborted}));
    // Running from cycle 5, the error in the eleventh cycle of the program.
    ASSERT_EQ(result.trace.size(), 16u);
    EXPECT_EQ(simulator.runtimeState(), RuntimeState::Aborted);
}

// The maximum listener hears each setting of the script, in order, on run()'s thread, at the
// moment it is made (the setting reads back already); the host's reset is not the script's.
TEST(Simulator, MaximumListenerHearsEverySettingOfTheScript) {
    const char* const script = R"(
run(thread(function()
    while getRuntimeState() ~= RuntimeState.Running do sync() end
    setTcpMaxLinearVelocity(0.25)
    sync()
    setTcpMaxLinearVelocity(0.1)
    setTcpMaxLinearVelocity(0.1)
    sync()
    setTcpMaxLinearVelocity(0.4)
    while true do sync() end
end, "m"))
)";
    Simulator simulator(lineProgram(0.0, 0.2, 0.5), script, testOptions());
    std::vector<double> heard;
    std::vector<double> readBack;
    const std::thread::id caller = std::this_thread::get_id();
    bool sameThread = true;
    simulator.setMaximumListener([&](double velocity) {
        heard.push_back(velocity);
        readBack.push_back(simulator.getTcpMaxLinearVelocity());
        sameThread = sameThread && std::this_thread::get_id() == caller;
    });
    simulator.setStateListener([&](RuntimeState state) {
        if (state == RuntimeState::Stopped) simulator.resetTcpMaxLinearVelocity();
    });
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(heard, (std::vector<double>{0.25, 0.1, 0.1, 0.4}));
    EXPECT_EQ(readBack, heard);
    EXPECT_TRUE(sameThread);
    ASSERT_EQ(result.setPoints.size(), heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(result.setPoints[i].value, heard[i]);
    }
    EXPECT_EQ(result.resets.size(), 1u);
}

struct CycleBudget {
    const char* name;
    double cycle;
    double maxLinearVelocity;
    long long cycleLimit;
    bool fits;
};

void PrintTo(const CycleBudget& value, std::ostream* out) { *out << value.name; }

class SimulatorCycleLimit : public ::testing::TestWithParam<CycleBudget> {};

// 0.2 m at 0.5 m/s takes at least 0.4 s: 200 cycles of 2 ms, plus 5 idle before and 50 after.
TEST_P(SimulatorCycleLimit, RefusesAProgramThatNeedsMoreCyclesBeforeItStarts) {
    Program program = lineProgram(0.0, 0.2, 0.5);
    program.cycle = GetParam().cycle;
    program.maxLinearVelocity = GetParam().maxLinearVelocity;
    SimulatorOptions options = testOptions();
    options.cycleLimit = GetParam().cycleLimit;
    const std::string reason = checkProgramFits(program, options);
    EXPECT_EQ(reason.empty(), GetParam().fits) << reason;
    if (GetParam().fits) {
        return;
    }
    EXPECT_NE(reason.find("control cycles of "), std::string::npos) << reason;
    EXPECT_NE(reason.find("(" + std::to_string(GetParam().cycleLimit) + ")"), std::string::npos)
        << reason;
    Simulator simulator(program, "run(thread(function() while true do sync() end end, 'm'))\n",
                        options);
    int stateChanges = 0;
    simulator.setStateListener([&](RuntimeState) { ++stateChanges; });
    const RunResult result = simulator.run();
    EXPECT_EQ(result.error, reason);
    EXPECT_TRUE(result.trace.empty());
    EXPECT_EQ(stateChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SimulatorCycleLimit,
    ::testing::Values(CycleBudget{"FitsTheMinimum", 0.002, 1.5, 256, true},
                      CycleBudget{"OneCycleShort", 0.002, 1.5, 254, false},
                      CycleBudget{"NanosecondCycle", 1e-9, 1.5, 1000000, false},
                      // Never finishes: bounded by the time limit, 600 s of 0.1 s cycles.
                      CycleBudget{"TinyVelocityLongCycle", 0.1, 1e-300, 1000000, true},
                      CycleBudget{"TinyVelocityShortCycle", 0.002, 1e-300, 100000, false}),
    [](const ::testing::TestParamInfo<CycleBudget>& info) { return std::string(info.param.name); });

TEST(Simulator, StopsAtTheCycleLimitWhenTheScriptSlowsTheMotion) {
    const char* const script = R"(
run(thread(function()
    while getRuntimeState() ~= RuntimeState.Running do sync() end
    setTcpMaxLinearVelocity(0.01)
    while true do sync() end
end, "m"))
)";
    SimulatorOptions options = testOptions();
    options.cycleLimit = 1000;
    Simulator simulator(lineProgram(0.0, 0.2, 0.5), script, options);
    std::vector<RuntimeState> states;
    simulator.setStateListener([&](RuntimeState state) { states.push_back(state); });
    const RunResult result = simulator.run();
    EXPECT_EQ(result.error,
              "the run reached the limit of 1000 control cycles before the program ended (TCP "
              "maximum linear velocity 0.01 m/s)");
    EXPECT_EQ(result.trace.size(), 1000u);
    EXPECT_EQ(states, (std::vector<RuntimeState>{RuntimeState::Running, RuntimeState::Aborted}));
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
