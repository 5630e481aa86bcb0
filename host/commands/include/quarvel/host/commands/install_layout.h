#pragma once

#include <string>

namespace quarvel {
namespace host {

// The installed tree (cmake/QuarvelInstall.cmake): pendant in bin/, pendant-window in
// libexec/quarvel/, the bundle with the host's libraries in lib/<triplet>/quarvel/. In the build
// tree all of them lie in bin/.

// The bundle the command line loads when no --bundle is given: Quarvel.so beside the program
// (the build tree), else Quarvel.so in the installed bundle directory, found relative to the
// program's directory `programDir`, that of pendant or of pendant-window (so a moved or
// unpacked installation works too). When neither exists, the path beside the program, so that
// the error names the usual place.
std::string defaultBundlePath(const std::string& programDir);

// The program pendant-window: beside `programDir` (the build tree), else in the installed
// libexec/quarvel/ relative to pendant's bin/; the path beside it when neither exists.
std::string windowProgramPath(const std::string& programDir);

}  // namespace host
}  // namespace quarvel
