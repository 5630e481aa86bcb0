// The trace CSV of a run.

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <sstream>
#include <string>

#include "quarvel/controller/simulator.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

RunResult twoRowRun() {
    RunResult result;
    result.cycle = 0.002;
    result.trace.push_back({0.0, {0.5, -0.6, 0.3}, 0.0, 1.5, 0, RuntimeState::Stopped});
    result.trace.push_back({0.002, {0.5, -0.19999, 0.3}, 0.24, 0.24, 1, RuntimeState::Running});
    return result;
}

TEST(WriteTraceCsv, WritesAHeaderAndOneRowPerCycle) {
    std::ostringstream out;
    writeTraceCsv(twoRowRun(), out);
    EXPECT_EQ(out.str(),
              "time_s,x_m,y_m,z_m,speed_mps,max_linear_velocity_mps,zone\n"
              "0.000000,0.500000,-0.600000,0.300000,0.000000,1.500000,0\n"
              "0.002000,0.500000,-0.199990,0.300000,0.240000,0.240000,1\n");
}

TEST(WriteTraceCsv, LeavesTheStreamFormatAsItWas) {
    std::ostringstream out;
    writeTraceCsv(twoRowRun(), out);
    out << 0.5;
    EXPECT_EQ(out.str().substr(out.str().size() - 4), "\n0.5");
}

TEST(WriteTraceCsv, FailsOnAnUnwritablePath) {
    EXPECT_THROW(writeTraceCsv(twoRowRun(), std::string("/nonexistent/dir/trace.csv")),
                 std::runtime_error);
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
