/*
 * Turns the results of a simulated zone check into text: a plain table, a translated conclusion
 * and the single verdict lines. describeCheck prints the robot and monitor figures and one table
 * row per zone, then appends checkConclusion, which gathers overlaps, stored-value problems,
 * unjudged zones, failure causes and the verdict. notJudgedReason is the shared test behind the
 * table marks, the conclusion and checkHolds, so a change there moves them together. The functions
 * keep no state and only read the report, so they can be called in any order once the check has
 * finished. Names are matched to report rows by index, so both lists must keep the same order.
 */
#include "quarvel/host/simulation/zone_check_text.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zone_check_format.h"

namespace quarvel {
namespace host {

using namespace check_format;

namespace {

// "name (zone 3)" for each number, joined.
std::string zoneList(const std::vector<int>& numbers,
                     const std::function<std::string(int)>& nameOf) {
    // An empty list gives an empty string. The pattern is translated once per zone, so a
    // translation may reorder name and number, while the ", " between entries stays fixed.
    QStringList parts;
    for (int number : numbers) {
        parts << QCoreApplication::translate("ZoneCheck", "%1 (zone %2)")
                     .arg(qs(nameOf(number)))
                     .arg(number);
    }
    return str(parts.join(QStringLiteral(", ")));
}

}  // namespace

// An empty result means the row was judged, or that a stored-value problem already speaks for it.
// Callers test only for emptiness or put the text into "could not be judged: %3.", so each reason
// must be a fragment without a capital or a full stop.
std::string notJudgedReason(const controller::CheckReport& report,
                            const controller::ZoneCheckRow& row,
                            const std::vector<ZoneProblem>& problems) {
    // A zone with a stored problem is reported through that problem. Returning early keeps it from
    // being counted a second time as unjudged, even if it has no approaches at all.
    if (std::any_of(problems.begin(), problems.end(),
                    [&](const ZoneProblem& problem) { return problem.number == row.zone; })) {
        return {};
    }
    // Tested before the entry count: with no approaches the entry count is zero as well, and the
    // message below would read "none of its 0 approaches".
    if (row.approaches == 0) {
        return str(report.error.empty()
                       ? QCoreApplication::translate("ZoneCheck", "none of its approaches ran")
                       : QCoreApplication::translate(
                             "ZoneCheck",
                             "none of its approaches ran, as the program could not "
                             "be run"));
    }
    // Approaches that miss the zone prove nothing about its limit. With 20 approaches and 0
    // entries the row shows no failure, yet it must not pass as held.
    if (row.entered == 0) {
        return str(
            QCoreApplication::translate("ZoneCheck", "none of its %1 approaches reached its inside")
                .arg(row.approaches));
    }
    return {};
}

// Stricter than report.holds(): stored problems and unjudged rows also defeat it. Since problems
// is tested first, it is empty by the time the rows are scanned, so no row is excused there by a
// matching problem.
bool checkHolds(const controller::CheckReport& report, const std::vector<ZoneProblem>& problems) {
    return report.holds() && problems.empty() &&
           std::none_of(report.rows.begin(), report.rows.end(), [&](const auto& row) {
               return !notJudgedReason(report, row, problems).empty();
           });
}

namespace {

// Rows that have a stored problem are left out, because problemVerdictLines counts those. For
// example, zone 3 with a bad stored value and zone 5 without entries give one zone in each of the
// two verdict lines.
int notJudgedCount(const controller::CheckReport& report,
                   const std::vector<ZoneProblem>& problems) {
    return static_cast<int>(std::count_if(
        report.rows.begin(), report.rows.end(),
        [&](const auto& row) { return !notJudgedReason(report, row, problems).empty(); }));
}

}  // namespace

// Returns no line when there are no problems, otherwise one or two: first the unreadable list,
// then the number of single zones. The zones themselves are named by problemSentence, not here.
std::vector<std::string> problemVerdictLines(const std::vector<ZoneProblem>& problems) {
    std::vector<std::string> lines;
    const auto zoneProblems = static_cast<int>(
        std::count_if(problems.begin(), problems.end(),
                      [](const ZoneProblem& problem) { return !problem.zoneList(); }));
    // Fewer zone problems than problems means at least one concerns the whole list. Several such
    // problems still give a single line. The casts keep the comparison between signed values.
    if (zoneProblems < static_cast<int>(problems.size())) {
        lines.push_back(str(QCoreApplication::translate(
            "ZoneCheck", "NOT HELD: the stored zone list cannot be read.")));
    }
    if (zoneProblems > 0) {
        lines.push_back(
            str(QCoreApplication::translate(
                    "ZoneCheck", "NOT HELD: %1 enabled zones cannot be checked as stored.")
                    .arg(zoneProblems)));
    }
    return lines;
}

// Chooses the verdict in a fixed order: an error line if there is one, then either cancelled,
// held, or the separate reasons for not holding. The advice is used only when approaches really
// failed in a complete run without an error.
std::vector<std::string> verdictLines(const controller::CheckReport& report,
                                      const std::vector<ZoneProblem>& problems,
                                      const std::string& advice) {
    // Summed over the rows, so the verdict speaks for the whole program: rows with 3 of 20 and 0
    // of 20 failed give "3 of 40 approaches".
    int failed = 0;
    int approaches = 0;
    for (const auto& row : report.rows) {
        failed += row.failed;
        approaches += row.approaches;
    }
    std::vector<std::string> lines;
    // Comes before the verdict and does not end the function, so a cancelled run that also had an
    // error shows both lines.
    if (!report.error.empty()) {
        lines.push_back(
            str(QCoreApplication::translate("ZoneCheck", "Some approaches could not be run: %1")
                    .arg(qs(report.error))));
    }
    // Tested before checkHolds, since a run that stopped early cannot show that each zone holds,
    // even if nothing had failed up to then.
    if (report.cancelled) {
        lines.push_back(str(
            QCoreApplication::translate("ZoneCheck", "Cancelled before every approach had run.")));
    } else if (checkHolds(report, problems)) {
        lines.push_back(str(QCoreApplication::translate(
            "ZoneCheck", "Every zone holds: no approach entered a zone above its limit.")));
    } else if (report.error.empty()) {
        if (failed > 0) {
            lines.push_back(str(
                QCoreApplication::translate(
                    "ZoneCheck", "NOT HELD: %1 of %2 approaches entered a zone above its limit.")
                    .arg(failed)
                    .arg(approaches)));
            if (!advice.empty()) {
                lines.push_back(advice);
            }
        }
        // These lines do not exclude one another: failed approaches, stored problems and unjudged
        // zones can each add their own, so the reader sees each reason.
        for (const std::string& line : problemVerdictLines(problems)) {
            lines.push_back(line);
        }
        if (const int unjudged = notJudgedCount(report, problems); unjudged > 0) {
            lines.push_back(
                str(QCoreApplication::translate(
                        "ZoneCheck", "NOT HELD: %1 zones of the program could not be judged.")
                        .arg(unjudged)));
        }
    }
    return lines;
}

namespace {

// Each cause's sentence, counting sampled approaches or a program's entries.
struct CauseTexts {
    const char* approaches;
    const char* entries;
};

// In these texts %1 is the zone label, %2 the count and %3, where present, the other zones.
// QString::arg replaces each occurrence of the lowest marker left, so %1 may appear twice but the
// arguments must be given in this order. QT_TRANSLATE_NOOP only marks the literals for extraction;
// causeText translates them later.
const CauseTexts kPrecedenceTexts = {
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: %2 approaches entered above the limit while the looser limit of %3 "
                      "was in force, a zone with a lower number that applies first. Choose \"the "
                      "lowest limit applies\" under \"Where zones overlap:\" on the node's page, "
                      "or renumber the zones so that %1 comes before %3."),
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: entries above the limit: %2, while the looser limit of %3 was in "
                      "force, a zone with a lower number that applies first. Choose \"the lowest "
                      "limit applies\" under \"Where zones overlap:\" on the node's page, or "
                      "renumber the zones so that %1 comes before %3.")};
const CauseTexts kReleaseTexts = {
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: %2 approaches entered above the limit after the robot sped up on "
                      "leaving %3. Choose \"the lowest limit applies\" under \"Where zones "
                      "overlap:\" on the node's page, which keeps the speed down between such "
                      "zones, or move the zones further apart."),
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: entries above the limit: %2, after the robot sped up on leaving %3. "
                      "Choose \"the lowest limit applies\" under \"Where zones overlap:\" on the "
                      "node's page, which keeps the speed down between such zones, or move the "
                      "zones further apart.")};
