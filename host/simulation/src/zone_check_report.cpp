#include "quarvel/host/simulation/zone_check_report.h"

#include <QCoreApplication>
#include <QString>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>

#include "junit_suite.h"

namespace quarvel {
namespace host {
namespace {

using nlohmann::json;

// One zone of the program as the table has it, with everything said about it.
struct ZoneEntry {
    const controller::ZoneCheckRow* row = nullptr;
    std::string name;
    std::vector<ZoneFailureCause> causes;  // "stored values" last, as the table marks it
    std::string notJudged;                 // why it could not be judged; empty when it was
    bool failed = false;
};

std::function<std::string(int)> namer(const controller::CheckReport& report,
                                      const std::vector<std::string>& names) {
    return [&report, &names](int number) {
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            if (report.rows[i].zone == number && i < names.size()) {
                return names[i];
            }
        }
        return "zone " + std::to_string(number);
    };
}

std::vector<ZoneEntry> zoneEntries(const controller::CheckReport& report,
                                   const std::vector<std::string>& names,
                                   const std::vector<ZoneProblem>& problems) {
    const auto nameOf = namer(report, names);
    std::vector<ZoneEntry> entries;
    for (const auto& row : report.rows) {
        ZoneEntry entry;
        entry.row = &row;
        entry.name = nameOf(row.zone);
        entry.causes = zoneFailureCauses(row, report.rule, nameOf);
        for (const ZoneProblem& problem : problems) {
            if (problem.number == row.zone) {
                entry.causes.push_back({"stored values", 0, {}, problem.reason});
            }
        }
        entry.notJudged = notJudgedReason(report, row, problems);
        entry.failed = row.failed > 0 || !entry.causes.empty() || !entry.notJudged.empty();
        entries.push_back(std::move(entry));
    }
    return entries;
}

json orNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

}  // namespace

int checkExitStatus(const controller::CheckReport& report,
                    const std::vector<ZoneProblem>& problems) {
    if (!report.error.empty()) {
        return 2;
    }
    return checkHolds(report, problems) ? 0 : 1;
}

void addStoredZonesJson(json& document, const std::vector<ZoneProblem>& problems) {
    json leftOut = json::array();
    std::string zoneListError;
    for (const ZoneProblem& problem : problems) {
        if (problem.zoneList()) {
            zoneListError = problem.reason;
        } else if (problem.number == 0) {
            leftOut.push_back({{"name", problem.name}, {"reason", problem.reason}});
        }
    }
    document["left_out"] = leftOut;
    document["zone_list_error"] = orNull(zoneListError);
}

json checkErrorJson(const std::string& message) {
    return {{"schema_version", kCheckSchemaVersion}, {"error", message}, {"exit_status", 2}};
}

json checkJson(const std::string& installation, const controller::CheckReport& report,
               const CheckFigures& figures, const std::vector<std::string>& names,
               const std::vector<ZoneProblem>& problems) {
    const controller::CheckOptions& o = figures.options;
    json document = json::object();
    document["schema_version"] = kCheckSchemaVersion;
    document["installation"] = installation;
    document["robot"] = {{"deceleration_m_per_s2", o.deceleration},
                         {"latency_s", o.latency},
                         {"max_speed_m_per_s", o.maxSpeed},
                         {"approaches_per_zone", o.approaches},
                         {"seed", o.seed}};
    document["monitor"] = {{"deceleration_m_per_s2", figures.monitor.deceleration.value_or(2.0)},
                           {"reaction_s", figures.monitor.reaction.value_or(0.01)},
                           {"margin_m", figures.monitor.margin.value_or(0.01)}};
    json zones = json::array();
    for (const ZoneEntry& entry : zoneEntries(report, names, problems)) {
        const controller::ZoneCheckRow& row = *entry.row;
        json causes = json::array();
        for (const ZoneFailureCause& cause : entry.causes) {
            causes.push_back({{"kind", cause.kind},
                              {"approaches", cause.approaches},
                              {"zones", cause.zones},
                              {"text", cause.text}});
        }
        zones.push_back({{"name", entry.name},
                         {"number", row.zone},
                         {"limit_m_per_s", row.limit},
                         {"approaches", row.approaches},
                         {"above_limit", row.aboveLimit},
                         {"worst_multiple_of_limit", row.worstRatio},
                         {"stoppable", row.stoppable},
                         {"stoppable_above_limit", row.failed},
                         {"failed", entry.failed},
                         {"state", !entry.notJudged.empty() ? "not_judged"
                                   : entry.failed           ? "fails"
                                                            : "holds"},
                         {"not_judged_reason", orNull(entry.notJudged)},
                         {"causes", causes}});
    }
    document["zones"] = zones;
    addStoredZonesJson(document, problems);
    const auto nameOf = namer(report, names);
    json overlaps = json::array();
    for (const auto& overlap : report.overlaps) {
        overlaps.push_back(
            {{"looser", overlap.looser},
             {"tighter", overlap.tighter},
             {"text", QCoreApplication::translate(
                          "ZoneCheck",
                          "Overlap: %1 (zone %2) overlaps %3 (zone %4) and comes first, so its "
                          "looser limit applies where they overlap.")
                          .arg(QString::fromStdString(nameOf(overlap.looser)))
                          .arg(overlap.looser)
                          .arg(QString::fromStdString(nameOf(overlap.tighter)))
                          .arg(overlap.tighter)
                          .toStdString()}});
    }
    document["overlaps"] = overlaps;
    document["holds"] = checkHolds(report, problems);
    document["exit_status"] = checkExitStatus(report, problems);
    document["verdict"] = report.rows.empty() && problems.empty()
                              ? std::vector<std::string>{kNothingToCheck}
                              : verdictLines(report, problems, std::string());
    document["advice"] = orNull(mendingAdvice(report, figures));
    document["error"] = orNull(report.error);
    return document;
}

std::string checkJUnit(const std::string& installation, const controller::CheckReport& report,
                       const CheckFigures& figures, const std::vector<std::string>& names,
                       const std::vector<ZoneProblem>& problems, const CheckRun& run) {
    const std::vector<ZoneEntry> entries = zoneEntries(report, names, problems);
    const std::string advice = mendingAdvice(report, figures);
    int tests = 0;
    int failures = 0;
    int unjudged = 0;
    for (const ZoneEntry& entry : entries) {
        ++tests;
        if (!entry.notJudged.empty()) {
            ++unjudged;
        } else if (entry.failed) {
            ++failures;
        }
    }
    for (const ZoneProblem& problem : problems) {
        if (problem.number == 0) {
            ++tests;
            ++failures;
        }
    }
    const int errors = (report.error.empty() ? 0 : 1) + unjudged;
    const QString suite = QString::fromStdString("zone check of " + installation);
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    const controller::CheckOptions& o = figures.options;
    junit::startSuite(
        writer, suite, {tests + (report.error.empty() ? 0 : 1), failures, errors}, run.started,
        run.seconds,
        {{"robot.deceleration_m_per_s2", QString::number(o.deceleration)},
         {"robot.latency_s", QString::number(o.latency)},
         {"robot.max_speed_m_per_s", QString::number(o.maxSpeed)},
         {"robot.approaches_per_zone", QString::number(o.approaches)},
         {"robot.seed", QString::number(o.seed)},
         {"monitor.deceleration_m_per_s2",
          QString::number(figures.monitor.deceleration.value_or(2.0))},
         {"monitor.reaction_s", QString::number(figures.monitor.reaction.value_or(0.01))},
         {"monitor.margin_m", QString::number(figures.monitor.margin.value_or(0.01))}});
    for (const ZoneEntry& entry : entries) {
        writer.writeStartElement("testcase");
        writer.writeAttribute("classname", suite);
        writer.writeAttribute(
            "name",
            QString::fromStdString(entry.name + " (zone " + std::to_string(entry.row->zone) + ")"));
        if (!entry.notJudged.empty()) {
            writer.writeStartElement("error");
            writer.writeAttribute("message",
                                  QString::fromStdString("not judged: " + entry.notJudged));
            writer.writeAttribute("type", "not judged");
            writer.writeEndElement();
        } else if (entry.failed) {
            std::string kinds;
            std::string text;
            bool braking = false;
            for (const ZoneFailureCause& cause : entry.causes) {
                kinds += (kinds.empty() ? "" : ", ") + cause.kind;
                text += cause.text + "\n";
                braking = braking || cause.kind == "braking";
            }
            if (braking && !advice.empty()) {
                text += advice + "\n";
            }
            writer.writeStartElement("failure");
            const std::string message =
                entry.row->failed > 0
                    ? std::to_string(entry.row->failed) + " of " +
                          std::to_string(entry.row->stoppable) +
                          " stoppable approaches entered above the limit (" + kinds + ")"
                    : "its stored values lie outside what the node's page takes";
            writer.writeAttribute("message", QString::fromStdString(message));
            writer.writeAttribute("type", QString::fromStdString(kinds));
            writer.writeCharacters(QString::fromStdString(text));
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
        writer.writeAttribute(
            "name", QString::fromStdString(problem.zoneList() ? "zone list" : problem.name));
        writer.writeStartElement("failure");
        writer.writeAttribute(
            "message",
            QString::fromStdString((problem.zoneList() ? "the stored zone list cannot be read: "
                                                       : "left out of the program: ") +
                                   problem.reason));
        writer.writeAttribute("type", problem.zoneList() ? "zone list" : "left out");
        writer.writeEndElement();
        writer.writeEndElement();
    }
    if (errors > 0) {
        writer.writeStartElement("testcase");
        writer.writeAttribute("classname", suite);
        writer.writeAttribute("name", "approaches");
        writer.writeStartElement("error");
        writer.writeAttribute("message", QString::fromStdString(report.error));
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
