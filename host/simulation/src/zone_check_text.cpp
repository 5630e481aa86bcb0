#include "quarvel/host/simulation/zone_check_text.h"

#include <quarvel/json_input.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>

namespace quarvel {
namespace host {

namespace {

std::string str(const QString& text) { return text.toStdString(); }
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The script writes values with six decimals.
bool sameWritten(double a, double b) { return std::abs(a - b) <= 5e-7 + 1e-9 * std::abs(b); }

const char* const kFaces[] = {"x_plus", "x_minus", "y_plus", "y_minus", "z_plus", "z_minus"};

// A member that holds a number (nlohmann keeps integers and floats apart).
std::optional<double> numberAt(const nlohmann::json& cube, const char* key) {
    const auto it = cube.find(key);
    if (it == cube.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->get<double>();
}

bool matches(const nlohmann::json& cube, const controller::Zone& zone) {
    try {
        const auto pose = cube.at("pose").get<std::vector<double>>();
        if (pose.size() < 6) {
            return false;
        }
        for (std::size_t i = 0; i < 6; ++i) {
            if (!sameWritten(pose[i], zone.center[i])) {
                return false;
            }
        }
        const double size[3] = {
            std::abs(cube.at("x_plus").get<double>() - cube.at("x_minus").get<double>()),
            std::abs(cube.at("y_plus").get<double>() - cube.at("y_minus").get<double>()),
            std::abs(cube.at("z_plus").get<double>() - cube.at("z_minus").get<double>())};
        for (std::size_t i = 0; i < 3; ++i) {
            if (!sameWritten(size[i], zone.size[i])) {
                return false;
            }
        }
        return sameWritten(cube.at("speed").get<double>(), zone.speed);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// The stored zone list of the "Reduce" node, and why it cannot be read (empty when it can).
// No node or no "cubes" text, or an empty text (the node's default), is an empty list.
struct StoredList {
    nlohmann::json cubes = nlohmann::json::array();
    std::string problem;
};

StoredList storedList(const InstallationDocument& document) {
    StoredList list;
    const auto node = document.nodes.find("Reduce");
    if (node == document.nodes.end() || !node->is_object()) {
        return list;
    }
    const auto text = node->find("cubes");
    if (text == node->end() || !text->is_string()) {
        return list;
    }
    const std::string& stored = text->get_ref<const std::string&>();
    if (stored.find_first_not_of(" \t\r\n") == std::string::npos) {
        return list;
    }
    try {
        const nlohmann::json cubes = parseJsonInput(stored);
        if (cubes.is_array()) {
            list.cubes = cubes;
        } else {
            list.problem = str(QCoreApplication::translate(
                                   "ZoneCheck", "its \"cubes\" text holds %1, not a list of zones")
                                   .arg(qs(describeJson(cubes))));
        }
    } catch (const JsonInputError& e) {
        if (e.kind == JsonInputError::Kind::NumberOutOfRange) {
            // The node reads such a list, taking the number as it can; the zone is matched and
            // named by what the program holds.
            list.cubes = nlohmann::json::parse(stored, nullptr, false);
            if (!list.cubes.is_array()) {
                list.cubes = nlohmann::json::array();
            }
            return list;
        }
        list.problem =
            str(QCoreApplication::translate("ZoneCheck", "its \"cubes\" text is not valid JSON: %1")
                    .arg(qs(e.what())));
    }
    return list;
}

nlohmann::json storedCubes(const InstallationDocument& document) {
    return storedList(document).cubes;
}

bool enabledZone(const nlohmann::json& cube) {
    if (!cube.is_object()) {
        return false;
    }
    const auto disable = cube.find("disable");
    return !(disable != cube.end() && disable->is_boolean() && disable->get<bool>());
}

// For each zone of the program, the index of its stored zone, or -1, and whether its stored
// values are the ones the program has. The monitor numbers the usable zones in list order, so
// each is matched to the next stored zone with the same centre, size and speed (as the script
// writes them); a zone of the program left unmatched then takes the enabled stored zone that
// lies, unmatched, between its neighbours' (the node read that one with a member it could not
// take as stored, e.g. a speed of "fast").
struct StoredMatch {
    std::vector<long> index;
    std::vector<bool> asStored;
};

StoredMatch matchStored(const nlohmann::json& cubes, const std::vector<controller::Zone>& zones) {
    StoredMatch match;
    std::size_t next = 0;
    for (const controller::Zone& zone : zones) {
        long found = -1;
        for (std::size_t i = next; i < cubes.size(); ++i) {
            if (cubes[i].is_object() && matches(cubes[i], zone)) {
                found = static_cast<long>(i);
                next = i + 1;
                break;
            }
        }
        match.index.push_back(found);
        match.asStored.push_back(found >= 0);
    }
    long previous = -1;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        if (match.index[z] >= 0) {
            previous = match.index[z];
            continue;
        }
        long bound = static_cast<long>(cubes.size());
        for (std::size_t later = z + 1; later < zones.size(); ++later) {
            if (match.index[later] >= 0) {
                bound = match.index[later];
                break;
            }
        }
        for (long i = previous + 1; i < bound; ++i) {
            if (enabledZone(cubes[static_cast<std::size_t>(i)])) {
                match.index[z] = i;
                previous = i;
                break;
            }
        }
    }
    return match;
}

std::string storedName(const nlohmann::json& cube, std::size_t index) {
    const auto stored = cube.find("name");
    if (stored != cube.end() && stored->is_string()) {
        return stored->get<std::string>();
    }
    return "#" + std::to_string(index + 1);
}

// A stream that writes numbers with a decimal point and no grouping, whatever the locale.
std::ostringstream classicStream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

std::string number(double value, int decimals) {
    std::ostringstream out = classicStream();
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// Shortest of up to six significant digits, as an operator would type it.
std::string figure(double value) {
    std::ostringstream out = classicStream();
    out << std::setprecision(6) << value;
    return out.str();
}

std::string padded(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) {
        return text;
    }
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

// Why an enabled stored zone is not in the program, as the node decides what it writes.
QString leftOutReason(const InstallationDocument& document, const nlohmann::json& cube) {
    const auto frame = cube.find("feature_name");
    const std::string frameName =
        frame != cube.end() && frame->is_string() ? frame->get<std::string>() : std::string();
    const bool known =
        frameName == "Base" || frameName == "Tool" ||
        std::any_of(document.features.begin(), document.features.end(),
                    [&](const FeatureSpec& feature) { return feature.name == frameName; });
    if (!known) {
        return QCoreApplication::translate("ZoneCheck", "no frame named \"%1\"").arg(qs(frameName));
    }
    bool finite = true;
    const auto pose = cube.find("pose");
    if (pose == cube.end() || !pose->is_array() || pose->size() < 6) {
        finite = false;
    } else {
        for (const auto& value : *pose) {
            finite = finite && value.is_number() && std::isfinite(value.get<double>());
        }
    }
    std::optional<double> faces[6];
    for (std::size_t i = 0; i < 6; ++i) {
        faces[i] = numberAt(cube, kFaces[i]);
        finite = finite && faces[i] && std::isfinite(*faces[i]);
    }
    const auto speed = numberAt(cube, "speed");
    finite = finite && speed && std::isfinite(*speed);
    if (!finite) {
        return QCoreApplication::translate("ZoneCheck", "values that are not finite numbers");
    }
    for (std::size_t i = 0; i < 6; i += 2) {
        if (!(std::abs(*faces[i] - *faces[i + 1]) > 0.0) ||
            !std::isfinite(*faces[i] - *faces[i + 1])) {
            return QCoreApplication::translate("ZoneCheck", "a face of zero size");
        }
    }
    return QCoreApplication::translate("ZoneCheck", "the program does not hold it");
}

// Why stored values lie outside what the page's keypads take; empty when they do not.
QString outOfRangeReason(const nlohmann::json& cube) {
    QStringList reasons;
    const auto speed = numberAt(cube, "speed");
    if (!speed || !std::isfinite(*speed) || *speed < kPageLowestSpeed ||
        *speed > kPageHighestSpeed) {
        reasons << QCoreApplication::translate("ZoneCheck",
                                               "its speed %1 m/s is outside %2 to %3 m/s")
                       .arg(speed ? qs(figure(*speed))
                                  : QCoreApplication::translate("ZoneCheck", "(not a number)"),
                            qs(figure(kPageLowestSpeed)), qs(figure(kPageHighestSpeed)));
    }
    for (const char* face : kFaces) {
        const auto value = numberAt(cube, face);
        if (!value || !std::isfinite(*value) || std::abs(*value) > kPageFaceLimit) {
            reasons << QCoreApplication::translate(
                           "ZoneCheck", "its face %1 at %2 m is beyond %3 m of its frame")
                           .arg(QString::fromLatin1(face),
                                value ? qs(figure(*value))
                                      : QCoreApplication::translate("ZoneCheck", "(not a number)"),
                                qs(figure(kPageFaceLimit)));
        }
    }
    return reasons.join(QStringLiteral("; "));
}

// "name (zone 3)" for each number, joined.
std::string zoneList(const std::vector<int>& numbers,
                     const std::function<std::string(int)>& nameOf) {
    QStringList parts;
    for (int number : numbers) {
        parts << QCoreApplication::translate("ZoneCheck", "%1 (zone %2)")
                     .arg(qs(nameOf(number)))
                     .arg(number);
    }
    return str(parts.join(QStringLiteral(", ")));
}

}  // namespace

std::vector<std::string> zoneNames(const InstallationDocument& document,
                                   const std::vector<controller::Zone>& zones) {
    const nlohmann::json cubes = storedCubes(document);
    const std::vector<long> matched = matchStored(cubes, zones).index;
    std::vector<std::string> names;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        std::string name = "zone " + std::to_string(zones[z].number);
        if (matched[z] >= 0) {
            const auto& cube = cubes[static_cast<std::size_t>(matched[z])];
            const auto stored = cube.find("name");
            if (stored != cube.end() && stored->is_string()) {
                name = stored->get<std::string>();
            }
        }
        names.push_back(name);
    }
    return names;
}

std::vector<ZoneProblem> zoneProblems(const InstallationDocument& document,
                                      const std::vector<controller::Zone>& zones) {
    const StoredList list = storedList(document);
    const nlohmann::json& cubes = list.cubes;
    const StoredMatch match = matchStored(cubes, zones);
    const std::vector<long>& matched = match.index;
    std::vector<ZoneProblem> problems;
    if (!list.problem.empty()) {
        problems.push_back({std::string(), 0, list.problem});
    }
    for (std::size_t i = 0; i < cubes.size(); ++i) {
        const nlohmann::json& cube = cubes[i];
        if (!cube.is_object()) {
            continue;
        }
        const auto disable = cube.find("disable");
        if (disable != cube.end() && disable->is_boolean() && disable->get<bool>()) {
            continue;
        }
        const auto in = std::find(matched.begin(), matched.end(), static_cast<long>(i));
        ZoneProblem problem;
        problem.name = storedName(cube, i);
        if (in == matched.end()) {
            problem.reason = str(leftOutReason(document, cube));
        } else {
            const auto z = static_cast<std::size_t>(in - matched.begin());
            problem.number = zones[z].number;
            problem.reason = str(outOfRangeReason(cube));
            if (!match.asStored[z]) {
                const QString unread =
                    QCoreApplication::translate(
                        "ZoneCheck",
                        "its stored values could not all be read as they are; the program "
                        "watches it with a limit of %1 m/s")
                        .arg(qs(figure(zones[z].limit)));
                problem.reason =
                    problem.reason.empty() ? str(unread) : str(unread) + "; " + problem.reason;
            }
            if (problem.reason.empty()) {
                continue;
            }
        }
        problems.push_back(problem);
    }
    return problems;
}

std::vector<int> zonesToSkip(const std::vector<ZoneProblem>& problems) {
    std::vector<int> numbers;
    for (const ZoneProblem& problem : problems) {
        if (problem.number > 0) {
            numbers.push_back(problem.number);
        }
    }
    return numbers;
}

std::string notJudgedReason(const controller::CheckReport& report,
                            const controller::ZoneCheckRow& row,
                            const std::vector<ZoneProblem>& problems) {
    if (std::any_of(problems.begin(), problems.end(),
                    [&](const ZoneProblem& problem) { return problem.number == row.zone; })) {
        return {};
    }
    if (row.approaches == 0) {
        return str(report.error.empty()
                       ? QCoreApplication::translate("ZoneCheck", "none of its approaches ran")
                       : QCoreApplication::translate(
                             "ZoneCheck",
                             "none of its approaches ran, as the program could not "
                             "be run"));
    }
    if (row.entered == 0) {
        return str(
            QCoreApplication::translate("ZoneCheck", "none of its %1 approaches reached its inside")
                .arg(row.approaches));
    }
    return {};
}

bool checkHolds(const controller::CheckReport& report, const std::vector<ZoneProblem>& problems) {
    return report.holds() && problems.empty() &&
           std::none_of(report.rows.begin(), report.rows.end(), [&](const auto& row) {
               return !notJudgedReason(report, row, problems).empty();
           });
}

namespace {

int notJudgedCount(const controller::CheckReport& report,
                   const std::vector<ZoneProblem>& problems) {
    return static_cast<int>(std::count_if(
        report.rows.begin(), report.rows.end(),
        [&](const auto& row) { return !notJudgedReason(report, row, problems).empty(); }));
}

}  // namespace

namespace {

// The advice of mendingAdvice, worded in SI as the command line prints it (units null), or
// with every figure in `units`.
std::string mendingAdviceIn(const controller::CheckReport& report, const CheckFigures& figures,
                            const AdviceUnits* units) {
    // A figure with its unit as the page shows it.
    const auto shown = [](double value, const ShownUnit& unit) {
        return qs(figure(value * unit.perSi)) + " " + qs(unit.name);
    };
    if (report.cancelled || !report.error.empty()) {
        return {};
    }
    double excess = 0.0;
    bool braking = false;
    for (const auto& row : report.rows) {
        braking = braking || row.causes.braking > 0;
        excess = std::max(excess, row.worstFailedExcess);
    }
    if (!braking) {
        return {};
    }
    const controller::CheckOptions& robot = figures.options;
    const double planned = figures.monitor.deceleration.value_or(2.0);
    const double reaction = figures.monitor.reaction.value_or(0.01);
    const double margin = figures.monitor.margin.value_or(0.01);
    // Whole millimetres above `metres`.
    const auto wholeMillimetres = [](double metres) {
        return std::ceil(metres * 1000.0 + 1.0) / 1000.0;
    };
    const bool outside =
        robot.deceleration < kPageLowestDeceleration || robot.latency > kPageHighestReaction;
    if (outside) {
        // The page's closest figures plan the slow-down from speed v at v²/(2a) + v·t + m,
        // where the robot needs v²/(2A) + v·T to stop: the margin must make up the largest
        // difference up to the highest speed, and where even the page's largest margin does
        // not, the highest speed must come down to where it does.
        const double a =
            std::clamp(robot.deceleration, kPageLowestDeceleration, kPageHighestDeceleration);
        const double t = std::clamp(robot.latency, 0.0, kPageHighestReaction);
        const auto missing = [&](double v) {
            return v * v / (2.0 * robot.deceleration) + v * robot.latency - v * v / (2.0 * a) -
                   v * t;
        };
        constexpr int kSteps = 1000;
        double needed = 0.0;
        for (int i = 1; i <= kSteps; ++i) {
            needed = std::max(needed, missing(robot.maxSpeed * i / kSteps));
        }
        const QString head =
            units
                ? QCoreApplication::translate(
                      "ZoneCheck",
                      "The robot brakes at %1 after %2, beyond what the node's page takes "
                      "(braking deceleration %3 to %4, reaction time up to %5).")
                      .arg(shown(robot.deceleration, units->deceleration),
                           shown(robot.latency, units->time),
                           shown(kPageLowestDeceleration, units->deceleration),
                           shown(kPageHighestDeceleration, units->deceleration),
                           shown(kPageHighestReaction, units->time))
                : QCoreApplication::translate(
                      "ZoneCheck",
                      "The robot brakes at %1 m/s^2 after %2 s, beyond what the node's page "
                      "takes (braking deceleration %3 to %4 m/s^2, reaction time up to %5 s).")
                      .arg(qs(figure(robot.deceleration)), qs(figure(robot.latency)),
                           qs(figure(kPageLowestDeceleration)),
                           qs(figure(kPageHighestDeceleration)), qs(figure(kPageHighestReaction)));
        const double wanted = wholeMillimetres(needed);
        if (wanted <= kPageHighestMargin) {
            if (units) {
                return str(head + " " +
                           QCoreApplication::translate(
                               "ZoneCheck",
                               "Enter %1 and %2 with a distance margin of %3 instead: the "
                               "monitor then slows down early enough up to %4.")
                               .arg(shown(a, units->deceleration), shown(t, units->time),
                                    shown(wanted, units->length),
                                    shown(robot.maxSpeed, units->speed)));
            }
            return str(head + " " +
                       QCoreApplication::translate(
                           "ZoneCheck",
                           "Enter %1 m/s^2 and %2 s with a distance margin of %3 m instead: the "
                           "monitor then slows down early enough up to %4 m/s.")
                           .arg(qs(figure(a)), qs(figure(t)), qs(figure(wanted)),
                                qs(figure(robot.maxSpeed))));
        }
        // The highest speed at which the largest margin still covers the difference.
        double fastest = 0.0;
        for (int i = 1; i <= kSteps; ++i) {
            const double v = robot.maxSpeed * i / kSteps;
            if (missing(v) > kPageHighestMargin) {
                break;
            }
            fastest = v;
        }
        fastest = std::floor(fastest * 1000.0) / 1000.0;
        if (units) {
            return str(head + " " +
                       QCoreApplication::translate(
                           "ZoneCheck",
                           "No margin the page takes covers it at %1: enter %2, %3 and a "
                           "distance margin of %4, and keep the TCP at or below %5.")
                           .arg(shown(robot.maxSpeed, units->speed), shown(a, units->deceleration),
                                shown(t, units->time), shown(kPageHighestMargin, units->length),
                                shown(fastest, units->speed)));
        }
        return str(head + " " +
                   QCoreApplication::translate(
                       "ZoneCheck",
                       "No margin the page takes covers it at %1 m/s: enter %2 m/s^2, %3 s and a "
                       "distance margin of %4 m, and keep the TCP at or below %5 m/s.")
                       .arg(qs(figure(robot.maxSpeed)), qs(figure(a)), qs(figure(t)),
                            qs(figure(kPageHighestMargin)), qs(figure(fastest))));
    }
    if (planned > robot.deceleration || reaction < robot.latency) {
        if (units) {
            return str(
                QCoreApplication::translate(
                    "ZoneCheck",
                    "Enter the robot's figures on the node's page: braking deceleration %1 and "
                    "reaction time %2 (the installation has %3 and %4).")
                    .arg(shown(std::min(robot.deceleration, kPageHighestDeceleration),
                               units->deceleration),
                         shown(robot.latency, units->time), shown(planned, units->deceleration),
                         shown(reaction, units->time)));
        }
        return str(QCoreApplication::translate(
                       "ZoneCheck",
                       "Enter the robot's figures on the node's page: braking deceleration %1 "
                       "m/s^2 and reaction time %2 s (the installation has %3 m/s^2 and %4 s).")
                       .arg(qs(figure(std::min(robot.deceleration, kPageHighestDeceleration))),
                            qs(figure(robot.latency)), qs(figure(planned)), qs(figure(reaction))));
    }
    const double wanted = wholeMillimetres(margin + excess);
    if (wanted > kPageHighestMargin) {
        if (units) {
            return str(QCoreApplication::translate(
                           "ZoneCheck",
                           "The installation already plans with the robot's braking; raise its "
                           "distance margin from %1 to the page's largest, %2, and lower the "
                           "robot's highest speed: %3 would be needed.")
                           .arg(shown(margin, units->length),
                                shown(kPageHighestMargin, units->length),
                                shown(wanted, units->length)));
        }
        return str(
            QCoreApplication::translate(
                "ZoneCheck",
                "The installation already plans with the robot's braking; raise its "
                "distance margin from %1 m to the page's largest, %2 m, and lower the "
                "robot's highest speed: %3 m would be needed.")
                .arg(qs(figure(margin)), qs(figure(kPageHighestMargin)), qs(figure(wanted))));
    }
    if (units) {
        return str(QCoreApplication::translate(
                       "ZoneCheck",
                       "The installation already plans with the robot's braking; raise its "
                       "distance margin from %1 to %2.")
                       .arg(shown(margin, units->length), shown(wanted, units->length)));
    }
    return str(QCoreApplication::translate(
                   "ZoneCheck",
                   "The installation already plans with the robot's braking; raise its distance "
                   "margin from %1 m to %2 m.")
                   .arg(qs(figure(margin)), qs(figure(wanted))));
}

}  // namespace

std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures) {
    return mendingAdviceIn(report, figures, nullptr);
}

std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures,
                          const AdviceUnits& units) {
    return mendingAdviceIn(report, figures, &units);
}

std::vector<std::string> verdictLines(const controller::CheckReport& report,
                                      const std::vector<ZoneProblem>& problems,
                                      const std::string& advice) {
    int failed = 0;
    int stoppable = 0;
    for (const auto& row : report.rows) {
        failed += row.failed;
        stoppable += row.stoppable;
    }
    std::vector<std::string> lines;
    if (!report.error.empty()) {
        lines.push_back(
            str(QCoreApplication::translate("ZoneCheck", "Some approaches could not be run: %1")
                    .arg(qs(report.error))));
    }
    if (report.cancelled) {
        lines.push_back(str(
            QCoreApplication::translate("ZoneCheck", "Cancelled before every approach had run.")));
    } else if (checkHolds(report, problems)) {
        lines.push_back(str(QCoreApplication::translate(
            "ZoneCheck", "Every zone holds: no stoppable approach entered above its limit.")));
    } else if (report.error.empty()) {
        if (failed > 0) {
            lines.push_back(
                str(QCoreApplication::translate(
                        "ZoneCheck",
                        "NOT HELD: %1 of %2 stoppable approaches entered a zone above its "
                        "limit.")
                        .arg(failed)
                        .arg(stoppable)));
            if (!advice.empty()) {
                lines.push_back(advice);
            }
        }
        const auto zoneProblems = static_cast<int>(
            std::count_if(problems.begin(), problems.end(),
                          [](const ZoneProblem& problem) { return !problem.zoneList(); }));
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
        if (const int unjudged = notJudgedCount(report, problems); unjudged > 0) {
            lines.push_back(
                str(QCoreApplication::translate(
                        "ZoneCheck", "NOT HELD: %1 zones of the program could not be judged.")
                        .arg(unjudged)));
        }
    }
    return lines;
}

std::vector<ZoneFailureCause> zoneFailureCauses(const controller::ZoneCheckRow& row,
                                                const std::function<std::string(int)>& nameOf) {
    std::vector<ZoneFailureCause> causes;
    const std::string zone = str(QCoreApplication::translate("ZoneCheck", "%1 (zone %2)")
                                     .arg(qs(nameOf(row.zone)))
                                     .arg(row.zone));
    if (row.causes.precedence > 0) {
        const std::string looser = zoneList(row.causes.precedenceZones, nameOf);
        causes.push_back(
            {"precedence", row.causes.precedence, row.causes.precedenceZones,
             str(QCoreApplication::translate(
                     "ZoneCheck",
                     "%1: %2 stoppable approaches entered above the limit while the "
                     "looser limit of %3 was in force, a zone with a lower number that "
                     "applies first. Choose \"the lowest limit applies\" under \"Where "
                     "zones overlap:\" on the node's page, or renumber the zones so that "
                     "%1 comes before %3.")
                     .arg(qs(zone))
                     .arg(row.causes.precedence)
                     .arg(qs(looser)))});
    }
    if (row.causes.release > 0) {
        const std::string released = zoneList(row.causes.releaseZones, nameOf);
        causes.push_back(
            {"release", row.causes.release, row.causes.releaseZones,
             str(QCoreApplication::translate(
                     "ZoneCheck",
                     "%1: %2 stoppable approaches entered above the limit after the "
                     "robot sped up on leaving %3. Choose \"the lowest limit applies\" "
                     "under \"Where zones overlap:\" on the node's page, which keeps the "
                     "speed down between such zones, or move the zones further apart.")
                     .arg(qs(zone))
                     .arg(row.causes.release)
                     .arg(qs(released)))});
    }
    if (row.causes.braking > 0) {
        causes.push_back(
            {"braking",
             row.causes.braking,
             {},
             str(QCoreApplication::translate(
                     "ZoneCheck",
                     "%1: %2 stoppable approaches entered above the limit with only its "
                     "own slow-down acting: the braking figures do not match the robot.")
                     .arg(qs(zone))
                     .arg(row.causes.braking))});
    }
    return causes;
}

namespace {

std::string conclusionWith(const controller::CheckReport& report,
                           const std::vector<std::string>& names,
                           const std::vector<ZoneProblem>& problems, const std::string& advice) {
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
        stored +=
            str(problem.zoneList()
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
                          .arg(qs(problem.name), qs(problem.reason))) +
            "\n";
    }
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
        for (const ZoneFailureCause& cause : zoneFailureCauses(row, nameOf)) {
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

std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names,
                            const std::vector<ZoneProblem>& problems, const AdviceUnits& units) {
    return conclusionWith(report, names, problems, mendingAdvice(report, figures, units));
}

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
    if (report.rows.empty() && problems.empty()) {
        out << kNothingToCheck << "\n";
        return out.str();
    }
    if (!report.rows.empty()) {
        std::size_t nameWidth = 4;
        for (const auto& name : names) {
            nameWidth = std::max(nameWidth, name.size());
        }
        out << padded("zone", nameWidth, false) << "  number  limit m/s  approaches  above limit"
            << "  worst x limit  stoppable  stoppable above\n";
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            const auto& row = report.rows[i];
            const std::string name =
                i < names.size() ? names[i] : "zone " + std::to_string(row.zone);
            const bool unfit =
                std::any_of(problems.begin(), problems.end(),
                            [&](const ZoneProblem& p) { return p.number == row.zone; });
            std::string marks;
            if (!notJudgedReason(report, row, problems).empty()) {
                marks = "  NOT JUDGED";
            } else if (row.failed > 0 || unfit) {
                marks = "  FAILS";
                const std::pair<int, const char*> kinds[] = {{row.causes.braking, "braking"},
                                                             {row.causes.precedence, "precedence"},
                                                             {row.causes.release, "release"}};
                std::string named;
                for (const auto& kind : kinds) {
                    if (kind.first > 0) {
                        named += (named.empty() ? "" : ", ") + std::string(kind.second);
                    }
                }
                if (unfit) {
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