// Has no %3, because no other zone is to blame. A third argument in failureCauses would find no
// marker and make Qt print a warning.
const CauseTexts kHeadingTexts = {
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: %2 approaches entered above the limit because the TCP was not heading "
                      "for the zone from beyond its slow-down distance (it turned towards it, or "
                      "away and back, started near it or was still speeding up close to it), and "
                      "\"the lower-numbered zone applies\" slows down only for a zone the TCP "
                      "heads for. Choose \"the lowest limit applies\" under \"Where zones "
                      "overlap:\" on the node's page: it slows down by distance, whatever the "
                      "heading."),
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: entries above the limit: %2, because the TCP was not heading for the "
                      "zone from beyond its slow-down distance (it turned towards it, or away and "
                      "back, started near it or was still speeding up close to it), and \"the "
                      "lower-numbered zone applies\" slows down only for a zone the TCP heads "
                      "for. Choose \"the lowest limit applies\" under \"Where zones overlap:\" on "
                      "the node's page: it slows down by distance, whatever the heading.")};
// The 0.08 s is part of the literal, not filled in from a figure. If the look-ahead time changes,
// both sentences and their translations have to be edited by hand, as the source text is also the
// lookup key.
const CauseTexts kThinTexts = {
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: %2 approaches entered above the limit after the monitor's look-ahead "
                      "passed beyond the zone, which is shorter along their path than 0.08 s of "
                      "travel (a thin zone, or an edge or a corner clipped), and gave its "
                      "slow-down back before the face. Choose \"the lowest limit applies\" under "
                      "\"Where zones overlap:\" on the node's page, which judges the zone by its "
                      "distance."),
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: entries above the limit: %2, after the monitor's look-ahead passed "
                      "beyond the zone, which is shorter along the path than 0.08 s of travel (a "
                      "thin zone, or an edge or a corner clipped), and gave its slow-down back "
                      "before the face. Choose \"the lowest limit applies\" under \"Where zones "
                      "overlap:\" on the node's page, which judges the zone by its distance.")};
