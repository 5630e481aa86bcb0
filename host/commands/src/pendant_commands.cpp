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
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>

#include "quarvel/host/commands/command_line.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/commands/install_layout.h"
#include "quarvel/host/commands/output_file.h"
#include "quarvel/host/commands/window_commands.h"
#include "quarvel/host/sdk/input_file.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "quarvel/host/simulation/program_check_report.h"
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

// The installation the command line names, read once ("-" is standard input), and refused
// unless it is one.
std::shared_ptr<InstallationDocument> readInstallation(const Options& options) {
    if (options.installation.empty()) {
        return std::make_shared<InstallationDocument>();
    }
    const bool standardInput = options.installation == "-";
    const std::string source = standardInput ? "standard input" : options.installation;
    auto document = std::make_shared<InstallationDocument>(
        standardInput ? InstallationDocument::parse(readStandardInput("installation"), source)
                      : InstallationDocument::load(options.installation));
    document->requireInstallationMembers(source);
    return document;
}

// Text for a terminal: control characters (an escape sequence in a zone's name, a carriage
// return) shown as \xHH instead of acting on the terminal. Line feeds and tabs stay.
std::string terminalSafe(const std::string& text) {
    static const char* const kHex = "0123456789abcdef";
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f) {
            safe += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // A C1 control in UTF-8 (U+0080 to U+009F), e.g. the one-byte CSI.
            safe += std::string("\\u00") + kHex[next >> 4] + kHex[next & 15];
            ++i;
        } else {
            safe += text[i];
        }
    }
    return safe;
}

// The plug-in's own log lines ("[Reduce]->..."), which name its functions and are meant for
// its developers, are left out of the command's output unless --verbose asks for them.
class PluginLogFilter {
public:
    explicit PluginLogFilter(bool shown) : installed_(!shown) {
        if (installed_) {
            previous() = qInstallMessageHandler(&PluginLogFilter::handle);
        }
    }
    ~PluginLogFilter() {
        if (installed_) {
            qInstallMessageHandler(previous());
        }
    }
    PluginLogFilter(const PluginLogFilter&) = delete;
    PluginLogFilter& operator=(const PluginLogFilter&) = delete;

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("[Reduce]"))) {
            return;
        }
        if (previous() != nullptr) {
            previous()(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        }
    }
    bool installed_;
};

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

