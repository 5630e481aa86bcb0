#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace quarvel {
namespace host {

// Runs one pendant command line (without the program name). `programDir` is where the
// default bundle is looked for. Returns the exit code: 0 success, 1 failure, 2 usage.
// Needs a QApplication.
int runPendant(const std::vector<std::string>& args, const std::string& programDir,
               std::ostream& out, std::ostream& err);

// When the process started, for `screenshot` to report how long the first frame took.
void setProcessStart(std::chrono::steady_clock::time_point start);
std::chrono::steady_clock::time_point processStartTime();

}  // namespace host
}  // namespace quarvel
