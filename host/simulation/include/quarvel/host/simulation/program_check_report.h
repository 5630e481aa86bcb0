#pragma once

// The check of the integrator's own programs: each program run through the installation's
// monitor on a given robot at every speed override (controller::checkProgram), and what it
// tells: a table per program, each failing zone's causes, the verdict, one JSON document and a
// JUnit XML report. Shared by `pendant check --program` and the window's Check program dialog.
// The sentences (causes, verdict) are translated in the contexts "ZoneCheck" and
// "ProgramCheck"; numbers are written with a decimal point whatever the locale.

#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quarvel/host/simulation/stored_zones.h"
#include "quarvel/host/simulation/zone_check_text.h"

namespace quarvel {
namespace host {

// What the programs ran with: the script's own braking figures and the robot's.
struct ProgramCheckFigures {
    controller::MonitorBraking monitor;     // as the script has them
    controller::ProgramCheckOptions robot;  // what the runs used
};

// One program and what its runs found.
struct CheckedProgram {
    std::string file;  // as the user named it
    controller::ProgramCheckReport report;
};

// Called after each run of a program at one override, with the runs done and the runs in all,
// on the thread that did the run (one at a time).
using ProgramCheckProgress = std::function<void(int done, int total)>;

// controller::checkProgram for every program, each override of each program as a task of its
// own on up to `threads` threads (0: one per core), with the reports in the programs' order and
// each report's runs in the overrides' order. *cancel ends every run within one control cycle;
// the reports are then marked cancelled. Returns once every thread has been joined; an
// exception thrown by a run or by `progress` reaches the caller after that.
std::vector<controller::ProgramCheckReport> checkPrograms(
    const std::string& script, const std::vector<controller::Program>& programs,
    const controller::ProgramCheckOptions& options, int threads = 0,
    const ProgramCheckProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// Empty when `program` fits the simulator at the lowest of `options`' overrides (the longest
// run); otherwise why not, from that override on: "at 25 %: the program needs ...".
std::string programCheckFits(const controller::Program& program,
                             const controller::ProgramCheckOptions& options);

// A zone's result in one run, with everything said about it.
struct ProgramZoneVerdict {
    const controller::ProgramZoneResult* result = nullptr;
    std::string name;
    // Why it failed: failureCauses of its entries above the limit, then "stored values" when
    // its stored values lie outside what the node's page takes (the reason as the text).
    std::vector<ZoneFailureCause> causes;
    bool failed = false;
};

// The zones of `run` in number order, named by `names` (zoneNames of the script's zones).
std::vector<ProgramZoneVerdict> programZoneVerdicts(const controller::ProgramCheckReport& report,
                                                    const controller::ProgramRun& run,
                                                    const std::vector<std::string>& names,
                                                    const std::vector<ZoneProblem>& problems);

// "25 %", "50 %", "100 %": an override as the reports show it.
std::string overrideText(double share);

// Whether the check holds: every program holds (every run completed, no entry above a limit)
// and no stored zone has a problem.
bool programCheckHolds(const std::vector<CheckedProgram>& programs,
                       const std::vector<ZoneProblem>& problems);

// The exit status of `pendant check --program`: 0 the check holds, 1 it does not.
int programCheckExitStatus(const std::vector<CheckedProgram>& programs,
                           const std::vector<ZoneProblem>& problems);

// The verdict's lines, translated: "Every program holds: ...", that there is nothing to check
// (no zone in the monitor and none stored that it leaves out), or the "NOT HELD" lines.
std::vector<std::string> programVerdictLines(const std::vector<CheckedProgram>& programs,
                                             const std::vector<ZoneProblem>& problems);

// The sentences after the tables, translated, one per line: the stored zones the check cannot
// take as they are, each failing zone's causes per program and override ("approach.json at
// 100 %: ..."), the runs the controller stopped.
std::vector<std::string> programFindings(const std::vector<CheckedProgram>& programs,
                                         const std::vector<std::string>& names,
                                         const std::vector<ZoneProblem>& problems);

// The whole report as text: the figures, per program a table of its runs (duration with and
// without the monitor) and one of its zones per override, then the findings and the verdict.
std::string describeProgramCheck(const std::string& installation,
                                 const std::vector<CheckedProgram>& programs,
                                 const ProgramCheckFigures& figures,
                                 const std::vector<std::string>& names,
                                 const std::vector<ZoneProblem>& problems);

// The check as JSON, with the members of checkJson that apply (schema_version, installation,
// monitor, left_out, zone_list_error, holds, exit_status, verdict, error) and:
//   robot        deceleration_m_per_s2, latency_s, overrides [shares of the programmed speeds]
//   programs[]   file, runs[] (one per override: override, duration_s,
//                duration_without_monitor_s, error (text or null), zones[] (name, number,
//                limit_m_per_s, entries, above_limit, worst_multiple_of_limit, failed (bool),
//                causes[] (kind, approaches: the entries it explains, zones, text)))
//   error        the first run the controller stopped, or null
nlohmann::json programCheckJson(const std::string& installation,
                                const std::vector<CheckedProgram>& programs,
                                const ProgramCheckFigures& figures,
                                const std::vector<std::string>& names,
                                const std::vector<ZoneProblem>& problems);

// The check as a JUnit XML document: one test suite, one test case per program and zone
// ("approach.json: Future_1 (zone 1)") with a <failure> when any override entered it above its
// limit (the causes and overrides in its text), an <error> case per program the controller
// stopped, and a failing case per stored zone the program leaves out. UTF-8.
std::string programCheckJUnit(const std::string& installation,
                              const std::vector<CheckedProgram>& programs,
                              const ProgramCheckFigures& figures,
                              const std::vector<std::string>& names,
                              const std::vector<ZoneProblem>& problems,
                              std::chrono::system_clock::time_point started = {},
                              double seconds = 0.0);

}  // namespace host
}  // namespace quarvel
