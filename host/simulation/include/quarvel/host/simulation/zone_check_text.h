#pragma once

// What the zone check tells the operator: zone names for the monitor's numbers, the table and
// the verdict with the setting that would mend a failure. Shared by `pendant check` and the
// window's Check zones dialog.

#include <quarvel/controller/simulator.h>
#include <quarvel/controller/zone_check.h>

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

// The check's options with the installation's own figures where the command line gave none:
// the deceleration and reaction time the script plans with (2 m/s² and 0.01 s without them).
struct CheckFigures {
    controller::MonitorBraking monitor;  // as the script has them
    controller::CheckOptions options;    // what the check ran with
};

// The whole report as text: the figures, one row per zone, the overlaps, and the verdict with
// what to change when a stoppable approach entered above its limit.
std::string describeCheck(const controller::CheckReport& report, const CheckFigures& figures,
                          const std::vector<std::string>& names);

// The part after the table: the overlaps, the approaches other zones decided, and the verdict
// with what to change when a zone does not hold.
std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names);

// One line on what would mend the failures of `report`: the robot's figures to enter as the
// installation's braking deceleration and reaction time, or a larger distance margin when
// those are entered already. Empty when the report holds.
std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures);

}  // namespace host
}  // namespace quarvel
