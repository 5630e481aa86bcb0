#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace quarvel {
namespace host {

// Runs one pendant command line (without the program name). `programDir` is where the
// default bundle is looked for. Returns the exit code: 0 success, 1 failure (check: a zone
// does not hold; simulate: the controller stopped the script), 2 bad input or a failed write
// (`out` included). Needs a QApplication.
int runPendant(const std::vector<std::string>& args, const std::string& programDir,
               std::ostream& out, std::ostream& err);

// runPendant on the process's standard output and error, for a program's main: standard output
// is flushed at the end, and a failure to write it (a full disk, a closed pipe) makes the exit
// code 2 with a message on standard error.
int runPendantProgram(const std::vector<std::string>& args, const std::string& programDir);

// When the process started, for `screenshot` to report how long the first frame took.
void setProcessStart(std::chrono::steady_clock::time_point start);
std::chrono::steady_clock::time_point processStartTime();

}  // namespace host
}  // namespace quarvel
