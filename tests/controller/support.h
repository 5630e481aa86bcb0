#pragma once

// Helpers shared by the controller simulator tests.

#include <fstream>
#include <sstream>
#include <string>

#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {
namespace testing {

// A file of the source tree, by its path relative to the top directory.
inline std::string sourceFile(const std::string& relative) {
    return std::string(QUARVEL_SOURCE_DIR) + "/" + relative;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Straight line along +y from y0 to y1 at x = 0.5, z = 0.3, tool pointing down.
inline Program lineProgram(double y0, double y1, double speed) {
    Program program;
    program.start = {0.5, y0, 0.3, 3.14159, 0.0, 0.0};
    program.moves.push_back({{0.5, y1, 0.3, 3.14159, 0.0, 0.0}, speed});
    return program;
}

inline SimulatorOptions testOptions() {
    SimulatorOptions options;
    options.scriptName = "test.lua";
    return options;
}

}  // namespace testing
}  // namespace controller
}  // namespace quarvel
