#pragma once

// What the zone check tells the operator: the table and the verdict, each failing zone with its
// causes and the setting that would mend them (with stored_zones.h and zone_check_advice.h).
// Shared by `pendant check` and the window's Check zones dialog. The texts the window shows are
// translated in the context "ZoneCheck" (English when no catalogue is installed); numbers are
// written with a decimal point whatever the locale.

#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>

#include <functional>
#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/simulation/stored_zones.h"
#include "quarvel/host/simulation/zone_check_advice.h"

namespace quarvel {
namespace host {

// What the report says instead of a table and a verdict when no zone is enabled.
constexpr const char* kNothingToCheck =
    "No zone is written into the program: there is nothing to check.";

// Why the check could not judge `row`'s zone, translated; empty when it could. A zone is judged
// when at least one of its approaches ran and entered it; a zone whose approaches were not run
// for its stored values (in `problems`) fails for those instead and is not named here.
std::string notJudgedReason(const controller::CheckReport& report,
                            const controller::ZoneCheckRow& row,
                            const std::vector<ZoneProblem>& problems);

// Whether the check holds: the report holds, every zone of the program was judged and no
// stored zone has a problem.
bool checkHolds(const controller::CheckReport& report, const std::vector<ZoneProblem>& problems);

// The whole report as text: the figures, one row per zone, and checkConclusion.
std::string describeCheck(const controller::CheckReport& report, const CheckFigures& figures,
                          const std::vector<std::string>& names,
                          const std::vector<ZoneProblem>& problems = {});

// Why a zone failed, one kind of cause: what the table's row names ("braking", "precedence",
// "release", "heading", "thin zone"), how many approaches (or entries) it explains, the other
// zones involved (by number) and the sentence the report prints, with what to do, translated.
struct ZoneFailureCause {
    std::string kind;
    int approaches = 0;
    std::vector<int> zones;
    std::string text;
};

// The causes of zone `number`'s failures told from the monitor's rule, in the order the report
// prints them (precedence, release, heading, thin zone, braking); empty for a zone that holds.
// Under the lowest-limit rule every failure is "braking" (the robot brakes later or softer
// than planned): the advice never asks for that rule or for other zone numbers there.
// `nameOf` names a zone by its number.
// `counted` words the count as sampled approaches or as a program's entries.
enum class CountedAs { Approaches, Entries };
std::vector<ZoneFailureCause> failureCauses(int number, const controller::FailureCauses& causes,
                                            controller::ZoneRule rule,
                                            const std::function<std::string(int)>& nameOf,
                                            CountedAs counted = CountedAs::Approaches);

// failureCauses of a row of the zone check.
std::vector<ZoneFailureCause> zoneFailureCauses(const controller::ZoneCheckRow& row,
                                                controller::ZoneRule rule,
                                                const std::function<std::string(int)>& nameOf);

// The sentence the reports print for a stored zone (or the stored zone list) the check cannot
// judge as stored, translated.
std::string problemSentence(const ZoneProblem& problem);

// The verdict's lines on the stored zones: the zone list that cannot be read, the enabled
// zones that cannot be checked as stored; empty when there are none.
std::vector<std::string> problemVerdictLines(const std::vector<ZoneProblem>& problems);

// The verdict's lines, in the report's order: the error running approaches, then "Every zone
// holds" or the "NOT HELD" lines, with `advice` (mendingAdvice, or empty to leave it out) after
// the count of failed approaches.
std::vector<std::string> verdictLines(const controller::CheckReport& report,
                                      const std::vector<ZoneProblem>& problems,
                                      const std::string& advice);

// The part after the table: the overlaps, the zones that cannot be judged as stored, each
// failing zone with the cause of its failures and what to do, and the verdict.
std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names,
                            const std::vector<ZoneProblem>& problems = {});

// checkConclusion with its advice worded in `units` (the mendingAdvice above).
std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names,
                            const std::vector<ZoneProblem>& problems, const AdviceUnits& units);

}  // namespace host
}  // namespace quarvel
