#pragma once

// The pendant's subcommands that need its window (Qt3D, Qt Charts): `gui`, `screenshot` and
// `simulate --plot`. They live in the window library; a program that links it registers them,
// so that the command line itself needs neither Qt3D nor Qt Charts. The `pendant` program does
// not: it hands such command lines to `pendant-window`, which does.

#include <quarvel/controller/simulator.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"

namespace quarvel {
namespace host {

// What the window commands take from the command line.
struct WindowOptions {
    std::string installation;  // the file, as given ("" for an empty installation)
    std::string out;           // screenshot: the PNG to write
    std::string select;        // screenshot: the zone to select
    std::string unit;          // "mm", "in" or ""
    std::string program;       // a program to run in the window
    std::string keypad;        // screenshot: the field whose keypad to draw instead
};

class WindowCommands {
public:
    virtual ~WindowCommands() = default;
    // A PNG of the node's page (offscreen) or of the whole window (with a display). Throws
    // HostError naming the problem.
    virtual int screenshot(PluginHost& host, std::shared_ptr<InstallationDocument> document,
                           const WindowOptions& options, std::ostream& out) = 0;
    // The pendant's window until it is closed; 1 without a display. A null `document`: the
    // installation file could not be read; the window says why and starts empty.
    virtual int gui(PluginHost& host, std::shared_ptr<InstallationDocument> document,
                    const WindowOptions& options, std::ostream& err) = 0;
    // The run's speed chart as a PNG. Throws std::runtime_error naming the file.
    virtual void writePlot(const controller::RunResult& result, const std::string& path) = 0;
};

// Makes `commands` (which must outlive every runPendant call) available to runPendant.
void setWindowCommands(WindowCommands* commands);
WindowCommands* windowCommands();

// Whether the command line (without the program name) runs a window command.
bool needsWindow(const std::vector<std::string>& args);

}  // namespace host
}  // namespace quarvel
