/*
 * Carries one pendant command from its arguments to an exit status. runPendant parses and
 * validates the command line, sets the language, reads the installation and any robot program,
 * loads the bundle into a PluginHost and then passes control to the function for the command.
 * Those functions open the installation in the host, and several work on the script text it
 * generates, which simulate runs and check measures. Results go to `out` and complaints to `err`.
 * Whatever draws goes through the registered WindowCommands, so the rest runs without them. The
 * start time of the process is the only state kept between calls.
 */
#include "quarvel/host/commands/pendant_commands.h"

#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>

#include "quarvel/host/commands/command_line.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/commands/install_layout.h"
#include "quarvel/host/commands/window_commands.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "quarvel/host/simulation/program_simulation.h"
#include "quarvel/host/simulation/zone_check_report.h"
#include "quarvel/host/simulation/zone_check_text.h"

namespace quarvel {
namespace host {
namespace {

// Returns a reference so that the setter and the getter share one value. The static is initialised
// on first use, so it does not depend on the order in which other globals are set up.
std::chrono::steady_clock::time_point& processStart() {
    static std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

using Options = PendantOptions;

// Never returns null: without a path the caller gets an empty document. With one, the file is read
// anew on each call, and a failure to read it leaves as an exception.
std::shared_ptr<InstallationDocument> loadInstallation(const Options& options) {
    if (options.installation.empty()) {
        return std::make_shared<InstallationDocument>();
    }
    return std::make_shared<InstallationDocument>(InstallationDocument::load(options.installation));
}

// The window commands, or a HostError when this program was built without them.
WindowCommands& requireWindow(const char* command) {
    WindowCommands* commands = windowCommands();
    if (commands == nullptr) {
        throw HostError(std::string(command) +
                        " needs the pendant's window, which this program does not have: use "
                        "pendant-window");
    }
    return *commands;
}

// The values are matched by position, so a change in the order of WindowOptions must be repeated
// here. Where the types agree the compiler would not notice a swap.
WindowOptions windowOptions(const Options& options) {
    return {options.installation, options.out,     options.select,
            options.unit,         options.program, options.keypad};
}

// The path may name a Qt resource as well as a file, since QFile::exists and QImage take both. A
// file that exists but cannot be decoded gives a null image and shows as "(0x0)".
std::string describeIcon(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (!QFile::exists(file)) {
        return path + " (does not resolve)";
    }
    const QImage image(file);
    return path + " (" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ")";
}

// Asks the registered service only and opens no installation, so it says what the bundle offers
// before any node exists.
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

// The document is held here as well as handed to the host, so the features are counted after the
// opening. The script is generated in full, but only its number of lines is printed.
int open(PluginHost& host, const Options& options, std::ostream& out) {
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

// `text` in quotes, cut short when long: it came from the command line.
std::string quoted(const std::string& text) {
    // Counted in bytes: a text of 80 is shown whole, one of 81 as its first 80 followed by three
    // dots, inside the quotes.
    constexpr std::size_t kMost = 80;
    return "\"" + (text.size() > kMost ? text.substr(0, kMost) + "..." : text) + "\"";
}

// Writes the generated text and nothing else, so that the output can be redirected to a file and
// used as it is.
int script(PluginHost& host, const Options& options, std::ostream& out) {
    auto installation = host.open(loadInstallation(options));
    out << installation->generateScript().text();
    return 0;
}

// Formats in a stream of its own, so that the precision and the fixed notation do not stick to the
// caller's stream. For example fixed(0.25, 3) gives "0.250".
std::string fixed(double value, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// Also called for a run that ended in an error, so the lists may cover only the part of the
// program that ran.
void printSummary(const controller::RunResult& result, std::ostream& out) {
    out << "Zones in the monitor: " << result.zones.size() << "\n";
    for (const auto& zone : result.zones) {
        out << "  zone " << zone.number << ": centre (" << fixed(zone.center[0], 3) << ", "
            << fixed(zone.center[1], 3) << ", " << fixed(zone.center[2], 3) << ") m, size ("
            << fixed(zone.size[0], 3) << ", " << fixed(zone.size[1], 3) << ", "
            << fixed(zone.size[2], 3) << ") m, limit " << fixed(zone.limit, 3) << " m/s\n";
    }
    out << "Zone entries: " << result.zoneEntries.size() << "\n";
    // The margin is 0.000001 m/s: against a limit of 0.25, an entry at 0.2500005 is not marked and
    // one at 0.250002 is. Both print as 0.250, so a marked line can show two equal figures.
    for (const auto& entry : result.zoneEntries) {
        // A cycle of slack: a new maximum takes effect in the cycle after it is sent.
        const bool over = entry.speed > entry.limit + 1e-6;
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

// Returns 1 when the run ended in an error and 0 otherwise. Entries above a limit are marked in
// the summary but do not change the status.
int simulate(PluginHost& host, const Options& options, const controller::Program& program,
             std::ostream& out, std::ostream& err) {
    // Declared before the simulation, which works with its motion and robot proxy, so that it is
    // destroyed after it.
    auto installation = host.open(loadInstallation(options));
    const std::string script = installation->generateScript().text();
    // An empty script is reported but is no error: the program is still run, without a monitor.
    if (script.empty()) {
        out << "No zone is written into the program: the monitor does not run.\n";
    }
    // The simulator is the robot behind the host's motion control, and the host tells the
    // plug-in about the program's start and stop through its robot proxy.
    ProgramSimulation simulation(program, script, installation->motion, installation->robotProxy);
    // exec() returns when `finished` is emitted. The signal has to arrive while the loop is
    // running: a quit() before exec() has no effect, and exec() would then go on waiting.
    QEventLoop loop;
    QObject::connect(&simulation, &ProgramSimulation::finished, &loop, &QEventLoop::quit);
    simulation.start();
    loop.exec();
    const controller::RunResult& result = simulation.result();
    printSummary(result, out);
    if (!options.trace.empty()) {
        controller::writeTraceCsv(result, options.trace);
    }
    // Comes after the summary and the trace, so a plot that cannot be made loses neither of them.
    if (!options.plot.empty()) {
        requireWindow("simulate --plot").writePlot(result, options.plot);
    }
    // Tested last, so that a stopped run still leaves its summary, trace and plot to look into.
    if (!result.ok()) {
        err << "pendant: the controller stopped the script: " << result.error << "\n";
        return 1;
    }
    return 0;
}

// A number given on the command line for `name`: finite and within [low, high]. Read with a
// decimal point whatever the locale (the application has set the user's).
bool figureOption(const std::string& text, const char* name, double low, double high, double& value,
                  std::string& error) {
    // from_chars works on a pointer range and skips no blanks, so " 5" is refused.
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading plus, which stod did.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    // The whole text must be used up: "2.5x" stops at the x and is refused. from_chars also
    // accepts "inf" and "nan", and a NaN would slip through both range comparisons, hence
    // isfinite. `value` is already overwritten when the range test fails, so callers must not use
    // it after a false return.
    const auto parsed = std::from_chars(begin, end, value);
    const bool whole = parsed.ec == std::errc() && parsed.ptr == end && begin != end;
    if (!whole || !std::isfinite(value) || value < low || value > high) {
        std::ostringstream message;
        // The classic locale keeps the bounds in the form the option accepts: 0.01 and not 0,01,
        // and 100000 without grouping.
        message.imbue(std::locale::classic());
        message << name << " takes a number from " << low << " to " << high << ", not "
                << quoted(text);
        error = message.str();
        return false;
    }
    return true;
}

// A whole number given on the command line for `name`, within [low, high].
bool wholeOption(const std::string& text, const char* name, double low, double high, double& value,
                 std::string& error) {
    // The text is read as a double first, so "5.0" and "1e3" count as whole numbers, 5 and 1000,
    // while "2.5" fails the floor test below.
    if (!figureOption(text, name, low, high, value, error)) {
        return false;
    }
    if (value != std::floor(value)) {
        error = std::string(name) + " takes a whole number, not " + quoted(text);
        return false;
    }
    return true;
}

// The check's options: the installation's own braking figures unless given.
bool checkOptions(const Options& options, const controller::MonitorBraking& monitor,
                  controller::CheckOptions& check, std::string& error) {
    // The order of precedence is the command line, then the figure found in the script, then the
    // fixed value here. The ranges below apply only to what the command line gives. Top speed,
    // approaches and seed keep the defaults of CheckOptions when not given.
    check.deceleration = monitor.deceleration.value_or(2.0);
    check.latency = monitor.reaction.value_or(0.01);
    if (!options.deceleration.empty() && !figureOption(options.deceleration, "--deceleration", 0.01,
                                                       100.0, check.deceleration, error)) {
        return false;
    }
    if (!options.latency.empty() &&
        !figureOption(options.latency, "--latency", 0.0, 5.0, check.latency, error)) {
        return false;
    }
    if (!options.maxSpeed.empty() &&
        !figureOption(options.maxSpeed, "--max-speed", 0.01, 10.0, check.maxSpeed, error)) {
        return false;
    }
    // Serves both whole-number options in turn. The ranges given to wholeOption make the casts
    // below exact: 100000 fits an int, and no negative seed reaches the unsigned type.
    double whole = 0.0;
    if (!options.approaches.empty()) {
        if (!wholeOption(options.approaches, "--approaches", 1, 100000, whole, error)) {
            return false;
        }
        check.approaches = static_cast<int>(whole);
    }
    if (!options.seed.empty()) {
        // Seeds a double holds exactly.
        if (!wholeOption(options.seed, "--seed", 0, 9007199254740992.0, whole, error)) {
            return false;
        }
        check.seed = static_cast<std::uint64_t>(whole);
    }
    return true;
}

// The zones and braking figures come from the generated script, while the document supplies the
// zones' names and the basis for finding problems. Returns 2 for a bad option or a JUnit file that
// cannot be written, otherwise what checkExitStatus makes of the report and the problems.
int check(PluginHost& host, const Options& options, std::ostream& out, std::ostream& err) {
    auto document = loadInstallation(options);
    auto installation = host.open(document);
    const std::string script = installation->generateScript().text();
    const std::vector<controller::Zone> zones = controller::parseZones(script);
    CheckFigures figures;
    figures.monitor = controller::parseMonitorBraking(script);
    std::string error;
    if (!checkOptions(options, figures.monitor, figures.options, error)) {
        err << "pendant: check: " << error << "\n";
        return 2;
    }
    // Zones stored beyond the page's ranges fail as they are; their approaches are not run.
    const std::vector<ZoneProblem> problems = zoneProblems(*document, zones);
    // Has to be set before checkZones, which receives these options. The problems themselves still
    // go into each report and the exit status.
    figures.options.skipZones = zonesToSkip(problems);
    // Progress is drawn only on a terminal, so that a redirected log does not fill with carriage
    // returns. The test looks at the process's standard error, not at `err`, so the two should be
    // the same stream.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const controller::CheckReport report =
        controller::checkZones(script, figures.options, [&](int done, int total) {
            if (terminal) {
                err << "\rchecking: " << done << " of " << total << " approaches" << std::flush;
            }
        });
    // Blanks out the progress line and returns to its start. With six-digit counts that line has
    // 37 characters, so 48 blanks cover it.
    if (terminal) {
        err << "\r" << std::string(48, ' ') << "\r" << std::flush;
    }
    // Any format but json gives the text report. runPendant lets only an empty format, "text" and
    // "json" get this far.
    if (options.format == "json") {
        // Names and paths are bytes as stored; what is not UTF-8 becomes U+FFFD.
        out << checkJson(options.installation, report, figures, zoneNames(*document, zones),
                         problems)
                   .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
            << "\n";
    } else {
        out << "Zone check of " << options.installation << "\n"
            << describeCheck(report, figures, zoneNames(*document, zones), problems);
    }
    if (!options.junit.empty()) {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
        // leaves an earlier report as it was. A short write counts as a failure too. The report on
        // `out` has already been printed by then, but the status becomes 2 whatever the check
        // found.
        QSaveFile file(QString::fromStdString(options.junit));
        const std::string xml = checkJUnit(options.installation, report, figures,
                                           zoneNames(*document, zones), problems);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(xml.data(), static_cast<qint64>(xml.size())) !=
                static_cast<qint64>(xml.size()) ||
            !file.commit()) {
            err << "pendant: check: cannot write " << options.junit << ": "
                << file.errorString().toStdString() << "\n";
            return 2;
        }
    }
    return checkExitStatus(report, problems);
}

}  // namespace

void setProcessStart(std::chrono::steady_clock::time_point start) { processStart() = start; }

// Without an earlier setProcessStart this is the moment of the first call, not the start of the
// program.
std::chrono::steady_clock::time_point processStartTime() { return processStart(); }

// Needs an existing QCoreApplication, since translators are installed on it and simulate runs an
// event loop. Command-line mistakes return 2 before the bundle is touched, and standard exceptions
// from the work itself are reported on `err` and return 1.
int runPendant(const std::vector<std::string>& args, const std::string& programDir,
               std::ostream& out, std::ostream& err) {
    const ParsedCommandLine parsed = parseCommandLine(args);
    switch (parsed.status) {
        case ParsedCommandLine::Status::Help:
        case ParsedCommandLine::Status::Version:
            out << parsed.text;
            return 0;
        case ParsedCommandLine::Status::Error:
            err << parsed.text;
            return 2;
        case ParsedCommandLine::Status::Run:
            break;
    }
    // A copy, because positional arguments are taken out and the bundle path is filled in below.
    Options options = parsed.options;
    // `info X.so` means the same as `info --bundle X.so`. When --bundle is given it wins, and the
    // positional argument is left where it is.
    if (options.command == "info" && options.bundle.empty() && !options.positional.empty()) {
        options.bundle = options.positional.front();
        options.positional.erase(options.positional.begin());
    }
    const std::string usage = pendantUsage();
    std::string programPath;
    if (options.command == "simulate") {
        if (options.installation.empty() || options.positional.empty()) {
            err << "pendant: simulate needs --installation FILE and a PROGRAM file\n" << usage;
            return 2;
        }
        programPath = options.positional.front();
        options.positional.erase(options.positional.begin());
    } else if (options.command == "check") {
        if (options.installation.empty()) {
            err << "pendant: check needs --installation FILE\n" << usage;
            return 2;
        }
        if (!options.format.empty() && options.format != "text" && options.format != "json") {
            err << "pendant: --format is text or json\n" << usage;
            return 2;
        }
    } else if (options.command == "screenshot" && options.out.empty()) {
        err << "pendant: screenshot needs --out PAGE.png\n" << usage;
        return 2;
    }
    if (!options.unit.empty() && options.unit != "mm" && options.unit != "in") {
        err << "pendant: --unit is mm or in\n" << usage;
        return 2;
    }
    // Must follow the info case above, which takes its positional argument only while the bundle
    // is still empty.
    if (options.bundle.empty()) {
        options.bundle = defaultBundlePath(programDir);
    }
    // Before the bundle starts: the plug-in picks its catalogue by the locale set here.
    const HostTranslation translation(options.lang);
    // The host lives inside this block, so it is destroyed before `translation` removes its
    // catalogues and puts back the previous default locale.
    try {
        // Read the installation before touching the bundle, so that a bad document is
        // reported as such even when the bundle would load.
        if (!options.installation.empty()) {
            try {
                // Loaded only to see whether it throws; the result is dropped, and the command
                // reads the file again through loadInstallation.
                InstallationDocument::load(options.installation);
            } catch (const std::exception& e) {
                // The window opens anyway and shows the problem itself.
                if (options.command != "gui") {
                    // For the check, a bad installation is bad input like a bad option.
                    err << "pendant: " << e.what() << "\n";
                    return options.command == "check" ? 2 : 1;
                }
            }
        }
        // Stays empty except for simulate, the one command that sets programPath.
        controller::Program program;
        if (!programPath.empty()) {
            program = controller::loadProgram(programPath);
            // Returns the reason as text, or an empty string when the program fits. It is given
            // the simulation's own options, so that a program too long for the run is refused
            // before the bundle is loaded.
            const std::string tooLong =
                controller::checkProgramFits(program, ProgramSimulation::options());
            if (!tooLong.empty()) {
                throw HostError(programPath + ": " + tooLong);
            }
        }
        PluginHost host;
        host.loadBundle(options.bundle);
        if (options.command == "info") {
            return info(host, out);
        }
        if (options.command == "open") {
            return open(host, options, out);
        }
        if (options.command == "screenshot") {
            return requireWindow("screenshot")
                .screenshot(host, loadInstallation(options), windowOptions(options), out);
        }
        if (options.command == "gui") {
            // An installation that cannot be read: the window reports it and starts empty.
            std::shared_ptr<InstallationDocument> document;
            // After a failure `document` stays null, which tells the window apart from the case
            // without a path, where it gets an empty document.
            try {
                document = loadInstallation(options);
            } catch (const std::exception&) {
            }
            return requireWindow("gui").gui(host, document, windowOptions(options), err);
        }
        if (options.command == "simulate") {
            return simulate(host, options, program, out, err);
        }
        if (options.command == "check") {
            return check(host, options, out, err);
        }
        // Reached without testing the name, so a command added to the parser but given no branch
        // above would run as script.
        return script(host, options, out);
    } catch (const std::exception& e) {
        err << "pendant: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace host
}  // namespace quarvel