int open(PluginHost& host, const Options& options,
         const std::shared_ptr<InstallationDocument>& document, std::ostream& out) {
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

int script(PluginHost& host, const std::shared_ptr<InstallationDocument>& document,
           std::ostream& out) {
    auto installation = host.open(document);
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
        out << "  zone " << entry.zone << " at " << fixed(entry.time, 3) << " s: TCP "
            << fixed(entry.speed, 3) << " m/s, limit " << fixed(entry.limit, 3) << " m/s"
            << (over ? "  ABOVE THE LIMIT" : "")
            << (entry.betweenCycles ? "  (crossed between two cycles)" : "") << "\n";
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

int simulate(PluginHost& host, const Options& options,
             const std::shared_ptr<InstallationDocument>& document,
             const controller::Program& program, std::ostream& out, std::ostream& err) {
    auto installation = host.open(document);
    const std::string script = installation->generateScript().text();
    if (script.empty()) {
        out << "No zone is written into the program: the monitor does not run.\n";
    }
    // The simulator is the robot behind the host's motion control, and the host tells the
    // plug-in about the program's start and stop through its robot proxy.
    ProgramSimulation simulation(program, script, installation->motion, installation->robotProxy);
    QEventLoop loop;
    QObject::connect(&simulation, &ProgramSimulation::finished, &loop, &QEventLoop::quit);
    simulation.start();
    loop.exec();
    const controller::RunResult& result = simulation.result();
    std::ostringstream summary;
    printSummary(result, summary);
    out << terminalSafe(summary.str());
    // Before the trace, which may go to the same file (--trace /dev/stdout).
    out.flush();
    if (!options.trace.empty()) {
        std::ostringstream csv;
        controller::writeTraceCsv(result, csv);
        writeOutputFile(options.trace, csv.str(), "trace");
    }
    if (!options.plot.empty()) {
        requireWindow("simulate --plot").writePlot(result, options.plot);
    }
    if (!result.ok()) {
        err << terminalSafe("pendant: the controller stopped the script: " + result.error) << "\n";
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

// The robot the check runs on: the installation's own braking figures unless given.
bool robotFigures(const Options& options, const controller::MonitorBraking& monitor,
                  double& deceleration, double& latency, std::string& error) {
    deceleration = monitor.deceleration.value_or(2.0);
    latency = monitor.reaction.value_or(0.01);
    if (!options.deceleration.empty() &&
        !figureOption(options.deceleration, "--deceleration", 0.01, 100.0, deceleration, error)) {
        return false;
    }
    return options.latency.empty() ||
           figureOption(options.latency, "--latency", 0.0, 5.0, latency, error);
}

// The check's options: the installation's own braking figures unless given.
bool checkOptions(const Options& options, const controller::MonitorBraking& monitor,
                  controller::CheckOptions& check, std::string& error) {
    if (!robotFigures(options, monitor, check.deceleration, check.latency, error)) {
        return false;
    }
    if (!options.maxSpeed.empty() &&
        !figureOption(options.maxSpeed, "--max-speed", 0.01, 10.0, check.maxSpeed, error)) {
        return false;
    }
    double whole = 0.0;
    if (!options.approaches.empty()) {
        if (!wholeOption(options.approaches, "--approaches", 1, 100000, whole, error)) {
            return false;
        }
        check.approaches = static_cast<int>(whole);
    }
    if (!options.seed.empty()) {
        // Every seed the check can use, read exactly: digits only, none rounded.
        const std::string& text = options.seed;
        const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
        const char* end = text.data() + text.size();
        std::uint64_t seed = 0;
        const auto parsed = std::from_chars(begin, end, seed);
        if (begin == end || parsed.ec != std::errc() || parsed.ptr != end) {
            error = "--seed takes a whole number from 0 to " +
                    std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not " +
                    quoted(text);
            return false;
        }
        check.seed = seed;
    }
    return true;
}

// The document `pendant check --format json` writes for bad input instead of a report.
std::string jsonError(const std::string& message) {
    return checkErrorJson(message).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

// Whether the command line asks for a JSON report, for errors found before it is parsed whole.
bool asksForJson(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format=json" || args[i] == "-format=json" ||
            ((args[i] == "--format" || args[i] == "-format") && i + 1 < args.size() &&
             args[i + 1] == "json")) {
            return true;
        }
    }
    return false;
}

// Bad input or a failed write: exit status 2, the message on standard error and, when a JSON
// report was asked for, as a JSON document on standard output.
int inputError(const std::string& message, bool json, std::ostream& out, std::ostream& err) {
    err << terminalSafe(message);
    if (json) {
        std::string first = message.substr(0, message.find('\n'));
        if (first.rfind("pendant: ", 0) == 0) {
            first = first.substr(9);
        }
        out << jsonError(first);
    }
    return 2;
}

// The name a program read from the command line goes by in the reports.
std::string programName(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

// `check --program`: the programs through the installation's monitor at each speed override,
// reported as the sampled check is (text, JSON, JUnit) and with the same exit statuses.
// Writes a check's reports and gives the exit status: the JUnit report first, so that the
// report on standard output gives the status the process ends with (2 when the JUnit report
// cannot be written), then the JSON document (its exit_status and error set accordingly) or
// the text. Names and paths are bytes as stored; in JSON what is not UTF-8 becomes U+FFFD.
int writeCheckReports(const Options& options, int status, bool json,
                      std::chrono::system_clock::time_point started,
                      const std::function<std::string(double)>& junit,
                      const std::function<nlohmann::json()>& document,
                      const std::function<std::string()>& text, std::ostream& out,
                      std::ostream& err) {
    std::string writeError;
    if (!options.junit.empty()) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::system_clock::now() - started).count();
        try {
            writeOutputFile(options.junit, junit(seconds), "JUnit report");
        } catch (const HostError& e) {
            writeError = e.what();
            err << terminalSafe("pendant: check: " + writeError) << "\n";
            status = 2;
        }
    }
    if (json) {
        nlohmann::json report = document();
        report["exit_status"] = status;
        if (!writeError.empty()) {
            report["error"] = report["error"].is_null()
                                  ? writeError
                                  : report["error"].get<std::string>() + "; " + writeError;
        }
        out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        out << terminalSafe(text());
    }
    return status;
}

int programCheck(PluginHost& host, const Options& options,
                 const std::shared_ptr<InstallationDocument>& document,
                 const std::vector<controller::Program>& programs, std::ostream& out,
                 std::ostream& err) {
    const bool json = options.format == "json";
    auto installation = host.open(document);
    const std::string script = installation->generateScript().text();
    const controller::MonitorPlan plan = controller::readMonitorPlan(script);
    ProgramCheckFigures figures;
    figures.monitor = plan.braking;
    std::string error;
    if (!robotFigures(options, plan.braking, figures.robot.deceleration, figures.robot.latency,
                      error)) {
        return inputError("pendant: check: " + error + "\n", json, out, err);
    }
    const std::vector<ZoneProblem> problems = zoneProblems(*document, plan.zones);
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const auto started = std::chrono::system_clock::now();
    // Progress from the worker threads, one call at a time.
    const std::vector<controller::ProgramCheckReport> reports =
        checkPrograms(script, programs, figures.robot, 0, [&](int done, int total) {
            if (terminal) {
                err << "\rchecking: " << done << " of " << total << " runs" << std::flush;
            }
        });
    if (terminal) {
        err << "\r" << std::string(48, ' ') << "\r" << std::flush;
    }
    std::vector<CheckedProgram> checked;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        checked.push_back({programName(options.programs[i]), reports[i]});
    }
    const std::vector<std::string> names = zoneNames(*document, plan.zones);
    return writeCheckReports(
        options, programCheckExitStatus(checked, problems), json, started,
        [&](double seconds) {
            return programCheckJUnit(options.installation, checked, figures, names, problems,
                                     started, seconds);
        },
        [&]() { return programCheckJson(options.installation, checked, figures, names, problems); },
        [&]() {
            return describeProgramCheck(options.installation, checked, figures, names, problems);
        },
        out, err);
}

int check(PluginHost& host, const Options& options,
          const std::shared_ptr<InstallationDocument>& document, std::ostream& out,
          std::ostream& err) {
    const bool json = options.format == "json";
    auto installation = host.open(document);
    const std::string script = installation->generateScript().text();
    const controller::MonitorPlan plan = controller::readMonitorPlan(script);
    const std::vector<controller::Zone>& zones = plan.zones;
    CheckFigures figures;
    figures.monitor = plan.braking;
    std::string error;
    if (!checkOptions(options, figures.monitor, figures.options, error)) {
        return inputError("pendant: check: " + error + "\n", json, out, err);
    }
    // Zones stored beyond the page's ranges fail as they are; their approaches are not run.
    const std::vector<ZoneProblem> problems = zoneProblems(*document, zones);
    figures.options.skipZones = zonesToSkip(problems);
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const auto started = std::chrono::system_clock::now();
    const controller::CheckReport report =
        controller::checkZones(script, figures.options, [&](int done, int total) {
            if (terminal) {
                err << "\rchecking: " << done << " of " << total << " approaches" << std::flush;
            }
        });
    if (terminal) {
        err << "\r" << std::string(48, ' ') << "\r" << std::flush;
    }
    const std::vector<std::string> names = zoneNames(*document, zones);
    return writeCheckReports(
        options, checkExitStatus(report, problems), json, started,
        [&](double seconds) {
            CheckRun run;
            run.started = started;
            run.seconds = seconds;
            return checkJUnit(options.installation, report, figures, names, problems, run);
        },
        [&]() { return checkJson(options.installation, report, figures, names, problems); },
        [&]() {
            return "Zone check of " + options.installation + "\n" +
                   describeCheck(report, figures, names, problems);
        },
        out, err);
}

}  // namespace

