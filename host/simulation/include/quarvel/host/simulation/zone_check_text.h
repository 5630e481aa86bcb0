#pragma once

// What the zone check tells the operator: zone names for the monitor's numbers, the zones it
// cannot judge as stored, the table and the verdict with the setting that would mend a failure.
// Shared by `pendant check` and the window's Check zones dialog. The texts the window shows are
// translated in the context "ZoneCheck" (English when no catalogue is installed); numbers are
// written with a decimal point whatever the locale.

#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>

#include <functional>
#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"

namespace quarvel {
namespace host {

// The name of each zone of a monitor script, by number, from the zones stored in the
// installation's "Reduce" node ("cubes"): the monitor numbers the usable zones in list order,
// so each is matched to the next stored zone with the same centre, size and speed (as the
// script writes them). "zone <n>" where none matches.
std::vector<std::string> zoneNames(const InstallationDocument& document,
                                   const std::vector<controller::Zone>& zones);

// The ranges the node's page takes for a zone on its keypads (the plug-in's own limits, which
// the host cannot include): the zone's speed in m/s, and each face's distance from the zone's
// reference origin in m.
constexpr double kPageLowestSpeed = 0.01;
constexpr double kPageHighestSpeed = 1.0;
constexpr double kPageFaceLimit = 10.0;
// The page's ranges for the braking figures: deceleration m/s², reaction time s, margin m.
constexpr double kPageLowestDeceleration = 0.1;
constexpr double kPageHighestDeceleration = 20.0;
constexpr double kPageHighestReaction = 0.5;
constexpr double kPageHighestMargin = 0.5;

// An enabled zone of the installation that the check cannot judge as it is stored, or the
// stored zone list itself when it cannot be read (then `name` is empty and `number` 0: the
// node loads no zone from it, so nothing is monitored).
struct ZoneProblem {
    std::string name;    // the stored zone's name; empty for the zone list
    int number = 0;      // its number in the program; 0 when the program leaves it out
    std::string reason;  // why, translated ("its speed 2.008 m/s is outside 0.01 to 1 m/s")
    bool zoneList() const { return name.empty() && number == 0; }
};

// The enabled zones stored in the installation's "Reduce" node that the program leaves out
// (no such frame, a face of zero size, values that are not finite numbers), and those in the
// program whose stored values lie outside the page's ranges, in stored order. Never throws:
// a "cubes" text that is not empty and does not read as a list of zones (cut short, one zone
// object instead of a list) gives one problem, the zone list's.
std::vector<ZoneProblem> zoneProblems(const InstallationDocument& document,
                                      const std::vector<controller::Zone>& zones);

// The numbers of the zones in `problems` that the program holds: their approaches are not
// worth running (CheckOptions::skipZones).
std::vector<int> zonesToSkip(const std::vector<ZoneProblem>& problems);

// The check's options with the installation's own figures where the command line gave none:
// the deceleration and reaction time the script plans with (2 m/s² and 0.01 s without them).
struct CheckFigures {
    controller::MonitorBraking monitor;  // as the script has them
    controller::CheckOptions options;    // what the check ran with
};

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
// "release"), how many stoppable approaches it explains, the other zones involved (by number)
// and the sentence the report prints, with what to do, translated.
struct ZoneFailureCause {
    std::string kind;
    int approaches = 0;
    std::vector<int> zones;
    std::string text;
};

// The causes of `row`'s failures in the order the report prints them (precedence, release,
// braking); empty for a zone that holds. `nameOf` names a zone by its number.
std::vector<ZoneFailureCause> zoneFailureCauses(const controller::ZoneCheckRow& row,
                                                const std::function<std::string(int)>& nameOf);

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

// One line on what would mend the failures whose cause is braking: the robot's figures to
// enter as the installation's braking deceleration and reaction time, or a larger distance
// margin when those are entered already. Never a figure outside the page's ranges: for a robot
// beyond them it says so, and what would hold instead (the page's most cautious figures with a
// margin, or a lower highest speed). Empty when no failure has that cause.
std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures);

// A unit the braking figures are shown in: the shown value per SI value (per m/s², s, m or
// m/s) and its name as shown, translated by the caller.
struct ShownUnit {
    double perSi = 1.0;
    std::string name;
};
// The units of a page: deceleration, reaction time, distance and speed.
struct AdviceUnits {
    ShownUnit deceleration;
    ShownUnit time;
    ShownUnit length;
    ShownUnit speed;
};

// mendingAdvice worded in `units`: the same advice and the same figures, each shown in its
// unit of `units` with that unit's name, as the page the operator types them into shows them.
std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures,
                          const AdviceUnits& units);
// checkConclusion with its advice worded in `units` (the mendingAdvice above).
std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names,
                            const std::vector<ZoneProblem>& problems, const AdviceUnits& units);

}  // namespace host
}  // namespace quarvel
