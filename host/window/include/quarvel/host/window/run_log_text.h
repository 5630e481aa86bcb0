#pragma once

#include <quarvel/controller/simulator.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {
namespace host {

// A line of the run panel's log at the simulated time (s) it belongs to.
struct TimedLine {
    double time = 0.0;
    QString text;
};

// What the run panel's log tells of one run: the simulator's result and what the host knew
// of the run besides. The result is shared and never changed; an earlier run kept beside the
// last one holds a result without its trace, which is why the times taken from the trace
// are kept here.
struct RunRecord {
    QString programName;
    std::shared_ptr<const controller::RunResult> result;  // never null
    bool scriptEmpty = false;
    std::vector<std::pair<double, QString>> pluginLines;
    // The program's configured maximum linear velocity, m/s: what a reset goes back to.
    double programMaximum = 0.0;
    // Per set-point of the result, the zones whose slow-down shell it was set for.
    std::vector<std::vector<int>> shellZones;
    // When the arm first could not follow the TCP, if it could not.
    std::optional<double> armLost;
    // The time of the trace's first row in which the program runs, if it ever ran, s.
    std::optional<double> started;
    double end = 0.0;  // the time of the trace's last row, s
};

// The record of a run that has just been simulated with `script` (the fragment it ran):
// the times and the shells read from its trace.
RunRecord recordOf(QString programName, std::shared_ptr<const controller::RunResult> result,
                   const std::string& script, std::vector<std::pair<double, QString>> pluginLines,
                   double programMaximum);

// The run's result without its trace (the largest part by far), for a run that is kept
// only for its log and its chart's thinned curve.
std::shared_ptr<const controller::RunResult> withoutTrace(const controller::RunResult& result);

// For each set-point of the run, the zones whose slow-down shell the TCP had crossed when the
// monitor set their limit: the TCP outside the box and within the monitor's slow-down
// distance at its speed of that cycle, the value set being the zone's limit.
std::vector<std::vector<int>> shellZonesOf(const controller::RunResult& result,
                                           const std::string& script);

// The log's lines of the run in time order: the controller's and the plug-in's lines as they
// wrote them, and the host's own lines (the monitor's set-points and the shells they were set
// for, the zone entries, the maximum at the program's start and at every reset, how the run
// ended, where the arm was lost) with their speeds in mm/s (`unit` 0) or in/s (1), in the
// language of the translators installed.
std::vector<TimedLine> runLogLines(const RunRecord& run, int unit);

// A line as the log shows it: "1.250 s  text".
QString logLineText(const TimedLine& line);
// A time as the log and the run panel show it: "1.250 s".
QString secondsText(double time);

}  // namespace host
}  // namespace quarvel
