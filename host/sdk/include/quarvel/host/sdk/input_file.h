#pragma once

// Reading what the user names on the command line or in a dialog: an installation, a program.
// One read of the file (a pipe or a process substitution can be read only once), bounded in
// size (a device such as /dev/zero never ends), and every failure named in plain words.

#include <cstddef>
#include <string>

namespace quarvel {
namespace host {

// The most bytes an input file may hold: far above any installation or program, low enough
// that an endless source is refused at once.
constexpr std::size_t kMostInputBytes = std::size_t{64} << 20;

// The contents of the file at `path`, read once; `what` names it in messages ("installation
// file", "program file"). Throws HostError "<path>: cannot open the <what>: there is no such
// file" (also: "it is a directory", "permission denied", "it cannot be opened"), "<path>: cannot
// read the <what>: <reason>", or "<path>: the <what> is larger than 64 MiB".
std::string readInputFile(const std::string& path, const std::string& what);

// Standard input, read to its end once, with the same bound and messages naming
// "standard input".
std::string readStandardInput(const std::string& what);

}  // namespace host
}  // namespace quarvel