// Names no rule to switch to, because this text is also used when the lowest-limit rule is already
// in force.
const CauseTexts kBrakingTexts = {
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: %2 approaches entered above the limit with only its own slow-down "
                      "acting: the braking figures do not match the robot."),
    QT_TRANSLATE_NOOP("ZoneCheck",
                      "%1: entries above the limit: %2, with only its own slow-down acting: the "
                      "braking figures do not match the robot.")};

// Translates at the time of the call, so the translator installed at that moment decides the
// language. The context has to stay "ZoneCheck", the one the literals were marked with, or the
// lookup falls back to the English source.
QString causeText(const CauseTexts& texts, CountedAs counted) {
    return QCoreApplication::translate(
        "ZoneCheck", counted == CountedAs::Entries ? texts.entries : texts.approaches);
}

}  // namespace

// Builds one entry per kind of cause with a count above zero, in a fixed order that the table and
// the conclusion both keep. A zone without failures gives an empty list. Each entry holds a short
// kind for the table, the count, the other zones involved and the full sentence.
std::vector<ZoneFailureCause> failureCauses(int number, const controller::FailureCauses& found,
                                            controller::ZoneRule rule,
                                            const std::function<std::string(int)>& nameOf,
                                            CountedAs counted) {
    std::vector<ZoneFailureCause> causes;
    const std::string zone = str(QCoreApplication::translate("ZoneCheck", "%1 (zone %2)")
                                     .arg(qs(nameOf(number)))
                                     .arg(number));
    // The number rule's failures are all mended by the rule that judges every zone by its
    // distance; under that rule only the braking figures (or the margin) are left to advise.
    const bool numberRule = rule == controller::ZoneRule::ZoneNumber;
    // Needs both a count and the number rule, as the advice is to leave that rule. For example, 4
    // failures of zone 3 blamed on zone 1 give one entry with count 4, zones {1} and a sentence
    // naming both zones.
    if (found.precedence > 0 && numberRule) {
        causes.push_back({"precedence", found.precedence, found.precedenceZones,
                          str(causeText(kPrecedenceTexts, counted)
                                  .arg(qs(zone))
                                  .arg(found.precedence)
                                  .arg(qs(zoneList(found.precedenceZones, nameOf))))});
    }
    if (found.release > 0 && numberRule) {
        causes.push_back({"release", found.release, found.releaseZones,
                          str(causeText(kReleaseTexts, counted)
                                  .arg(qs(zone))
                                  .arg(found.release)
                                  .arg(qs(zoneList(found.releaseZones, nameOf))))});
    }
    // The empty braces are the list of other zones, which this cause does not have. The same holds
    // for the thin-zone and braking entries.
    if (found.heading > 0 && numberRule) {
        causes.push_back({"heading",
                          found.heading,
                          {},
                          str(causeText(kHeadingTexts, counted).arg(qs(zone)).arg(found.heading))});
    }
    if (found.thin > 0 && numberRule) {
        causes.push_back({"thin zone",
                          found.thin,
                          {},
                          str(causeText(kThinTexts, counted).arg(qs(zone)).arg(found.thin))});
    }
    // Under the lowest-limit rule every failure is the robot braking later or softer than the
    // plan (FailureCauses), whatever the path found it.
    const int braking = numberRule ? found.braking : found.total();
    // Under the number rule this counts only the braking failures, as the blocks above took the
    // rest. Under the other rule those blocks were skipped, so the total is used here and no
    // failure drops out of the conclusion.
    if (braking > 0) {
        causes.push_back({"braking",
                          braking,
                          {},
                          str(causeText(kBrakingTexts, counted).arg(qs(zone)).arg(braking))});
    }
    return causes;
}

