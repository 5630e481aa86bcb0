#include "quarvel/host/simulation/zone_check_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace quarvel {
namespace host {

namespace {

// The script writes values with six decimals.
bool sameWritten(double a, double b) { return std::abs(a - b) <= 5e-7 + 1e-9 * std::abs(b); }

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

std::string number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Shortest of up to six significant digits, as an operator would type it.
std::string figure(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string padded(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) {
        return text;
    }
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

std::vector<std::string> zoneNames(const InstallationDocument& document,
                                   const std::vector<controller::Zone>& zones) {
    nlohmann::json cubes = nlohmann::json::array();
    const auto node = document.nodes.find("Reduce");
    if (node != document.nodes.end() && node->is_object()) {
        const auto text = node->find("cubes");
        if (text != node->end() && text->is_string()) {
            cubes = nlohmann::json::parse(text->get<std::string>(), nullptr, false);
        }
    }
    std::vector<std::string> names;
    std::size_t next = 0;
    for (const controller::Zone& zone : zones) {
        std::string name = "zone " + std::to_string(zone.number);
        if (cubes.is_array()) {
            for (std::size_t i = next; i < cubes.size(); ++i) {
                if (cubes[i].is_object() && matches(cubes[i], zone)) {
                    const auto stored = cubes[i].find("name");
                    if (stored != cubes[i].end() && stored->is_string()) {
                        name = stored->get<std::string>();
                    }
                    next = i + 1;
                    break;
                }
            }
        }
        names.push_back(name);
    }
    return names;
}

std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures) {
    if (report.holds() || report.cancelled || !report.error.empty()) {
        return {};
    }
    const controller::CheckOptions& robot = figures.options;
    const double planned = figures.monitor.deceleration.value_or(2.0);
    const double reaction = figures.monitor.reaction.value_or(0.01);
    if (planned > robot.deceleration || reaction < robot.latency) {
        return "Enter the robot's figures on the node's page: braking deceleration " +
               figure(robot.deceleration) + " m/s^2 and reaction time " + figure(robot.latency) +
               " s (the installation has " + figure(planned) + " m/s^2 and " + figure(reaction) +
               " s).";
    }
    double excess = 0.0;
    for (const auto& row : report.rows) {
        excess = std::max(excess, row.worstFailedExcess);
    }
    const double margin = figures.monitor.margin.value_or(0.01);
    // Whole millimetres above what was missing, within the setting's range.
    const double wanted = std::min(0.5, std::ceil((margin + excess) * 1000.0 + 1.0) / 1000.0);
    return "The installation already plans with the robot's braking; raise its distance margin "
           "from " +
           figure(margin) + " m to " + figure(wanted) + " m.";
}

std::string checkConclusion(const controller::CheckReport& report, const CheckFigures& figures,
                            const std::vector<std::string>& names) {
    const auto nameOf = [&](int number) {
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
        overlaps += "Overlap: " + nameOf(overlap.looser) + " (zone " +
                    std::to_string(overlap.looser) + ") overlaps " + nameOf(overlap.tighter) +
                    " (zone " + std::to_string(overlap.tighter) +
                    ") and comes first, so its looser limit applies where they overlap.\n";
    }
    if (!overlaps.empty()) {
        paragraphs.push_back(overlaps);
    }
    int shadowed = 0;
    int failed = 0;
    int stoppable = 0;
    for (const auto& row : report.rows) {
        shadowed += row.shadowed;
        failed += row.failed;
        stoppable += row.stoppable;
    }
    if (shadowed > 0) {
        paragraphs.push_back(
            std::to_string(shadowed) +
            " approaches entered above the limit after another zone had changed the speed on the "
            "way (the lower-numbered zone hit first sets the speed; after a slower zone the robot "
            "speeds up again). They depend on where the zones lie, not on the braking figures, "
            "and do not fail the check.\n");
    }
    std::string verdict;
    if (!report.error.empty()) {
        verdict += "Some approaches could not be run: " + report.error + "\n";
    }
    if (report.cancelled) {
        verdict += "Cancelled before every approach had run.\n";
    } else if (report.holds()) {
        verdict += "Every zone holds: no stoppable approach entered above its limit.\n";
    } else if (report.error.empty()) {
        verdict += "NOT HELD: " + std::to_string(failed) + " of " + std::to_string(stoppable) +
                   " stoppable approaches entered a zone above its limit.\n" +
                   mendingAdvice(report, figures) + "\n";
    }
    paragraphs.push_back(verdict);
    std::string text;
    for (const std::string& paragraph : paragraphs) {
        text += (text.empty() ? "" : "\n") + paragraph;
    }
    return text;
}

std::string describeCheck(const controller::CheckReport& report, const CheckFigures& figures,
                          const std::vector<std::string>& names) {
    std::ostringstream out;
    const controller::CheckOptions& o = figures.options;
    out << "Robot: braking " << figure(o.deceleration) << " m/s^2 after " << figure(o.latency)
        << " s, up to " << figure(o.maxSpeed) << " m/s; " << o.approaches
        << " approaches per zone, seed " << o.seed << "\n";
    out << "Monitor plans with: braking " << figure(figures.monitor.deceleration.value_or(2.0))
        << " m/s^2, reaction " << figure(figures.monitor.reaction.value_or(0.01)) << " s, margin "
        << figure(figures.monitor.margin.value_or(0.01)) << " m\n\n";
    if (report.rows.empty()) {
        out << "No zone is written into the program: there is nothing to check.\n";
        return out.str();
    }
    std::size_t nameWidth = 4;
    for (const auto& name : names) {
        nameWidth = std::max(nameWidth, name.size());
    }
    out << padded("zone", nameWidth, false) << "  number  limit m/s  approaches  above limit"
        << "  worst x limit  stoppable  stoppable above\n";
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const auto& row = report.rows[i];
        const std::string name = i < names.size() ? names[i] : "zone " + std::to_string(row.zone);
        out << padded(name, nameWidth, false) << "  " << padded(std::to_string(row.zone), 6, true)
            << "  " << padded(number(row.limit, 3), 9, true) << "  "
            << padded(std::to_string(row.approaches), 10, true) << "  "
            << padded(std::to_string(row.aboveLimit), 11, true) << "  "
            << padded(number(row.worstRatio, 2), 13, true) << "  "
            << padded(std::to_string(row.stoppable), 9, true) << "  "
            << padded(std::to_string(row.failed), 15, true) << (row.failed > 0 ? "  FAILS" : "")
            << "\n";
    }
    out << "\n" << checkConclusion(report, figures, names);
    return out.str();
}

}  // namespace host
}  // namespace quarvel
