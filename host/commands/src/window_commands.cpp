#include "quarvel/host/commands/window_commands.h"

#include "quarvel/host/commands/command_line.h"

namespace quarvel {
namespace host {

namespace {
WindowCommands*& registered() {
    static WindowCommands* commands = nullptr;
    return commands;
}
}  // namespace

void setWindowCommands(WindowCommands* commands) { registered() = commands; }

WindowCommands* windowCommands() { return registered(); }

bool needsWindow(const std::vector<std::string>& args) {
    // Parsed as runPendant parses it: a command line it refuses, or one asking for help, runs
    // without the window.
    const ParsedCommandLine parsed = parseCommandLine(args);
    if (parsed.status != ParsedCommandLine::Status::Run) {
        return false;
    }
    const std::string& command = parsed.options.command;
    return command == "gui" || command == "screenshot" ||
           (command == "simulate" && !parsed.options.plot.empty());
}

}  // namespace host
}  // namespace quarvel
