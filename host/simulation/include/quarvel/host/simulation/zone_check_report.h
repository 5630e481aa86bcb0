#pragma once

// The zone check for machines: one JSON document, and a JUnit XML report for CI servers. Both
// carry what the table of describeCheck carries, from the same report, figures, names and
// problems, and the same sentences (causes, verdict, advice).

#include <quarvel/controller/zone_check.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quarvel/host/simulation/zone_check_text.h"

namespace quarvel {
namespace host {

// The version of the JSON documents below; share/quarvel/check.schema.json describes it.
constexpr int kCheckSchemaVersion = 1;

// The check as JSON; units are SI and named in the members (m, s, m/s, m/s^2):
//   schema_version              kCheckSchemaVersion
//   installation                the file, as given
//   robot                       deceleration_m_per_s2, latency_s, max_speed_m_per_s,
//                               approaches_per_zone, seed
//   monitor                     what the script plans with: deceleration_m_per_s2, reaction_s,
//                               margin_m
//   zones[]                     one per zone of the program, by number: name, number,
//                               limit_m_per_s, approaches, above_limit, worst_multiple_of_limit,
//                               stoppable, stoppable_above_limit, failed (bool),
//                               state ("holds" | "fails" | "not_judged": a zone not judged
//                               fails), not_judged_reason (text or null), causes[]
//                               (kind "braking" | "precedence" | "release" | "heading" |
//                               "thin zone" | "stored values",
//                               approaches, zones [numbers], text)
//   left_out[]                  enabled zones the program leaves out: name, reason
//   zone_list_error             why the stored zone list cannot be read, or null
//   overlaps[]                  looser, tighter (zone numbers), text
//   holds                       bool; exit_status 0, 1 or 2 as the command's
//   verdict[]                   the verdict's lines; advice: the mending advice, or null
//   error                       why approaches could not be run, or null
nlohmann::json checkJson(const std::string& installation, const controller::CheckReport& report,
                         const CheckFigures& figures, const std::vector<std::string>& names,
                         const std::vector<ZoneProblem>& problems);

// What `pendant check --format json` writes instead of the report when its input is bad or a
// report cannot be written: {"schema_version", "error": message, "exit_status": 2}.
nlohmann::json checkErrorJson(const std::string& message);

// The members on the stored zones that both check documents carry: left_out[] (name, reason)
// and zone_list_error (or null).
void addStoredZonesJson(nlohmann::json& document, const std::vector<ZoneProblem>& problems);

// When the check ran and how long it took, for the JUnit report.
struct CheckRun {
    std::chrono::system_clock::time_point started{};
    double seconds = 0.0;
};

// The check as a JUnit XML document: one test suite (with the run's start as its timestamp,
// local time, and its duration as time), one test case per zone (those the program leaves out
// too). A zone that does not hold has a <failure> whose message names its causes and whose
// text carries each cause's sentence and the advice; a zone that could not be judged, and
// approaches that could not be run, are an <error>: no zone that was not judged passes. UTF-8.
std::string checkJUnit(const std::string& installation, const controller::CheckReport& report,
                       const CheckFigures& figures, const std::vector<std::string>& names,
                       const std::vector<ZoneProblem>& problems, const CheckRun& run = {});

// The exit status of `pendant check` for the report: 0 every zone holds, 1 one does not,
// 2 approaches could not be run.
int checkExitStatus(const controller::CheckReport& report,
                    const std::vector<ZoneProblem>& problems);

}  // namespace host
}  // namespace quarvel
