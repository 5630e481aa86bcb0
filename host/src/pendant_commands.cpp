/*
 * Takes one pendant command from a list of words to an exit code. The words are parsed into
 * Options, and usage mistakes are settled before any file is read. The installation and the
 * program are loaded next, then the bundle, and one handler does the work through the PluginHost
 * it is lent. Apart from info, the handlers open an installation in the host and use the script it
 * generates; simulate also runs a program with that script. Usage mistakes give 2, and exceptions
 * become a message and 1.
 */
#include "pendant_commands.h"

#include <quarvel/controller/simulator.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>
#include <iomanip>
#include <memory>
#include <sstream>

#include "installation_document.h"
#include "plugin_host.h"

namespace quarvel {
namespace host {
namespace {

// An empty string stands for an option that was not given, and runPendant tests for just that;
// --bundle= therefore selects the default bundle, as leaving the option out does.
struct Options {
    std::string command;
    std::string bundle;
    std::string installation;
    std::string trace;
    std::string plot;
    std::vector<std::string> positional;
};

const char* kUsage =
    "usage: pendant <command> [--bundle PATH] [--installation FILE] [arguments]\n"
    "commands:\n"
    "  info [BUNDLE]   the bundle's name, service, properties, node title and icon\n"
    "  open            load the bundle into the host with the installation\n"
    "  script          write the node's program fragment to standard output\n"
    "  simulate PROGRAM [--trace FILE.csv] [--plot FILE.png]\n"
    "                  run the program on the controller simulator with the fragment\n";

// The first bare word becomes the command and later ones are positional, so options may stand
// before or after the command. A repeated option keeps its last value. On false, error is set and
// options may be partly filled.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances the loop's own index, so the value is not parsed again as a word. The next word
        // is taken whatever it looks like: "--trace --plot" stores "--plot" as the trace file.
        auto value = [&](std::string& target) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            target = args[++i];
            return true;
        };
        if (arg == "--bundle") {
            if (!value(options.bundle)) return false;
        } else if (arg.rfind("--bundle=", 0) == 0) {
            // 9 is the length of "--bundle=", so "--bundle=a.so" gives "a.so"; the 15 below is the
            // same for "--installation=".
            options.bundle = arg.substr(9);
        } else if (arg == "--installation") {
            if (!value(options.installation)) return false;
        } else if (arg.rfind("--installation=", 0) == 0) {
            options.installation = arg.substr(15);
        } else if (arg == "--trace") {
            if (!value(options.trace)) return false;
        } else if (arg == "--plot") {
            if (!value(options.plot)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // "--trace=run.csv" also ends here, since only --bundle and --installation have a form
            // with an equals sign. A lone "-" does not: it counts as a bare word.
            error = "unknown option " + arg;
            return false;
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.positional.push_back(arg);
        }
    }
    if (options.command.empty()) {
        error = "no command given";
        return false;
    }
    return true;
}

std::shared_ptr<InstallationDocument> loadInstallation(const Options& options) {
    if (options.installation.empty()) {
        return std::make_shared<InstallationDocument>();
    }
    return std::make_shared<InstallationDocument>(InstallationDocument::load(options.installation));
}

std::string describeIcon(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (!QFile::exists(file)) {
        return path + " (does not resolve)";
    }
    // A file that exists but cannot be decoded gives a null image, which is shown as 0x0.
    const QImage image(file);
    return path + " (" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ")";
}

int info(PluginHost& host, std::ostream& out) {
    out << "Bundle:    " << host.bundle().GetSymbolicName() << "\n";
    out << "Location:  " << host.bundle().GetLocation() << "\n";
    out << "Interface: " << host.interfaceId() << "\n";
    for (const auto& property : host.serviceProperties()) {
        out << "Property:  " << property.key << " (" << property.type << ") = " << property.value
            << "\n";
    }
    out << "Title:     " << host.service()->getTitle() << "\n";
    out << "Icon:      " << describeIcon(host.service()->getIcon()) << "\n";
    return 0;
}

int open(PluginHost& host, const Options& options, std::ostream& out) {
    // The pointer is kept after being passed to the host because the frame count below is read
    // from the document itself.
    auto document = loadInstallation(options);
    auto installation = host.open(document);
    out << "Installation: "
        << (options.installation.empty() ? std::string("(empty)") : options.installation) << "\n";
    out << "Title:        " << host.service()->getTitle() << "\n";
    out << "Icon:         " << describeIcon(host.service()->getIcon()) << "\n";
    out << "Frames:       " << document->features.size() << "\n";
    const HostScriptWriter script = installation->generateScript();
    out << "Script lines: " << script.lines().size() << "\n";
    return 0;
}

int script(PluginHost& host, const Options& options, std::ostream& out) {
    auto installation = host.open(loadInstallation(options));
    out << installation->generateScript().text();
    return 0;
}

std::string fixed(double value, int decimals) {
    // A stream of its own keeps the fixed format and precision from sticking to the caller's
    // output; fixed(0.25, 3) gives "0.250".
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

void printSummary(const controller::RunResult& result, std::ostream& out) {
    out << "Zones in the monitor: " << result.zones.size() << "\n";
    for (const auto& zone : result.zones) {
        out << "  zone " << zone.number << ": centre (" << fixed(zone.center[0], 3) << ", "
            << fixed(zone.center[1], 3) << ", " << fixed(zone.center[2], 3) << ") m, size ("
            << fixed(zone.size[0], 3) << ", " << fixed(zone.size[1], 3) << ", "
            << fixed(zone.size[2], 3) << ") m, limit " << fixed(zone.limit, 3) << " m/s\n";
    }
    out << "Zone entries: " << result.zoneEntries.size() << "\n";
    for (const auto& entry : result.zoneEntries) {
        // A cycle of slack: a new maximum takes effect in the cycle after it is sent.
        const bool over = entry.speed > entry.limit + 1e-6;
        // With a limit of 0.25, a speed of 0.2500005 is not marked and 0.2501 is. The mark is text
        // only: the exit code of simulate depends on result.ok().
        out << "  zone " << entry.zone << " at " << fixed(entry.time, 3) << " s: TCP "
            << fixed(entry.speed, 3) << " m/s, limit " << fixed(entry.limit, 3) << " m/s"
            << (over ? "  ABOVE THE LIMIT" : "") << "\n";
    }
    out << "Set-points sent: " << result.setPoints.size() << "\n";
    for (const auto& point : result.setPoints) {
        out << "  " << fixed(point.time, 3) << " s: " << fixed(point.value, 3) << " m/s\n";
    }
    out << "Velocity resets by the host: " << result.resets.size() << "\n";
    out << "Controller log:\n";
    for (const auto& line : result.log) {
        out << "  " << fixed(line.time, 3) << " s  " << line.text << "\n";
    }
}

// Shared by the length check in runPendant and the run in simulate, so that a program is judged
// with the same options it later runs with.
controller::SimulatorOptions simulatorOptions() {
    controller::SimulatorOptions options;
    options.scriptName = "check_robot_pose";
    return options;
}

int simulate(PluginHost& host, const Options& options, const controller::Program& program,
             std::ostream& out, std::ostream& err) {
    auto installation = host.open(loadInstallation(options));
    const std::string script = installation->generateScript().text();
    // An empty script is only announced; the program is still simulated.
    if (script.empty()) {
        out << "No zone is written into the program: the monitor does not run.\n";
    }
    auto simulator = std::make_shared<controller::Simulator>(program, script, simulatorOptions());
    // The simulator is the robot behind the host's motion control, and the host tells the
    // plug-in about the program's start and stop through its robot proxy.
    installation->motion->attach(simulator);
    auto proxy = installation->robotProxy;
    // Events the signal posts to this thread are handled before the listener returns, as no event
    // loop is running during the command.
    simulator->setStateListener([proxy](controller::RuntimeState state) {
        emit proxy->runtimeStateChanged(state);
        QCoreApplication::processEvents();
    });
    const controller::RunResult result = simulator->run();
    installation->motion->attach(nullptr);
    // The summary and the requested files are written before the result is judged, so a run
    // stopped by a script error still leaves its trace and plot.
    printSummary(result, out);
    if (!options.trace.empty()) {
        controller::writeTraceCsv(result, options.trace);
    }
    if (!options.plot.empty()) {
        controller::writePlotPng(result, options.plot);
    }
    if (!result.ok()) {
        err << "pendant: the controller stopped the script: " << result.error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int runPendant(const std::vector<std::string>& args, const std::string& programDir,
               std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << "pendant: " << error << "\n" << kUsage;
        return 2;
    }
    // Only info takes its bundle as a bare word, and only without --bundle: "info --bundle a.so
    // b.so" leaves b.so to be refused below as unexpected.
    if (options.command == "info" && options.bundle.empty() && !options.positional.empty()) {
        options.bundle = options.positional.front();
        options.positional.erase(options.positional.begin());
    }
    std::string programPath;
    if (options.command == "simulate") {
        if (options.installation.empty() || options.positional.empty()) {
            err << "pendant: simulate needs --installation FILE and a PROGRAM file\n" << kUsage;
            return 2;
        }
        programPath = options.positional.front();
        // The program is removed from the list so that whatever remains is a surplus word for the
        // check below.
        options.positional.erase(options.positional.begin());
    } else if (!options.trace.empty() || !options.plot.empty()) {
        err << "pendant: --trace and --plot belong to simulate\n" << kUsage;
        return 2;
    }
    if (!options.positional.empty()) {
        err << "pendant: unexpected argument " << options.positional.front() << "\n" << kUsage;
        return 2;
    }
    // Comes after the surplus check, so an unknown command with an extra word is reported for the
    // word first.
    if (options.command != "info" && options.command != "open" && options.command != "script" &&
        options.command != "simulate") {
        err << "pendant: unknown command " << options.command << "\n" << kUsage;
        return 2;
    }
    if (options.bundle.empty()) {
        options.bundle = programDir + "/Quarvel.so";
    }
    try {
        // Read the installation before touching the bundle, so that a bad document is
        // reported as such even when the bundle would load.
        if (!options.installation.empty()) {
            // The result is dropped: this load only brings errors out early, and the handler loads
            // the file again for its own document.
            InstallationDocument::load(options.installation);
        }
        controller::Program program;
        if (!programPath.empty()) {
            program = controller::loadProgram(programPath);
            // A non-empty text is the reason the program does not fit; throwing it gives it the
            // same message form and exit code as a failed load.
            const std::string tooLong = controller::checkProgramFits(program, simulatorOptions());
            if (!tooLong.empty()) {
                throw HostError(programPath + ": " + tooLong);
            }
        }
        // Declared inside the try so that failures while loading the bundle are reported below,
        // and so that it outlives the handlers' local variables.
        PluginHost host;
        host.loadBundle(options.bundle);
        if (options.command == "info") {
            return info(host, out);
        }
        if (options.command == "open") {
            return open(host, options, out);
        }
        if (options.command == "simulate") {
            return simulate(host, options, program, out, err);
        }
        // Only script is left here, because other names were refused above; a new command needs an
        // entry in that check and a branch before this line.
        return script(host, options, out);
    } catch (const std::exception& e) {
        err << "pendant: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace host
}  // namespace quarvel
