#include "quarvel/host/window/run_log_text.h"

#include <quarvel/controller/zone_check.h>

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "quarvel/host/window/display_units.h"

// The texts are the run panel's: translated in its catalogue context.

namespace quarvel {
namespace host {
namespace {

// Maxima within this of a zone's limit are that limit: the script computes both from the
// same written speed.
constexpr double kSameMaximum = 1e-6;

QString numbers(const std::vector<int>& zones) {
    QStringList list;
    for (int zone : zones) list << QString::number(zone);
    return list.join(", ");
}

// The maximum the motion control gave when the program started: the last setting before
// that moment, a reset's being the program's own. The script's settings in the cycle of the
// start come after the start's hook, which runs before the script's turn in that cycle.
double maximumAtStart(const RunRecord& run, double started) {
    const controller::RunResult& result = *run.result;
    double value = run.programMaximum;
    double at = -std::numeric_limits<double>::infinity();
    for (const controller::SetPoint& point : result.setPoints) {
        if (point.time < started && point.time >= at) {
            value = point.value;
            at = point.time;
        }
    }
    for (double reset : result.resets) {
        if (reset < started && reset >= at) {
            value = run.programMaximum;
            at = reset;
        }
    }
    return value;
}

}  // namespace

QString secondsText(double time) { return QString::number(time, 'f', 3) + " s"; }

QString logLineText(const TimedLine& line) { return secondsText(line.time) + "  " + line.text; }

RunRecord recordOf(QString programName, std::shared_ptr<const controller::RunResult> result,
                   const std::string& script, std::vector<std::pair<double, QString>> pluginLines,
                   double programMaximum) {
    RunRecord run;
    run.programName = std::move(programName);
    run.scriptEmpty = script.empty();
    run.pluginLines = std::move(pluginLines);
    run.programMaximum = programMaximum;
    run.shellZones = shellZonesOf(*result, script);
    const auto& trace = result->trace;
    const auto running =
        std::find_if(trace.begin(), trace.end(), [](const controller::TraceRow& row) {
            return row.state == controller::RuntimeState::Running;
        });
    if (running != trace.end()) run.started = running->time;
    run.end = trace.empty() ? 0.0 : trace.back().time;
    run.result = std::move(result);
    return run;
}

std::shared_ptr<const controller::RunResult> withoutTrace(const controller::RunResult& result) {
    auto kept = std::make_shared<controller::RunResult>();
    kept->error = result.error;
    kept->cancelled = result.cancelled;
    kept->endedEarly = result.endedEarly;
    kept->cycle = result.cycle;
    kept->zones = result.zones;
    kept->zoneEntries = result.zoneEntries;
    kept->setPoints = result.setPoints;
    kept->log = result.log;
    kept->scriptCritical = result.scriptCritical;
    kept->hostCritical = result.hostCritical;
    kept->resets = result.resets;
    return kept;
}

std::vector<std::vector<int>> shellZonesOf(const controller::RunResult& result,
                                           const std::string& script) {
    const controller::MonitorBraking braking = controller::readMonitorPlan(script).braking;
    std::vector<std::vector<int>> shells;
    shells.reserve(result.setPoints.size());
    for (const controller::SetPoint& point : result.setPoints) {
        std::vector<int> zones;
        // The row of the cycle the script set it in: the TCP it saw.
        const auto row = std::lower_bound(
            result.trace.begin(), result.trace.end(), point.time - result.cycle / 2,
            [](const controller::TraceRow& r, double time) { return r.time < time; });
        if (row != result.trace.end()) {
            const double reach = controller::slowDownDistance(braking, row->speed);
            for (const controller::Zone& zone : result.zones) {
                const double distance = controller::distanceToZone(zone, row->position);
                if (std::abs(zone.limit - point.value) <= kSameMaximum && distance > 0.0 &&
                    distance <= reach + 1e-9) {
                    zones.push_back(zone.number);
                }
            }
        }
        shells.push_back(std::move(zones));
    }
    return shells;
}

std::vector<TimedLine> runLogLines(const RunRecord& run, int unitIndex) {
    const DisplayUnit unit{unitIndex};
    const controller::RunResult& result = *run.result;
    std::vector<TimedLine> lines;
    lines.push_back({0.0, QCoreApplication::translate("quarvel::host::ProgramRunPanel",
                                                      "Program %1, %2 zone(s) in the monitor")
                              .arg(run.programName)
                              .arg(result.zones.size())});
    if (run.scriptEmpty) {
        lines.push_back(
            {0.0, QCoreApplication::translate(
                      "quarvel::host::ProgramRunPanel",
                      "No zone is written into the program: the monitor does not run.")});
    }
    for (const auto& line : result.log) {
        lines.push_back({line.time, QString::fromStdString(line.text)});
    }
    for (const auto& line : run.pluginLines) lines.push_back({line.first, line.second});
    if (run.started) {
        // Beside the plug-in's own line of the start, which has no unit.
        lines.push_back(
            {*run.started,
             QCoreApplication::translate("quarvel::host::ProgramRunPanel",
                                         "Maximum linear velocity at the program's start: %1")
                 .arg(unit.speedText(maximumAtStart(run, *run.started)))});
    }
    for (const auto& entry : result.zoneEntries) {
        // The zone's own speed beside the limit the monitor applies, a little below it.
        const auto zone =
            std::find_if(result.zones.begin(), result.zones.end(),
                         [&entry](const controller::Zone& z) { return z.number == entry.zone; });
        const QString at = unit.speedText(entry.speed);
        const QString limit = unit.speedText(entry.limit);
        lines.push_back(
            {entry.time,
             zone == result.zones.end()
                 ? QCoreApplication::translate("quarvel::host::ProgramRunPanel",
                                               "TCP enters zone %1 at %2 (monitor limit %3)")
                       .arg(entry.zone)
                       .arg(at, limit)
                 : QCoreApplication::translate(
                       "quarvel::host::ProgramRunPanel",
                       "TCP enters zone %1 at %2 (zone speed %3, monitor limit %4)")
                       .arg(entry.zone)
                       .arg(at, unit.speedText(zone->speed), limit)});
    }
    for (std::size_t i = 0; i < result.setPoints.size(); ++i) {
        const controller::SetPoint& point = result.setPoints[i];
        const QString value = unit.speedText(point.value);
        const std::vector<int> shells =
            i < run.shellZones.size() ? run.shellZones[i] : std::vector<int>();
        if (shells.empty()) {
            lines.push_back(
                {point.time, QCoreApplication::translate("quarvel::host::ProgramRunPanel",
                                                         "Maximum linear velocity set to %1")
                                 .arg(value)});
        } else {
            lines.push_back(
                {point.time,
                 (shells.size() == 1
                      ? QCoreApplication::translate(
                            "quarvel::host::ProgramRunPanel",
                            "Maximum linear velocity set to %1: the TCP crossed the slow-down "
                            "shell of zone %2")
                      : QCoreApplication::translate(
                            "quarvel::host::ProgramRunPanel",
                            "Maximum linear velocity set to %1: the TCP crossed the slow-down "
                            "shells of zones %2"))
                     .arg(value, numbers(shells))});
        }
    }
    for (double time : result.resets) {
        // Beside the plug-in's own line of the reset, which has no unit.
        lines.push_back({time, QCoreApplication::translate("quarvel::host::ProgramRunPanel",
                                                           "Maximum linear velocity reset to %1")
                                   .arg(unit.speedText(run.programMaximum))});
    }
    if (result.cancelled) {
        lines.push_back({run.end, QCoreApplication::translate(
                                      "quarvel::host::ProgramRunPanel",
                                      "The run was stopped before the program ended.")});
    } else if (!result.ok()) {
        lines.push_back(
            {run.end, QCoreApplication::translate("quarvel::host::ProgramRunPanel",
                                                  "The controller stopped the script: %1")
                          .arg(QString::fromStdString(result.error))});
    }
    if (run.armLost) {
        lines.push_back({*run.armLost, QCoreApplication::translate(
                                           "quarvel::host::ProgramRunPanel",
                                           "The arm cannot reach the TCP within its joint limits: "
                                           "it stays at its last reachable pose.")});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.time < b.time; });
    return lines;
}

}  // namespace host
}  // namespace quarvel