std::vector<ZoneFailureCause> zoneFailureCauses(const controller::ZoneCheckRow& row,
                                                controller::ZoneRule rule,
                                                const std::function<std::string(int)>& nameOf) {
    return failureCauses(row.zone, row.causes, rule, nameOf);
}

// The list test comes first, as such a problem concerns no single zone. A positive number then
// means a zone that can be named with its number; otherwise only the name is given, for an enabled
// zone that was left out of the program.
std::string problemSentence(const ZoneProblem& problem) {
    return str(problem.zoneList()
                   ? QCoreApplication::translate(
                         "ZoneCheck",
                         "The stored zone list cannot be read: %1. The node loads no zone from "
                         "it, so no zone is monitored.")
                         .arg(qs(problem.reason))
               : problem.number > 0
                   ? QCoreApplication::translate(
                         "ZoneCheck", "%1 (zone %2) lies outside what the node's page takes: %3.")
                         .arg(qs(problem.name))
                         .arg(problem.number)
                         .arg(qs(problem.reason))
                   : QCoreApplication::translate("ZoneCheck",
                                                 "%1 is enabled but left out of the program: %2.")
                         .arg(qs(problem.name), qs(problem.reason)));
}

namespace {

// Joins up to four paragraphs: overlaps, stored problems with unjudged zones, causes, and the
// verdict last. The advice arrives as finished text, which lets both checkConclusion overloads
// share this code.
std::string conclusionWith(const controller::CheckReport& report,
                           const std::vector<std::string>& names,
                           const std::vector<ZoneProblem>& problems, const std::string& advice) {
    // Finds the row with this zone number and takes the name at the same index. A number without a
    // row, or a names list that is too short, falls back to "zone N" instead of reading past the
    // end. It captures by reference, so it must not outlive this call.
    const std::function<std::string(int)> nameOf = [&](int number) {
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            if (report.rows[i].zone == number && i < names.size()) {
                return names[i];
            }
        }
        return "zone " + std::to_string(number);
    };
    // Paragraphs, each ending in a line feed, with a blank line between them.
    std::vector<std::string> paragraphs;
    std::string overlaps;
    for (const auto& overlap : report.overlaps) {
        // The four chained arguments fill %1 to %4 in turn, the looser zone first. Swapping the
        // pairs would tell the user that the wrong limit applies.
        overlaps +=
            str(QCoreApplication::translate(
                    "ZoneCheck",
                    "Overlap: %1 (zone %2) overlaps %3 (zone %4) and comes first, so its looser "
                    "limit applies where they overlap.")
                    .arg(qs(nameOf(overlap.looser)))
                    .arg(overlap.looser)
                    .arg(qs(nameOf(overlap.tighter)))
                    .arg(overlap.tighter)) +
            "\n";
    }
    if (!overlaps.empty()) {
        paragraphs.push_back(overlaps);
    }
    std::string stored;
    for (const ZoneProblem& problem : problems) {
        stored += problemSentence(problem) + "\n";
    }
    // Unjudged rows join the stored problems in one paragraph. A zone that already has a problem
    // sentence gives an empty reason here, so it is not listed twice.
    for (const auto& row : report.rows) {
        const std::string reason = notJudgedReason(report, row, problems);
        if (!reason.empty()) {
            stored += str(QCoreApplication::translate("ZoneCheck",
                                                      "%1 (zone %2) could not be judged: %3.")
                              .arg(qs(nameOf(row.zone)))
                              .arg(row.zone)
                              .arg(qs(reason))) +
                      "\n";
        }
    }
    if (!stored.empty()) {
        paragraphs.push_back(stored);
    }
    // Each failing zone with the causes of its failures and what to do about them.
    std::string causes;
    for (const auto& row : report.rows) {
        for (const ZoneFailureCause& cause : zoneFailureCauses(row, report.rule, nameOf)) {
            causes += cause.text + "\n";
        }
    }
    if (!causes.empty()) {
        paragraphs.push_back(causes);
    }
    std::string verdict;
    for (const std::string& line : verdictLines(report, problems, advice)) {
        verdict += line + "\n";
    }
    paragraphs.push_back(verdict);
    std::string text;
    for (const std::string& paragraph : paragraphs) {
        // Each paragraph already ends in a line feed, so one more in front of the next makes the
        // blank line: "A\n" and "B\n" become "A\n\nB\n". The first gets none, so the text does not
        // start with an empty line.
        text += (text.empty() ? "" : "\n") + paragraph;
    }
    return text;
}

}  // namespace

