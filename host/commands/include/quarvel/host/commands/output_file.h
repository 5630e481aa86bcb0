#pragma once

// Writing a report the user names on the command line (--junit FILE and the like).

#include <string>

namespace quarvel {
namespace host {

// Writes `data` to `path`, whole or not at all, and throws HostError "<path>: cannot write
// the <what>: <reason>" on any failure (a missing folder, no room left, a file size limit).
// - A regular file (or none yet) is replaced through a temporary file beside it and a rename:
//   it holds either what it held before or all of `data`. A symbolic link is followed and the
//   file it names replaced; the link stays. A new file gets the permissions the umask allows,
//   a replaced one keeps its own.
// - Anything else that exists (a device, a pipe, a terminal, /dev/stdout) is opened and written
//   to as it is, never replaced. When `path` is the very file standard output or standard error
//   goes to (e.g. /dev/stdout redirected to a file), it is written through that descriptor, at
//   its present position, so that nothing written there before is overwritten.
void writeOutputFile(const std::string& path, const std::string& data, const std::string& what);

}  // namespace host
}  // namespace quarvel
