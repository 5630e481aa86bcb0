#pragma once

#include "quarvel/host/commands/window_commands.h"

namespace quarvel {
namespace host {

// The window commands of the pendant window, for setWindowCommands.
WindowCommands& pendantWindowCommands();

}  // namespace host
}  // namespace quarvel
