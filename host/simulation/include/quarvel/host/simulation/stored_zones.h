#pragma once

// The zones as the installation stores them, against the zones of a monitor script: their
// names by the program's numbers, and the enabled zones the check cannot judge as stored.

#include <quarvel/controller/simulator.h>

#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/simulation/page_ranges.h"

namespace quarvel {
namespace host {

// The name of each zone of a monitor script, by number, from the zones stored in the
// installation's "Reduce" node ("cubes"): the node writes the enabled zones it can (a frame it
// knows, finite values, no face of zero size, each member read as the node reads it) in list
// order, so the program's zones are those, in order. "zone <n>" for each zone when the
// program holds another number of zones than the node writes.
std::vector<std::string> zoneNames(const InstallationDocument& document,
                                   const std::vector<controller::Zone>& zones);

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

}  // namespace host
}  // namespace quarvel
