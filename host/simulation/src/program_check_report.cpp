#include "quarvel/host/simulation/program_check_report.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "junit_suite.h"
#include "quarvel/host/simulation/zone_check_report.h"
#include "zone_check_format.h"

namespace quarvel {
namespace host {

using namespace check_format;
using nlohmann::json;

namespace {

// Joins every thread it holds when it goes, however the scope is left.
class JoinedThreads {
public:
    JoinedThreads() = default;
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    ~JoinedThreads() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    // Starts `work` on a thread of its own; false when no thread can be started.
    bool start(const std::function<void()>& work) {
        try {
            threads_.emplace_back(work);
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    bool empty() const { return threads_.empty(); }

private:
    std::vector<std::thread> threads_;
};

}  // namespace

std::vector<controller::ProgramCheckReport> checkPrograms(
    const std::string& script, const std::vector<controller::Program>& programs,
    const controller::ProgramCheckOptions& options, int threads,
    const ProgramCheckProgress& progress, const std::atomic<bool>* cancel) {
    const std::size_t overrides = options.overrides.size();
    const std::size_t total = programs.size() * overrides;
    std::vector<controller::ProgramCheckReport> parts(total);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;  // guards done, failure and the calls of progress
    int done = 0;
    std::exception_ptr failure;
    const auto work = [&]() {
        for (std::size_t task = next++; task < total && !stop; task = next++) {
            try {
                controller::ProgramCheckOptions one = options;
                one.overrides = {options.overrides[task % overrides]};
                parts[task] =
                    controller::checkProgram(script, programs[task / overrides], one, cancel);
                const std::lock_guard<std::mutex> lock(mutex);
                ++done;
                if (progress) {
                    progress(done, static_cast<int>(total));
                }
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                stop = true;
            }
        }
    };
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t wanted =
            std::min<std::size_t>(threads > 0 ? static_cast<std::size_t>(threads) : cores, total);
        JoinedThreads pool;
        for (std::size_t i = 0; i < wanted; ++i) {
            if (!pool.start(work)) {
                break;
            }
        }
        if (pool.empty()) {
            work();  // no thread could be started: the runs happen here
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    std::vector<controller::ProgramCheckReport> reports(programs.size());
    for (std::size_t p = 0; p < programs.size(); ++p) {
        controller::ProgramCheckReport& report = reports[p];
        for (std::size_t k = 0; k < overrides; ++k) {
            controller::ProgramCheckReport& part = parts[p * overrides + k];
            report.rule = part.rule;
            // A run the cancel cut short is left out, and the report says so.
            report.cancelled = report.cancelled || part.cancelled;
            for (controller::ProgramRun& run : part.runs) {
                report.runs.push_back(std::move(run));
            }
        }
    }
    return reports;
}

std::string programCheckFits(const controller::Program& program,
                             const controller::ProgramCheckOptions& options) {
    if (options.overrides.empty()) {
        return {};
    }
    const double share = *std::min_element(options.overrides.begin(), options.overrides.end());
    controller::Program slowest = program;
    for (controller::Move& move : slowest.moves) {
        move.speed *= share;
    }
    const std::string reason =
        controller::checkProgramFits(slowest, controller::SimulatorOptions());
    return reason.empty() ? reason : "at " + overrideText(share) + ": " + reason;
}

std::string overrideText(double share) { return figure(share * 100.0) + " %"; }

namespace {

std::function<std::string(int)> namer(const controller::ProgramRun& run,
                                      const std::vector<std::string>& names) {
    return [&run, &names](int number) {
        for (std::size_t i = 0; i < run.zones.size(); ++i) {
            if (run.zones[i].zone == number && i < names.size()) {
                return names[i];
            }
        }
        return "zone " + std::to_string(number);
    };
}

bool enteredAbove(const controller::ProgramCheckReport& report) {
    return std::any_of(report.runs.begin(), report.runs.end(), [](const auto& run) {
        return std::any_of(run.zones.begin(), run.zones.end(),
                           [](const auto& zone) { return zone.aboveLimit > 0; });
    });
}

bool stopped(const controller::ProgramCheckReport& report) {
    return std::any_of(report.runs.begin(), report.runs.end(),
                       [](const auto& run) { return !run.error.empty(); });
}

// No zone in any run, and none stored that the monitor leaves out.
bool nothingToCheck(const std::vector<CheckedProgram>& programs,
                    const std::vector<ZoneProblem>& problems) {
    if (!problems.empty()) {
        return false;
    }
    for (const CheckedProgram& program : programs) {
        for (const controller::ProgramRun& run : program.report.runs) {
            if (!run.zones.empty()) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::vector<ProgramZoneVerdict> programZoneVerdicts(const controller::ProgramCheckReport& report,
                                                    const controller::ProgramRun& run,
                                                    const std::vector<std::string>& names,
                                                    const std::vector<ZoneProblem>& problems) {
    const auto nameOf = namer(run, names);
    std::vector<ProgramZoneVerdict> verdicts;
    for (const controller::ProgramZoneResult& result : run.zones) {
        ProgramZoneVerdict verdict;
        verdict.result = &result;
        verdict.name = nameOf(result.zone);
        if (result.aboveLimit > 0) {
            verdict.causes =
                failureCauses(result.zone, result.causes, report.rule, nameOf, CountedAs::Entries);
        }
        for (const ZoneProblem& problem : problems) {
            if (problem.number == result.zone) {
                verdict.causes.push_back({"stored values", 0, {}, problem.reason});
            }
        }
        verdict.failed = result.aboveLimit > 0 || !verdict.causes.empty();
        verdicts.push_back(std::move(verdict));
    }
    return verdicts;
}

bool programCheckHolds(const std::vector<CheckedProgram>& programs,
                       const std::vector<ZoneProblem>& problems) {
    return !programs.empty() && problems.empty() &&
           std::all_of(programs.begin(), programs.end(),
                       [](const CheckedProgram& program) { return program.report.holds(); });
}

int programCheckExitStatus(const std::vector<CheckedProgram>& programs,
                           const std::vector<ZoneProblem>& problems) {
    return programCheckHolds(programs, problems) ? 0 : 1;
}

std::vector<std::string> programVerdictLines(const std::vector<CheckedProgram>& programs,
                                             const std::vector<ZoneProblem>& problems) {
    std::vector<std::string> lines;
    const auto count = [&](bool (*test)(const controller::ProgramCheckReport&)) {
        return static_cast<int>(
            std::count_if(programs.begin(), programs.end(),
                          [&](const CheckedProgram& program) { return test(program.report); }));
    };
    if (std::any_of(programs.begin(), programs.end(),
                    [](const CheckedProgram& program) { return program.report.cancelled; })) {
        lines.push_back(str(QCoreApplication::translate(
            "ProgramCheck", "Cancelled before every program had run.")));
        return lines;
    }
    if (programCheckHolds(programs, problems)) {
        lines.push_back(
            str(nothingToCheck(programs, problems)
                    ? QCoreApplication::translate(
                          "ProgramCheck",
                          "No zone is written into the program: there is nothing to check.")
                    : QCoreApplication::translate(
                          "ProgramCheck",
                          "Every program holds: no program entered a zone above its limit at any "
                          "speed override.")));
        return lines;
    }
    const int total = static_cast<int>(programs.size());
    if (const int failing = count(&enteredAbove); failing > 0) {
        lines.push_back(
            str(QCoreApplication::translate(
                    "ProgramCheck", "NOT HELD: %1 of %2 programs entered a zone above its limit.")
                    .arg(failing)
                    .arg(total)));
    }
    if (const int halted = count(&stopped); halted > 0) {
        lines.push_back(
            str(QCoreApplication::translate(
                    "ProgramCheck",
                    "NOT HELD: the controller stopped %1 of %2 programs before their end.")
                    .arg(halted)
                    .arg(total)));
    }
    for (const std::string& line : problemVerdictLines(problems)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> programFindings(const std::vector<CheckedProgram>& programs,
                                         const std::vector<std::string>& names,
                                         const std::vector<ZoneProblem>& problems) {
    std::vector<std::string> lines;
    // The stored zones in the words of the zone check.
    for (const ZoneProblem& problem : problems) {
        lines.push_back(problemSentence(problem));
    }
    for (const CheckedProgram& program : programs) {
        for (const controller::ProgramRun& run : program.report.runs) {
            const QString file = qs(program.file);
            const QString share = qs(overrideText(run.override));
            for (const ProgramZoneVerdict& zone :
                 programZoneVerdicts(program.report, run, names, problems)) {
                for (const ZoneFailureCause& cause : zone.causes) {
                    if (cause.kind != "stored values") {
                        lines.push_back(
                            str(QCoreApplication::translate("ProgramCheck", "%1 at %2: %3")
                                    .arg(file, share, qs(cause.text))));
                    }
                }
            }
            if (!run.error.empty()) {
                lines.push_back(
                    str(QCoreApplication::translate(
                            "ProgramCheck", "%1 at %2: the controller stopped the script: %3")
                            .arg(file, share, qs(run.error))));
            }
        }
    }
    return lines;
}

std::string describeProgramCheck(const std::string& installation,
                                 const std::vector<CheckedProgram>& programs,
                                 const ProgramCheckFigures& figures,
                                 const std::vector<std::string>& names,
                                 const std::vector<ZoneProblem>& problems) {
    std::ostringstream out = classicStream();
    const controller::ProgramCheckOptions& o = figures.robot;
    out << "Program check of " << installation << "\n";
    out << "Robot: braking " << figure(o.deceleration) << " m/s^2 after " << figure(o.latency)
        << " s; speed overrides ";
    for (std::size_t i = 0; i < o.overrides.size(); ++i) {
        out << (i == 0 ? "" : ", ") << overrideText(o.overrides[i]);
    }
    out << "\n";
    out << "Monitor plans with: braking " << figure(figures.monitor.deceleration.value_or(2.0))
        << " m/s^2, reaction " << figure(figures.monitor.reaction.value_or(0.01)) << " s, margin "
        << figure(figures.monitor.margin.value_or(0.01)) << " m\n";
    std::size_t nameWidth = 4;
    for (const std::string& name : names) {
        nameWidth = std::max(nameWidth, name.size());
    }
    for (const CheckedProgram& program : programs) {
        out << "\n" << program.file << "\n";
        out << "override  duration s  without monitor s  monitor's cost s\n";
        for (const controller::ProgramRun& run : program.report.runs) {
            out << padded(overrideText(run.override), 8, true) << "  "
                << padded(number(run.duration, 3), 10, true) << "  "
                << padded(number(run.durationWithout, 3), 17, true) << "  "
                << padded(number(run.duration - run.durationWithout, 3), 16, true)
                << (run.error.empty() ? "" : "  STOPPED") << "\n";
        }
        if (program.report.runs.empty() || program.report.runs.front().zones.empty()) {
            continue;
        }
        out << padded("zone", nameWidth, false)
            << "  number  limit m/s  override  entries  above limit  worst x limit\n";
        // Zone by zone, each with its runs in the overrides' order.
        const std::size_t zones = program.report.runs.front().zones.size();
        std::vector<std::vector<ProgramZoneVerdict>> verdicts;
        for (const controller::ProgramRun& run : program.report.runs) {
            verdicts.push_back(programZoneVerdicts(program.report, run, names, problems));
        }
        for (std::size_t z = 0; z < zones; ++z) {
            for (std::size_t r = 0; r < verdicts.size(); ++r) {
                if (z >= verdicts[r].size()) {
                    continue;
                }
                const ProgramZoneVerdict& zone = verdicts[r][z];
                const controller::ProgramZoneResult& result = *zone.result;
                std::string marks;
                if (zone.failed) {
                    std::string kinds;
                    for (const ZoneFailureCause& cause : zone.causes) {
                        kinds += (kinds.empty() ? "" : ", ") + cause.kind;
                    }
                    marks = "  FAILS (" + kinds + ")";
                }
                out << padded(zone.name, nameWidth, false) << "  "
                    << padded(std::to_string(result.zone), 6, true) << "  "
                    << padded(number(result.limit, 3), 9, true) << "  "
                    << padded(overrideText(program.report.runs[r].override), 8, true) << "  "
                    << padded(std::to_string(result.entries), 7, true) << "  "
                    << padded(std::to_string(result.aboveLimit), 11, true) << "  "
                    << padded(number(result.worstRatio, 2), 13, true) << marks << "\n";
            }
        }
    }
    out << "\n";
    const std::vector<std::string> findings = programFindings(programs, names, problems);
    for (const std::string& line : findings) {
        out << line << "\n";
    }
    if (!findings.empty()) {
        out << "\n";
    }
    for (const std::string& line : programVerdictLines(programs, problems)) {
        out << line << "\n";
    }
    return out.str();
}

namespace {

json orNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// "approach.json at 25 %: <error>" of the first run the controller stopped; empty for none.
std::string firstStop(const std::vector<CheckedProgram>& programs) {
    for (const CheckedProgram& program : programs) {
        for (const controller::ProgramRun& run : program.report.runs) {
            if (!run.error.empty()) {
                return program.file + " at " + overrideText(run.override) + ": " + run.error;
            }
        }
    }
    return {};
}

}  // namespace

json programCheckJson(const std::string& installation, const std::vector<CheckedProgram>& programs,
                      const ProgramCheckFigures& figures, const std::vector<std::string>& names,
                      const std::vector<ZoneProblem>& problems) {
    const controller::ProgramCheckOptions& o = figures.robot;
    json document = json::object();
    document["schema_version"] = kCheckSchemaVersion;
    document["installation"] = installation;
    document["robot"] = {{"deceleration_m_per_s2", o.deceleration},
                         {"latency_s", o.latency},
                         {"overrides", o.overrides}};
    document["monitor"] = {{"deceleration_m_per_s2", figures.monitor.deceleration.value_or(2.0)},
                           {"reaction_s", figures.monitor.reaction.value_or(0.01)},
                           {"margin_m", figures.monitor.margin.value_or(0.01)}};
    json list = json::array();
    for (const CheckedProgram& program : programs) {
        json runs = json::array();
        for (const controller::ProgramRun& run : program.report.runs) {
            json zones = json::array();
            for (const ProgramZoneVerdict& zone :
                 programZoneVerdicts(program.report, run, names, problems)) {
                json causes = json::array();
                for (const ZoneFailureCause& cause : zone.causes) {
                    causes.push_back({{"kind", cause.kind},
                                      {"approaches", cause.approaches},
                                      {"zones", cause.zones},
                                      {"text", cause.text}});
                }
                const controller::ProgramZoneResult& result = *zone.result;
                zones.push_back({{"name", zone.name},
                                 {"number", result.zone},
                                 {"limit_m_per_s", result.limit},
                                 {"entries", result.entries},
                                 {"above_limit", result.aboveLimit},
                                 {"worst_multiple_of_limit", result.worstRatio},
                                 {"failed", zone.failed},
                                 {"causes", causes}});
            }
            runs.push_back({{"override", run.override},
                            {"duration_s", run.duration},
                            {"duration_without_monitor_s", run.durationWithout},
                            {"error", orNull(run.error)},
                            {"zones", zones}});
        }
        list.push_back({{"file", program.file}, {"runs", runs}});
    }
    document["programs"] = list;
    addStoredZonesJson(document, problems);
    document["holds"] = programCheckHolds(programs, problems);
    document["exit_status"] = programCheckExitStatus(programs, problems);
    document["verdict"] = programVerdictLines(programs, problems);
    document["error"] = orNull(firstStop(programs));
    return document;
}

std::string programCheckJUnit(const std::string& installation,
                              const std::vector<CheckedProgram>& programs,
                              const ProgramCheckFigures& figures,
                              const std::vector<std::string>& names,
                              const std::vector<ZoneProblem>& problems,
                              std::chrono::system_clock::time_point started, double seconds) {
    // One case per program and zone: every override's verdict of that zone together.
    struct Case {
        std::string name;
        std::vector<std::string> kinds;  // the causes' kinds, each once
        QStringList overrides;           // where it failed
        std::string text;                // each cause's sentence, by override
        std::string stopped;             // for a program's runs: what the controller said
        bool failed = false;
        bool error = false;
    };
    std::vector<Case> cases;
    for (const CheckedProgram& program : programs) {
        std::vector<Case> zones;
        Case runs;
        runs.name = program.file + ": runs";
        for (const controller::ProgramRun& run : program.report.runs) {
            const std::vector<ProgramZoneVerdict> verdicts =
                programZoneVerdicts(program.report, run, names, problems);
            zones.resize(std::max(zones.size(), verdicts.size()));
            for (std::size_t z = 0; z < verdicts.size(); ++z) {
                const ProgramZoneVerdict& verdict = verdicts[z];
                Case& c = zones[z];
                c.name = program.file + ": " + verdict.name + " (zone " +
                         std::to_string(verdict.result->zone) + ")";
                if (!verdict.failed) {
                    continue;
                }
                c.failed = true;
                c.overrides << qs(overrideText(run.override));
                for (const ZoneFailureCause& cause : verdict.causes) {
                    if (std::find(c.kinds.begin(), c.kinds.end(), cause.kind) == c.kinds.end()) {
                        c.kinds.push_back(cause.kind);
                    }
                    c.text += "At " + overrideText(run.override) + ": " + cause.text + "\n";
                }
            }
            if (!run.error.empty()) {
                runs.error = true;
                runs.stopped += (runs.stopped.empty() ? "" : "; ") + std::string("at ") +
                                overrideText(run.override) + ": " + run.error;
            }
        }
        cases.insert(cases.end(), zones.begin(), zones.end());
        if (runs.error) {
            cases.push_back(runs);
        }
    }
    int failures = 0;
    int errors = 0;
    for (const Case& c : cases) {
        failures += c.failed ? 1 : 0;
        errors += c.error ? 1 : 0;
    }
    int tests = static_cast<int>(cases.size());
    for (const ZoneProblem& problem : problems) {
        if (problem.number == 0) {
            ++tests;
            ++failures;
        }
    }
    const QString suite = qs("program check of " + installation);
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    const controller::ProgramCheckOptions& o = figures.robot;
    QStringList shares;
    for (double share : o.overrides) {
        shares << QString::number(share);
    }
    junit::startSuite(
        writer, suite, {tests, failures, errors}, started, seconds,
        {{"robot.deceleration_m_per_s2", QString::number(o.deceleration)},
         {"robot.latency_s", QString::number(o.latency)},
         {"robot.overrides", shares.join(QLatin1Char(' '))},
         {"monitor.deceleration_m_per_s2",
          QString::number(figures.monitor.deceleration.value_or(2.0))},
         {"monitor.reaction_s", QString::number(figures.monitor.reaction.value_or(0.01))},
         {"monitor.margin_m", QString::number(figures.monitor.margin.value_or(0.01))}});
    for (const Case& c : cases) {
        writer.writeStartElement("testcase");
        writer.writeAttribute("classname", suite);
        writer.writeAttribute("name", qs(c.name));
        if (c.error) {
            writer.writeStartElement("error");
            writer.writeAttribute("message", qs("the controller stopped the script " + c.stopped));
            writer.writeAttribute("type", "stopped");
            writer.writeEndElement();
        } else if (c.failed) {
            QStringList kinds;
            for (const std::string& kind : c.kinds) {
                kinds << qs(kind);
            }
            writer.writeStartElement("failure");
            writer.writeAttribute("message", QStringLiteral("entered above the limit at %1 (%2)")
                                                 .arg(c.overrides.join(QStringLiteral(", ")),
                                                      kinds.join(QStringLiteral(", "))));
            writer.writeAttribute("type", kinds.join(QStringLiteral(", ")));
            writer.writeCharacters(qs(c.text));
            writer.writeEndElement();
        }
        writer.writeEndElement();  // testcase
    }
    for (const ZoneProblem& problem : problems) {
        if (problem.number != 0) {
            continue;
        }
        writer.writeStartElement("testcase");
        writer.writeAttribute("classname", suite);
        writer.writeAttribute("name", qs(problem.zoneList() ? "zone list" : problem.name));
        writer.writeStartElement("failure");
        writer.writeAttribute("message",
                              qs((problem.zoneList() ? "the stored zone list cannot be read: "
                                                     : "left out of the program: ") +
                                 problem.reason));
        writer.writeAttribute("type", problem.zoneList() ? "zone list" : "left out");
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();  // testsuite
    writer.writeEndElement();  // testsuites
    writer.writeEndDocument();
    return xml.toStdString();
}

}  // namespace host
}  // namespace quarvel