void setProcessStart(std::chrono::steady_clock::time_point start) { processStart() = start; }

// Without an earlier setProcessStart this is the moment of the first call, not the start of the
// program.
std::chrono::steady_clock::time_point processStartTime() { return processStart(); }

namespace {

// The message of a standard output that could not be written, with the reason when known.
std::string outputFailure(int error) {
    return std::string("pendant: cannot write standard output") +
           (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + "\n";
}

int runParsed(Options options, const std::string& programDir, std::ostream& out,
              std::ostream& err) {
    const bool json = options.command == "check" && options.format == "json";
    const auto refuse = [&](const std::string& message) {
        return inputError(message, json, out, err);
    };
    if (options.command == "info" && options.bundle.empty() && !options.positional.empty()) {
        options.bundle = options.positional.front();
        options.positional.erase(options.positional.begin());
    }
    const std::string usage = pendantUsage();
    std::string programPath;
    if (options.command == "simulate") {
        if (options.installation.empty() || options.positional.empty()) {
            return refuse("pendant: simulate needs --installation FILE and a PROGRAM file\n" +
                          usage);
        }
        programPath = options.positional.front();
        options.positional.erase(options.positional.begin());
    } else if (options.command == "check") {
        if (!options.format.empty() && options.format != "text" && options.format != "json") {
            return refuse("pendant: --format is text or json\n" + usage);
        }
        if (options.installation.empty()) {
            return refuse("pendant: check needs --installation FILE\n" + usage);
        }
        if (!options.programs.empty()) {
            // What only the random approaches take.
            for (const auto& [name, value] :
                 {std::pair<const char*, const std::string*>{"--max-speed", &options.maxSpeed},
                  {"--approaches", &options.approaches},
                  {"--seed", &options.seed}}) {
                if (!value->empty()) {
                    return refuse(std::string("pendant: check: ") + name +
                                  " sets the random approaches, which --program replaces\n");
                }
            }
            if (std::count(options.programs.begin(), options.programs.end(), "-") > 1) {
                return refuse("pendant: check: standard input can be read as one program only\n");
            }
        }
    } else if (options.command == "screenshot" && options.out.empty()) {
        return refuse("pendant: screenshot needs --out PAGE.png\n" + usage);
    }
    if (!options.unit.empty() && options.unit != "mm" && options.unit != "in") {
        return refuse("pendant: --unit is mm or in\n" + usage);
    }
    if (options.installation == "-" &&
        (programPath == "-" ||
         std::count(options.programs.begin(), options.programs.end(), "-") > 0)) {
        return refuse("pendant: the installation and the program cannot both be standard input\n");
    }
    if (options.bundle.empty()) {
        options.bundle = defaultBundlePath(programDir);
    }
    // Before the bundle starts: the plug-in picks its catalogue by the locale set here.
    const HostTranslation translation(options.lang);
    const PluginLogFilter logFilter(options.verbose);
    try {
        // The installation is read once, before the bundle is touched, so that a bad document
        // is reported as such even when the bundle would load.
        std::shared_ptr<InstallationDocument> document;
        try {
            document = readInstallation(options);
        } catch (const std::exception& e) {
            // The window opens anyway, reports the problem itself and starts empty.
            if (options.command != "gui") {
                throw;
            }
            document.reset();
        }
        controller::Program program;
        if (!programPath.empty()) {
            const std::string text = programPath == "-"
                                         ? readStandardInput("program")
                                         : readInputFile(programPath, "program file");
            program = controller::parseProgram(text, programPath);
            const std::string tooLong =
                controller::checkProgramFits(program, ProgramSimulation::options());
            if (!tooLong.empty()) {
                throw HostError(programPath + ": " + tooLong);
            }
        }
        // check --program: each program read once, and refused unless its slowest run fits.
        std::vector<controller::Program> programs;
        for (const std::string& path : options.programs) {
            const std::string text =
                path == "-" ? readStandardInput("program") : readInputFile(path, "program file");
            programs.push_back(controller::parseProgram(text, programName(path)));
            const std::string tooLong =
                programCheckFits(programs.back(), controller::ProgramCheckOptions());
            if (!tooLong.empty()) {
                throw HostError(programName(path) + " " + tooLong);
            }
        }
        PluginHost host;
        host.loadBundle(options.bundle);
        if (options.command == "info") {
            return info(host, out);
        }
        if (options.command == "open") {
            return open(host, options, document, out);
        }
        if (options.command == "screenshot") {
            return requireWindow("screenshot")
                .screenshot(host, document, windowOptions(options), out);
        }
        if (options.command == "gui") {
            return requireWindow("gui").gui(host, document, windowOptions(options), err);
        }
        if (options.command == "simulate") {
            return simulate(host, options, document, program, out, err);
        }
        if (options.command == "check") {
            return programs.empty() ? check(host, options, document, out, err)
                                    : programCheck(host, options, document, programs, out, err);
        }
        return script(host, document, out);
    } catch (const std::exception& e) {
        // Everything that ends a command here is its input (a file, a bundle, a value) or a
        // file it could not write.
        return refuse(std::string("pendant: ") + e.what() + "\n");
    }
}

}  // namespace

int runPendant(const std::vector<std::string>& args, const std::string& programDir,
               std::ostream& out, std::ostream& err) {
    const ParsedCommandLine parsed = parseCommandLine(args);
    int status = 2;
    switch (parsed.status) {
        case ParsedCommandLine::Status::Help:
        case ParsedCommandLine::Status::Version:
            out << parsed.text;
            status = 0;
            break;
        case ParsedCommandLine::Status::Error:
            status = inputError(parsed.text, asksForJson(args), out, err);
            break;
        case ParsedCommandLine::Status::Run:
            status = runParsed(parsed.options, programDir, out, err);
            break;
    }
    // What could not be written to standard output is a failed command, whatever it found.
    errno = 0;
    out.flush();
    if (!out) {
        err << outputFailure(errno);
        return 2;
    }
    return status;
}

int runPendantProgram(const std::vector<std::string>& args, const std::string& programDir) {
    const int status = runPendant(args, programDir, std::cout, std::cerr);
    if (!std::cout) {
        return 2;  // runPendant has said so
    }
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::cerr << outputFailure(errno);
        return 2;
    }
    return status;
}

}  // namespace host
}  // namespace quarvel
