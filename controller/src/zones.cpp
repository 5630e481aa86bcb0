// Zones as a generated monitor script declares them, and the inside test it applies.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "pose_math.h"
#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {

namespace {

// Comma-separated numbers of a Lua table constructor body; empty when any item is not a number.
std::vector<double> numbers(const std::string& list) {
    std::vector<double> values;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t\r");
        if (first == std::string::npos) {
            return {};
        }
        double value = 0.0;
        const char* begin = item.data() + first;
        const char* end = item.data() + last + 1;
        if (*begin == '+') {
            ++begin;
        }
        const auto parsed = std::from_chars(begin, end, value);
        if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value)) {
            return {};
        }
        values.push_back(value);
    }
    return values;
}

struct PartialZone {
    std::optional<Pose> center;
    std::optional<std::array<double, 3>> size;
    std::optional<double> speed;
};

}  // namespace

MonitorPlan readMonitorPlan(const std::string& scriptText) {
    static const std::regex centerLine(R"(^\s*local\s+center(\d+)\s*=\s*\{([^}]*)\}\s*$)");
    static const std::regex sizeLine(R"(^\s*local\s+size(\d+)\s*=\s*\{([^}]*)\}\s*$)");
    static const std::regex speedLine(
        R"(^\s*local\s+speed(\d+)\s*=\s*([-+0-9.eE]+)\s*-\s*0\.01\s*$)");
    static const std::regex settingLine(
        R"(^\s*local\s+(braking_acc|delay_compensation|distance_margin)\s*=\s*([-+0-9.eE]+)\s*$)");
    static const std::regex ladderLine(R"(^\s*local\s+ladder_ratio\s*=.*$)");

    MonitorPlan plan;
    std::map<int, PartialZone> found;
    std::istringstream lines(scriptText);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (line.find("local") == std::string::npos) {
            continue;
        }
        if (std::regex_match(line, match, centerLine)) {
            const auto values = numbers(match[2]);
            if (values.size() == 6 && match[1].length() < 6) {
                Pose pose{};
                std::copy(values.begin(), values.end(), pose.begin());
                found[std::stoi(match[1])].center = pose;
            }
        } else if (std::regex_match(line, match, sizeLine)) {
            const auto values = numbers(match[2]);
            if (values.size() == 3 && match[1].length() < 6) {
                found[std::stoi(match[1])].size =
                    std::array<double, 3>{values[0], values[1], values[2]};
            }
        } else if (std::regex_match(line, match, speedLine)) {
            const auto values = numbers(match[2]);
            if (values.size() == 1 && match[1].length() < 6) {
                found[std::stoi(match[1])].speed = values[0];
            }
        } else if (std::regex_match(line, match, settingLine)) {
            const std::vector<double> value = numbers(match[2].str());
            if (value.size() != 1) {
                continue;
            }
            const std::string name = match[1].str();
            auto& target = name == "braking_acc"          ? plan.braking.deceleration
                           : name == "delay_compensation" ? plan.braking.reaction
                                                          : plan.braking.margin;
            if (!target) {
                target = value[0];
            }
        } else if (std::regex_match(line, ladderLine)) {
            plan.rule = ZoneRule::LowestLimit;
        }
    }

    for (const auto& [number, partial] : found) {
        if (!partial.center || !partial.size || !partial.speed) {
            continue;
        }
        Zone zone;
        zone.number = number;
        zone.center = *partial.center;
        zone.size = *partial.size;
        zone.speed = *partial.speed;
        zone.limit = std::max(zone.speed - 0.01, 0.01);
        plan.zones.push_back(zone);
    }
    return plan;
}

bool zoneContains(const Zone& zone, const Pose& tcp) {
    const Pose local = poseTrans(poseInverse(zone.center), tcp);
    for (std::size_t i = 0; i < 3; ++i) {
        if (!(std::abs(local[i]) < zone.size[i] / 2)) {
            return false;
        }
    }
    return true;
}

double slowDownDistance(const MonitorBraking& braking, double speed) {
    const double a = braking.deceleration.value_or(2.0);
    return (a > 0 ? speed * speed / (2.0 * a) : 0.0) + speed * braking.reaction.value_or(0.01) +
           braking.margin.value_or(0.01);
}

}  // namespace controller
}  // namespace quarvel
