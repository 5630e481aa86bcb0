#pragma once

// What would mend a zone check's failures whose cause is braking: the figures to enter on the
// node's page, in SI as the command line prints them or in the page's own units.

#include <quarvel/controller/zone_check.h>

#include <string>

#include "quarvel/host/simulation/page_ranges.h"

namespace quarvel {
namespace host {

// The check's options with the installation's own figures where the command line gave none:
// the deceleration and reaction time the script plans with (2 m/s² and 0.01 s without them).
struct CheckFigures {
    controller::MonitorBraking monitor;  // as the script has them
    controller::CheckOptions options;    // what the check ran with
};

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
}  // namespace host
}  // namespace quarvel
