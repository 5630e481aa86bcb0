#include "quarvel/host/commands/window_commands.h"

#include <algorithm>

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
    // The first word that is neither an option nor an option's value is the command.
    static const std::vector<std::string> valued = {
        "--bundle",       "--installation", "--trace",     "--plot",       "--out",
        "--select",       "--unit",         "--program",   "--lang",       "--keypad",
        "--deceleration", "--latency",      "--max-speed", "--approaches", "--seed"};
    std::string command;
    bool plot = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--plot" || arg.rfind("--plot=", 0) == 0) {
            plot = true;
        }
        if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
            ++i;
        } else if (command.empty() && !(arg.size() > 1 && arg[0] == '-')) {
            command = arg;
        }
    }
    return command == "gui" || command == "screenshot" || (command == "simulate" && plot);
}

}  // namespace host
}  // namespace quarvel
