#pragma once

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

}  // namespace host
}  // namespace quarvel