std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names,
                            const std::vector<ZoneProblem>& problems) {
    return conclusionWith(report, names, problems, mendingAdvice(report, figures));
}

// Differs from the overload above only in passing units on to mendingAdvice; the rest of the
// conclusion is the same for both.
std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names,
                            const std::vector<ZoneProblem>& problems, const AdviceUnits& units) {
    return conclusionWith(report, names, problems, mendingAdvice(report, figures, units));
}

// The table's headings and marks are fixed English that does not go through translate, unlike the
// conclusion below it, so one report can mix two languages.
std::string describeCheck(const controller::CheckReport& report, const CheckFigures& figures,
                          const std::vector<std::string>& names,
                          const std::vector<ZoneProblem>& problems) {
    std::ostringstream out = classicStream();
    const controller::CheckOptions& o = figures.options;
    out << "Robot: braking " << figure(o.deceleration) << " m/s^2 after " << figure(o.latency)
        << " s, up to " << figure(o.maxSpeed) << " m/s; " << o.approaches
        << " approaches per zone, seed " << o.seed << "\n";
    out << "Monitor plans with: braking " << figure(figures.monitor.deceleration.value_or(2.0))
        << " m/s^2, reaction " << figure(figures.monitor.reaction.value_or(0.01)) << " s, margin "
        << figure(figures.monitor.margin.value_or(0.01)) << " m\n\n";
    // Both must be empty to stop here. With problems but no rows, the table is left out and the
    // conclusion still explains them.
    if (report.rows.empty() && problems.empty()) {
        out << kNothingToCheck << "\n";
        return out.str();
    }
    if (!report.rows.empty()) {
        // Starts at 4, the length of the heading "zone", so the column is not narrower than its
        // title when the names are short.
        std::size_t nameWidth = 4;
        for (const auto& name : names) {
            nameWidth = std::max(nameWidth, name.size());
        }
        // The widths used for the row cells below are the lengths of these headings: 6 for
        // "number", 9 for "limit m/s", 10, 11, 13, 9 and 15 for the others. Renaming a heading
        // means changing its width there too.
        out << padded("zone", nameWidth, false) << "  number  limit m/s  approaches  above limit"
            << "  worst x limit  stoppable  stoppable above\n";
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            const auto& row = report.rows[i];
            const std::string name =
                i < names.size() ? names[i] : "zone " + std::to_string(row.zone);
            // Such a row is marked as failing even if no approach failed, because the stored
            // values are not what the page accepts.
            const bool unfit =
                std::any_of(problems.begin(), problems.end(),
                            [&](const ZoneProblem& p) { return p.number == row.zone; });
            std::string marks;
            // Cannot hide a stored problem, since notJudgedReason gives an empty text for those
            // rows and they go on to the next branch.
            if (!notJudgedReason(report, row, problems).empty()) {
                marks = "  NOT JUDGED";
            } else if (row.failed > 0 || unfit) {
                marks = "  FAILS";
                std::string named;
                // Only the kinds are used here, so the name lookup may return empty strings; the
                // sentences built with them are thrown away.
                for (const ZoneFailureCause& cause :
                     zoneFailureCauses(row, report.rule, [](int) { return std::string(); })) {
                    named += (named.empty() ? "" : ", ") + cause.kind;
                }
                if (unfit) {
                    // Added last, giving for example "FAILS (release, stored values)". The
                    // std::string is needed because two plain character pointers cannot be joined
                    // with +.
                    named += (named.empty() ? "" : ", ") + std::string("stored values");
                }
                marks += " (" + named + ")";
            }
            out << padded(name, nameWidth, false) << "  "
                << padded(std::to_string(row.zone), 6, true) << "  "
                << padded(number(row.limit, 3), 9, true) << "  "
                << padded(std::to_string(row.approaches), 10, true) << "  "
                << padded(std::to_string(row.aboveLimit), 11, true) << "  "
                << padded(number(row.worstRatio, 2), 13, true) << "  "
                << padded(std::to_string(row.stoppable), 9, true) << "  "
                << padded(std::to_string(row.failed), 15, true) << marks << "\n";
        }
        out << "\n";
    }
    out << checkConclusion(report, figures, names, problems);
    return out.str();
}

}  // namespace host
}  // namespace quarvel
